/*
 * Implements magpack's command-line commands. build writes the Player executable with an issue
 * package appended, qk writes a nested package of a folder, list and extract read either layout,
 * convert moves an old appended package behind a new Player, and import-reg fills the registry
 * store. Each command parses its own arguments and checks its inputs before opening the output.
 * Output goes through OutputFile, committed only after every write succeeded. Build and Convert
 * copy the Player into the output first, and the package's start position is set to the Player's
 * length. PackIssue adds the files through a PackageWriter, whose Finish comes last.
 */
#include "commands.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>

#include "cli.h"
#include "core/package/byte_source.h"
#include "core/package/extraction.h"
#include "core/package/package_format.h"
#include "core/package/package_writer.h"
#include "core/package/window_config.h"
#include "core/platform/ascii_case.h"
#include "core/platform/file_io.h"
#include "core/platform/text.h"
#include "core/platform/workspace.h"
#include "core/services/registry_store.h"
#include "core/xml/xml_document.h"
#include "output_file.h"
#include "progress_bar.h"

namespace fs = std::filesystem;

namespace magpack {
namespace {

std::u16string U16(const fs::path& p) {
    return platform::Utf8ToUtf16(p.string());
}

// The name a file of the issue folder has in the package: relative, `\` separators.
std::u16string PackedName(const fs::path& relative) {
    // Path parts are joined with backslashes: a/b/c.swf becomes a\b\c.swf.
    std::u16string name;
    for (const auto& part : relative) {
        if (!name.empty())
            name += u'\\';
        name += U16(part);
    }
    return name;
}

// Options shared by build, qk and convert; each command reads only the fields it needs, and --qk
// may repeat.
struct Options {
    std::vector<std::string> positional;
    std::string output, player, loading;
    std::vector<std::string> qk;
    bool noMainMovie = false;
};

bool ParseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // value consumes the next argument as the option's value and advances i so it is not read
        // again as a positional; an option given last fails.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        if (a == "--no-main-movie") {
            o.noMainMovie = true;
        } else if (a == "-o" || a == "--output") {
            if (!value(o.output))
                return false;
        } else if (a == "--player") {
            if (!value(o.player))
                return false;
        } else if (a == "--loading") {
            if (!value(o.loading))
                return false;
        } else if (a == "--qk") {
            std::string v;
            if (!value(v))
                return false;
            o.qk.push_back(v);
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

// Every regular file below `dir`, sorted by their packed names for a stable order.
std::vector<fs::path> FilesBelow(const fs::path& dir, const std::set<fs::path>& skipDirs) {
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path rel = fs::relative(it->path(), dir);
        // skipDirs holds paths relative to dir, so only a sub-folder at exactly that relative path
        // is skipped and its contents are not entered.
        if (it->is_directory() && skipDirs.count(rel)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            files.push_back(rel);
    }
    // Sorting by packed name makes the package's entry order independent of the order the file
    // system lists entries in.
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return PackedName(a) < PackedName(b); });
    return files;
}

// Writes a nested package of `dir` to `out`.
bool WriteQk(const fs::path& dir, std::FILE* out) {
    // The last argument is the data start: 0 for a nested package here, whereas Build passes the
    // Player's length.
    PackageWriter writer(out, PackageWriter::Kind::Nested, 0);
    for (const auto& rel : FilesBelow(dir, {})) {
        // The loop stops at the first file the writer cannot add, and Finish is then not called.
        if (!writer.AddFile(PackedName(rel), (dir / rel).string()))
            return false;
    }
    return writer.Finish();
}

// copied receives the count CopyStream reports, which Build uses as the start of its package data;
// the input is closed whether or not the copy succeeded.
bool CopyInto(const std::string& from, std::FILE* out, int64_t* copied) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return false;
    const bool ok = platform::CopyStream(in, out, *copied);
    std::fclose(in);
    return ok;
}

// An issue is a program: readers start it.
void MakeExecutable(const std::string& path) {
    // Execute permission is added for owner, group and others without removing any existing bits.
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add);
}

}  // namespace

// The Player installed beside this tool (the package puts both in one folder),
// or built beside it in a build tree; empty when there is none.
std::string DefaultPlayer() {
    // The tool's own location comes from /proc/self/exe, and canonical throws when that link
    // cannot be resolved.
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    // Candidates are tried in order and the first regular file wins: magazine-player beside the
    // tool, then player beside it, then a player two folders up in a build tree.
    for (const fs::path& p : {here / "magazine-player", here / "player", here / "../../player"}) {
        if (fs::is_regular_file(p))
            return fs::weakly_canonical(p).string();
    }
    return {};
}

// Warns about window settings the Player reads as sizes it cannot use.
void WarnAboutConfig(const fs::path& config) {
    XmlDocument doc;
    if (!OpenWnd(doc, U16(config))) {
        std::fprintf(stderr,
                     "magpack: warning: config.xml has no MSG/Wnd element: the Player "
                     "opens the issue with its default window\n");
        return;
    }
    const auto check = [&](const char16_t* name, bool required) {
        const std::u16string text = doc.GetAttribute(name);
        if (text.empty() && !required)
            return;  // the Player keeps its default
        // The warning shows both the raw attribute text and the number ParseInt made of it, since
        // the two can differ.
        if (platform::ParseInt(text) <= 0) {
            std::fprintf(stderr,
                         "magpack: warning: config.xml: %s=\"%s\" is not a size the Player can "
                         "use (it reads %d)\n",
                         platform::Utf16ToUtf8(name).c_str(), platform::Utf16ToUtf8(text).c_str(),
                         platform::ParseInt(text));
        }
    };
    check(u"Width", false);
    check(u"Height", false);
    // LoadX and LoadY matter, and are then required, only when bShowLoading contains TRUE in any
    // letter case.
    if (platform::ContainsIgnoringAsciiCase(doc.GetAttribute(u"bShowLoading"), u"TRUE")) {
        check(u"LoadX", true);
        check(u"LoadY", true);
    }
}

// What keeps ISSUE from being built as the options say, or nothing.
std::optional<std::string> BuildProblem(const fs::path& issue, const Options& o) {
    // The first failing check is returned; the checks after it are not run.
    if (!fs::is_directory(issue))
        return issue.string() + " is not a folder";
    // The loading movie path is checked as given, relative to the current directory, not inside
    // the issue.
    if (!fs::is_regular_file(o.loading))
        return "no loading movie " + o.loading;
    if (!fs::is_regular_file(issue / "config.xml"))
        return "no config.xml in " + issue.string();
    // Each --qk value names a folder relative to the issue.
    for (const auto& q : o.qk) {
        if (!fs::is_directory(issue / q))
            return "--qk " + q + " is not a sub-folder of the issue";
    }
    if (!o.noMainMovie && !fs::is_regular_file(issue / "vellmain.swf")) {
        return "no vellmain.swf in " + issue.string() +
               ": the Player cannot open an issue without its main movie "
               "(--no-main-movie builds it anyway)";
    }
    return std::nullopt;
}

// The loading movie and config.xml first, as the Player reads them before the
// rest; then the issue's other files, then its sub-folders as .qk packages.
bool PackIssue(PackageWriter& writer, const fs::path& issue, const Options& o) {
    // Folders named by --qk are left out of the plain file list, since they are added whole as .qk
    // packages further down.
    const std::vector<fs::path> files =
        FilesBelow(issue, std::set<fs::path>(o.qk.begin(), o.qk.end()));
    const fs::path loading = fs::path(o.loading).filename();
    // The loading movie may also sit inside the issue; equivalent compares the actual files so it
    // is packed only once, under its own name and first.
    const bool loadingInIssue =
        fs::exists(issue / loading) && fs::equivalent(issue / loading, o.loading);
    // The progress total counts the loading movie and the listed files but not the .qk packages.
    int64_t total = fs::file_size(o.loading);
    for (const auto& f : files)
        total += static_cast<int64_t>(fs::file_size(issue / f));
    ProgressBar bar(total);
    int64_t packed = 0;  // by the files before the one being added
    // Progress is the bytes of the entries already added plus the current entry's progress; after
    // each file, the size the writer recorded for it is added to packed.
    const auto add = [&](const std::u16string& name, const fs::path& file) {
        if (!writer.AddFile(name, file.string(), [&](int64_t done) { bar.Update(packed + done); }))
            return false;
        packed += writer.Entries().back().size;
        return true;
    };
    // The order is fixed: the loading movie first, then config.xml.
    if (!add(U16(loading), o.loading) || !add(u"config.xml", issue / "config.xml"))
        return false;
    for (const auto& f : files) {
        // Both were added above; skipping them here avoids duplicate entries. Only config.xml at
        // the issue's root matches.
        if (f == "config.xml" || (loadingInIssue && f == loading))
            continue;
        if (!add(PackedName(f), issue / f))
            return false;
    }
    for (const auto& q : o.qk) {
        // Packed into a temporary file first so its size is known.
        std::FILE* tmp = std::tmpfile();
        // tmp is closed on every path, whether WriteQk or AddStream failed or not.
        bool ok = tmp && WriteQk(issue / q, tmp);
        if (ok) {
            std::rewind(tmp);
            // The entry is the folder's packed name plus .qk, e.g. --qk pages/extra becomes
            // pages\extra.qk.
            ok = writer.AddStream(PackedName(fs::path(q)) + u".qk", tmp);
        }
        if (tmp)
            std::fclose(tmp);
        if (!ok)
            return false;
    }
    // Finish runs only after every entry was added.
    return writer.Finish();
}

// Errors in the arguments return through BadUsage, and problems with inputs or output through
// Fail.
int Build(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, o, error))
        return BadUsage(error);
    if (o.positional.size() != 1)
        return BadUsage("build takes one ISSUE_DIR");
    // --player is needed only when no installed Player is found.
    if (o.player.empty())
        o.player = DefaultPlayer();
    if (o.player.empty() || o.loading.empty() || o.output.empty()) {
        return BadUsage("build needs --loading and -o, and --player where no Player is installed");
    }
    const fs::path issue = o.positional[0];
    if (const auto problem = BuildProblem(issue, o))
        return Fail(*problem);
    // Config warnings never stop the build.
    WarnAboutConfig(issue / "config.xml");

    OutputFile output(o.output);
    std::FILE* out = output.Get();
    if (!out)
        return Fail("cannot write " + o.output);
    int64_t startpos = 0;
    // The Player's bytes come first, and their count, startpos, is where the appended package's
    // data begins.
    if (!CopyInto(o.player, out, &startpos))
        return Fail("cannot copy the player " + o.player);
    PackageWriter writer(out, PackageWriter::Kind::Appended, startpos);
    // Commit happens only after PackIssue succeeded, and MakeExecutable only after Commit.
    if (!PackIssue(writer, issue, o) || !output.Commit())
        return Fail("failed writing " + o.output);
    MakeExecutable(o.output);
    return 0;
}

// Unlike build, qk needs no loading movie or config.xml; it packs every file of DIR as it is.
int MakeQk(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, o, error))
        return BadUsage(error);
    if (o.positional.size() != 1 || o.output.empty())
        return BadUsage("qk takes DIR -o OUT.qk");
    if (!fs::is_directory(o.positional[0]))
        return Fail(o.positional[0] + " is not a folder");
    OutputFile output(o.output);
    if (!output.Get())
        return Fail("cannot write " + o.output);
    if (!WriteQk(o.positional[0], output.Get()) || !output.Commit())
        return Fail("failed writing " + o.output);
    return 0;
}

namespace {

// Reads the file list of `path` as either layout. A file whose name ends in ".qk"
// must be a nested package; any other is one when its last two bytes are "QK".
int ReadContents(const std::string& path, PackageReading& reading) {
    // The extension match ignores ASCII case, so .QK also selects the nested layout.
    const bool qk = platform::EqualsIgnoringAsciiCase(
        platform::Utf8ToUtf16(fs::path(path).extension().string()), u".qk");
    reading = ReadPackageFile(platform::Utf8ToUtf16(path),
                              qk ? PackageLayout::Nested : PackageLayout::ByTrailer);
    if (!reading)
        return Fail(path + ": " + reading.message);
    return 0;
}

}  // namespace

// Prints a header with the layout, data start and entry count, then one row per entry with its
// offset, size and UTF-8 name.
int List(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return BadUsage("list takes one FILE");
    PackageReading reading;
    if (int r = ReadContents(args[0], reading))
        return r;
    const PackageContents& contents = reading.contents;
    const bool nested = reading.nested;
    std::printf("# %s package, data at %lld, %zu files\n", nested ? "nested" : "appended",
                static_cast<long long>(contents.dataStart), contents.entries.size());
    std::printf("%12s %12s  %s\n", "offset", "size", "name");
    for (const auto& e : contents.entries) {
        std::printf("%12lld %12lld  %s\n", static_cast<long long>(e.offset),
                    static_cast<long long>(e.size), platform::Utf16ToUtf8(e.name).c_str());
    }
    return 0;
}

int Extract(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return BadUsage("extract takes FILE DIR");
    PackageReading reading;
    if (int r = ReadContents(args[0], reading))
        return r;
    std::error_code ec;
    // The error code is ignored because the directory check below decides, and that check also
    // accepts a folder that already existed.
    fs::create_directories(args[1], ec);
    if (!fs::is_directory(args[1]))
        return Fail("cannot create " + args[1]);
    const std::u16string source = platform::Utf8ToUtf16(fs::absolute(args[0]).string());
    const std::u16string folder = platform::Utf8ToUtf16(fs::absolute(args[1]).string());
    // A nested package is extracted in one call with one report. An appended one reports progress
    // as it goes and may pass over nested packages it cannot read.
    if (reading.nested) {
        const ExtractReport report = ExtractNestedPackage(source, folder);
        return report.Ok() ? 0 : Fail(ExtractReportText(report));
    }
    ExtractionProgress progress;
    bool passedOver = false;
    // This runs once for each nested package passed over. The message starts on a new line so it
    // does not run into the progress bar, and the run then ends with exit code 1 instead of 0.
    progress.passedOver = [&](const ExtractReport& report) {
        std::fprintf(stderr, "\nmagpack: %s\n", ExtractReportText(report).c_str());
        passedOver = true;
    };
    {
        // The bar lives in its own block, so it is set to 100 and goes out of scope before any
        // failure message is printed.
        ProgressBar bar(100);
        progress.percentChanged = [&](double percent) {
            bar.Update(static_cast<int64_t>(percent));
        };
        ExtractPackageFile(source, folder, progress);
        bar.Update(100);
    }
    // A hard failure takes precedence over passed-over packages and exits through Fail.
    if (progress.failed)
        return Fail(ExtractReportText(progress.failure.Get()));
    return passedOver ? 1 : 0;
}

std::string ExtractReportText(const ExtractReport& report) {
    const std::string where = platform::Utf16ToUtf8(report.where);
    std::string text;
    switch (report.problem) {
        case ExtractProblem::None:
            return "done";
        case ExtractProblem::PackageUnopenable:
            text = "cannot open " + where;
            break;
        case ExtractProblem::ListUnwritten:
            text = "cannot write the file list " + where;
            break;
        case ExtractProblem::DiskRefused:
            text = "cannot write the package's files into " + where;
            break;
        case ExtractProblem::NestedUnopenable:
            text = "cannot open the nested package " + where + ", passed over";
            break;
        case ExtractProblem::NestedInvalid:
            text = "the nested package " + where + " holds no valid package, passed over";
            break;
    }
    // The None case returns "done" without error text; every other case appends strerror's text
    // when report.error is nonzero, e.g. "cannot open X: " followed by that text.
    return report.error ? text + ": " + std::strerror(report.error) : text;
}

// The old package must use the appended layout. Its data bytes are copied unchanged, and only the
// file list and the trailer are written anew.
int Convert(const std::vector<std::string>& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, o, error))
        return BadUsage(error);
    if (o.positional.size() != 1 || o.output.empty())
        return BadUsage("convert takes OLD -o NEW");
    if (o.player.empty())
        o.player = DefaultPlayer();
    if (!fs::is_regular_file(o.player))
        return Fail("no player at " + o.player + " (use --player)");
    const PackageReading reading =
        ReadPackageFile(platform::Utf8ToUtf16(o.positional[0]), PackageLayout::Appended);
    if (!reading)
        return Fail(o.positional[0] + ": " + reading.message);
    const PackageContents& contents = reading.contents;
    // dataStart must lie between 0 and the start of the file list, because the data copied below
    // runs from the one to the other.
    if (contents.dataStart < 0 || contents.dataStart > reading.span.offset)
        return Fail("the package's startpos is damaged");
    // The first startpos is the only byte range that changes: it names where the
    // data begins, which is now after this player.
    std::string list = reading.list;
    // The new startpos is the new Player's size, since the data now follows it directly.
    if (!SetFirstStartpos(list, static_cast<int64_t>(fs::file_size(o.player))))
        return Fail("the first File element's startpos cannot be rewritten");
    OutputFile output(o.output);
    std::FILE* out = output.Get();
    if (!out)
        return Fail("cannot write " + o.output);
    int64_t copied = 0;
    bool ok = CopyInto(o.player, out, &copied);
    FileByteSource source(platform::Utf8ToUtf16(o.positional[0]));
    // The range dataStart to span.offset is the data alone, without the old Player before it or
    // the old list after it.
    ok = ok && CopyRange(source, contents.dataStart, reading.span.offset, out);
    // The first four bytes of the old trailer are dropped, and BuildAppendedTrailer is given the
    // rewritten list's size, which can differ from the old one.
    const std::string trailer =
        BuildAppendedTrailer(static_cast<uint32_t>(list.size()), reading.trailer.substr(4));
    ok = ok && std::fwrite(list.data(), 1, list.size(), out) == list.size();
    ok = ok && std::fwrite(trailer.data(), 1, trailer.size(), out) == trailer.size();
    if (!ok || !output.Commit())
        return Fail("failed writing " + o.output);
    MakeExecutable(o.output);
    return 0;
}

}  // namespace magpack

namespace magpack {

// The line number appears only when nonzero, giving "a.reg:12: what" or "a.reg: what".
std::string RegistryErrorText(const std::string& file, const RegistryStore::ImportError& error) {
    return file + (error.line ? ":" + std::to_string(error.line) : std::string()) + ": " +
           error.what;
}

int ImportRegistry(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return BadUsage("import-reg takes one FILE.reg");
    std::string bytes;
    if (!platform::ReadFileBytes(args[0], bytes))
        return Fail("cannot read " + args[0]);
    // The import goes into the default store, whose path is printed on success.
    RegistryStore& store = RegistryStore::Default();
    RegistryStore::ImportError error;
    if (!store.Import(bytes, &error))
        return Fail(RegistryErrorText(args[0], error));
    std::printf("imported into %s\n", RegistryStore::DefaultPath().c_str());
    return 0;
}

}  // namespace magpack
