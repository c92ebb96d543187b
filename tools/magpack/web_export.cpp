// magpack web: an issue as a folder of static files that any web server
// serves and any current browser reads. The page itself (web/site, the command
// sets compiled to WebAssembly, the movie engine) comes from the assets
// folder; this writes the issue's files, the font, and site.json, which tells
// the page what the Player would read from config.xml and the package.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "core/bridge/movie_text.h"
#include "core/bridge/player_host.h"
#include "core/fonts/font_names.h"
#include "core/fonts/font_subset.h"
#include "core/fonts/issue_characters.h"
#include "core/package/extraction.h"
#include "core/package/package_format.h"
#include "core/package/window_config.h"
#include "core/platform/case_path.h"
#include "core/platform/file_io.h"
#include "core/platform/path.h"
#include "core/platform/text.h"
#include "core/services/registry_store.h"
#include "output_file.h"
#include "web_site.h"

#ifndef MAGPACK_WEB_ASSETS
// With no assets path compiled in, the fallback is an empty path, which HoldsPageFiles then
// resolves against the current directory.
#define MAGPACK_WEB_ASSETS ""
#endif

namespace fs = std::filesystem;

namespace magpack {
namespace {

// What site.json marks: a folder holding it is a former export and may be
// written over; any other folder must be empty.
constexpr char kSiteFile[] = "site.json";
// Name of the site sub-folder that receives the extracted issue; PrepareSite removes it and
// creates it again.
constexpr char kIssueFolder[] = "issue";

// issue is the package file, site the output folder, reg an optional .reg file and assets an
// optional page folder.
struct WebOptions {
    std::string issue, site, reg, assets;
};

bool ParseWebOptions(const std::vector<std::string>& args, WebOptions& o, std::string& error) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each value option points at the field it fills; any other argument starting with '-' is
        // an error.
        std::string* into = a == "-o" || a == "--output" ? &o.site
                            : a == "--reg"               ? &o.reg
                            : a == "--assets"            ? &o.assets
                                                         : nullptr;
        if (into) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            *into = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            positional.push_back(a);
        }
    }
    // Exactly one positional argument, the issue, and an output folder are required.
    if (positional.size() != 1 || o.site.empty()) {
        error = "web takes ISSUE -o SITE";
        return false;
    }
    o.issue = positional[0];
    return true;
}

}  // namespace

std::string Json(std::string_view utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Json(std::u16string_view text) {
    return Json(platform::Utf16ToUtf8(text));
}

// The page's files: given, installed beside magpack (share/magazine-player/web),
// or those of the build tree magpack was built in.
fs::path AssetsFolder(const std::string& given) {
    // The lookup order is --assets, then share/magazine-player/web beside the installed binary's
    // folder, then the compiled-in path.
    if (!given.empty())
        return given;
    std::error_code ec;
    // If read_symlink fails, ec stays set and the installed folder is skipped instead of an
    // exception being thrown.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    const fs::path installed = exe.parent_path().parent_path() / "share/magazine-player/web";
    if (!ec && fs::is_regular_file(installed / "index.html"))
        return installed;
    return MAGPACK_WEB_ASSETS;
}

bool HoldsPageFiles(const fs::path& assets) {
    // A folder counts only when it holds both the page and the command module.
    return fs::is_regular_file(assets / "index.html") &&
           fs::is_regular_file(assets / "player-core.wasm");
}

// Returns the smallest .wasm file in the engine sub-folder as a site-relative path, or an empty
// string when the folder is missing or holds none.
std::string EngineModule(const fs::path& assets) {
    std::error_code ec;
    std::string smallest;
    uintmax_t smallestSize = 0;
    for (const auto& entry : fs::directory_iterator(assets / "ruffle", ec)) {
        const uintmax_t size = entry.file_size(ec);
        // A file whose size cannot be read is skipped like any file that is not .wasm.
        if (ec || entry.path().extension() != ".wasm")
            continue;
        if (smallest.empty() || size < smallestSize) {
            smallest = "ruffle/" + entry.path().filename().string();
            smallestSize = size;
        }
    }
    return smallest;
}

namespace {

// Makes `site` ready for a new export without losing anything that is not
// one: an empty or missing folder, or a former export whose issue, font and
// data are replaced.
bool PrepareSite(const fs::path& site, std::string& error) {
    std::error_code ec;
    if (fs::exists(site, ec) && !fs::is_directory(site, ec)) {
        error = site.string() + " is not a folder";
        return false;
    }
    // A non-empty folder is reused only when it holds site.json from an earlier export. Then only
    // the issue folder, the font, registry.reg and site.json are removed, and the page files stay
    // to be overwritten.
    if (fs::is_directory(site, ec) && !fs::is_empty(site, ec)) {
        if (!fs::is_regular_file(site / kSiteFile)) {
            error =
                site.string() + " is not empty and holds no earlier export: choose another folder";
            return false;
        }
        for (const char* stale : {kIssueFolder, "font", "registry.reg", kSiteFile})
            fs::remove_all(site / stale, ec);
    }
    // The issue folder is created afresh even when nothing was removed.
    fs::create_directories(site / kIssueFolder, ec);
    if (!fs::is_directory(site / kIssueFolder)) {
        error = "cannot create " + (site / kIssueFolder).string();
        return false;
    }
    return true;
}

// Every file below `folder` by its name relative to it ('/' separators), with its size.
std::map<std::string, uintmax_t> FilesBelow(const fs::path& folder) {
    // Keys use '/' separators and the map keeps them sorted, which fixes the order of the files
    // object in site.json.
    std::map<std::string, uintmax_t> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = entry.file_size();
    }
    return files;
}

// The name of the issue's file that `name` names, found as the Player finds it
// (letter case ignored, either separator); empty when there is none.
std::string FindIgnoringCase(const fs::path& issueFolder, const std::string& name) {
    const auto found = platform::ResolveInFolder(issueFolder.string(), platform::Utf8ToUtf16(name));
    // A match that is not a regular file, such as a folder named vellmain.swf, counts as not
    // found.
    if (!found || !fs::is_regular_file(*found))
        return {};
    return fs::relative(*found, issueFolder).generic_string();
}

// The issue's text as the Player hands it to the movies (GBK text as UTF-8):
// a browser's movie engine gets the same from the plain files.
bool ConvertCodePageText(const fs::path& issueFolder) {
    const std::string codePage = MovieCodePage();
    for (const auto& entry : fs::recursive_directory_iterator(issueFolder)) {
        const MovieFileKind kind =
            KindOfMovieFile(platform::Utf8ToUtf16(entry.path().filename().string()));
        // Files over 16 MiB and byte movie files are left as they are.
        constexpr uintmax_t kLargestText = 16 << 20;
        if (!entry.is_regular_file() || kind == MovieFileKind::Bytes ||
            entry.file_size() > kLargestText) {
            continue;
        }
        std::string bytes;
        if (!platform::ReadFileBytes(entry.path().string(), bytes))
            return false;
        // When MovieTextAsUtf8 returns nothing the file is untouched; otherwise it is replaced
        // through WriteFileAtomically.
        if (const auto text = MovieTextAsUtf8(bytes, kind, codePage)) {
            if (!platform::WriteFileAtomically(entry.path().string(), *text))
                return false;
        }
    }
    return true;
}

}  // namespace

// Each byte is xored into the 64-bit state, which is then multiplied by a fixed constant, wrapping
// modulo 2^64. Add may be called repeatedly to hash data in pieces.
void ContentHash::Add(std::string_view bytes) {
    for (const char c : bytes) {
        m_hash ^= static_cast<unsigned char>(c);
        m_hash *= 1099511628211ull;
    }
}

std::string ContentHash::Id() const {
    // Sixteen zero-padded lowercase hex digits plus the terminator fill text[17].
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(m_hash));
    return text;
}

// The registry's id in site.json comes from this, so different file bytes give a different id.
std::string ContentId(std::string_view bytes) {
    ContentHash hash;
    hash.Add(bytes);
    return hash.Id();
}

namespace {

// Read by the Player's own registry parser, in a store of its own that is
// thrown away.
bool ValidRegistryFile(const std::string& bytes, RegistryStore::ImportError& error) {
    // mkdtemp replaces the XXXXXX in place, so scratch must be a writable buffer; the scratch
    // folder is removed whether or not the import succeeded.
    std::string scratch = (fs::temp_directory_path() / "magpack-reg-XXXXXX").string();
    if (!mkdtemp(scratch.data())) {
        error = {0, "no temporary folder to read it in"};
        return false;
    }
    // The store imports into a registry.reg inside the scratch folder, not into the default store.
    const bool ok = RegistryStore(scratch + "/registry.reg").Import(bytes, &error);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return ok;
}

}  // namespace

// Writes the extracted issue and site.json into folder, and returns the title, main movie, title
// bitmap and file totals. On failure error is set and nothing is returned. The JSON fields of
// shared are copied into site.json as they are.
std::optional<IssueSite> WriteIssueSite(const std::string& issuePath, const fs::path& folder,
                                        const SiteShared& shared, std::string& error) {
    const PackageReading reading =
        ReadPackageFile(platform::Utf8ToUtf16(issuePath), PackageLayout::Appended);
    if (!reading) {
        error = reading.message;
        return std::nullopt;
    }
    // The Player's own extraction: nested packages unpacked, unsafe names refused.
    const fs::path issueFolder = folder / kIssueFolder;
    std::error_code ec;
    fs::create_directories(issueFolder, ec);
    const std::u16string extracted = platform::Utf8ToUtf16(issueFolder.string());
    ExtractionProgress progress;
    // Extraction reads the package again from its absolute path.
    ExtractPackageFile(platform::Utf8ToUtf16(fs::absolute(issuePath).string()), extracted,
                       progress);
    if (progress.failed) {
        error = ExtractReportText(progress.failure.Get());
        return std::nullopt;
    }
    if (!ConvertCodePageText(issueFolder)) {
        error = "cannot write the issue's files into " + issueFolder.string();
        return std::nullopt;
    }
    // Sizes are taken after the text conversion, so site.json lists the sizes of the converted
    // files.
    const auto files = FilesBelow(issueFolder);
    IssueSite out;
    // The main movie is required, and its name as found in the folder is what site.json lists.
    out.mainMovie = FindIgnoringCase(issueFolder, "vellmain.swf");
    if (out.mainMovie.empty()) {
        error = "no main movie vellmain.swf";
        return std::nullopt;
    }
    const std::u16string configPath = platform::JoinPath(extracted, u"config.xml");
    const auto mainConfig = ReadMainWindowConfig(configPath);
    const auto loadingConfig = ReadLoadingConfig(configPath);
    std::string loadingMovie;
    // The loading movie is the first movie extraction reported. It is used only when config.xml
    // shows loading, the file is in the listing and it is not the main movie.
    if (loadingConfig && loadingConfig->showLoading) {
        const std::string first = platform::NativePath(progress.loadingMoviePath.Get());
        const std::string relative = fs::relative(first, issueFolder).generic_string();
        if (files.count(relative) && relative != out.mainMovie)
            loadingMovie = relative;
    }
    // The Player's title.bmp in the assets is the default. A bitmap named by config.xml and
    // present in the issue replaces it, and only then is out.titleBitmap set.
    std::string titleBitmap = shared.assets + "title.bmp";  // the Player's own
    if (mainConfig && !mainConfig->titleBitmap.empty()) {
        const std::string own =
            FindIgnoringCase(issueFolder, platform::Utf16ToUtf8(mainConfig->titleBitmap));
        if (!own.empty())
            titleBitmap = out.titleBitmap = std::string(kIssueFolder) + "/" + own;
    }
    out.title = platform::Utf16ToUtf8(mainConfig ? mainConfig->title : std::u16string());
    out.files = files.size();
    for (const auto& [name, size] : files)
        out.bytes += size;

    const bool showTitle = mainConfig && mainConfig->showTitle;
    const PlayerState window;  // the Player's own sizes where config.xml names none
    std::string json = "{\n";
    json += "  \"title\": " + Json(out.title) + ",\n";
    // Width and height fall back to the Player's sizes when config.xml gives none.
    json += "  \"width\": " +
            std::to_string(mainConfig && mainConfig->width ? *mainConfig->width : window.m_width) +
            ",\n";
    json +=
        "  \"height\": " +
        std::to_string(mainConfig && mainConfig->height ? *mainConfig->height : window.m_height) +
        ",\n";
    json += std::string("  \"fullScreen\": ") +
            (mainConfig && mainConfig->fullScreen ? "true" : "false") + ",\n";
    // The title bar height is the Player's own only when showTitle is set, otherwise 0.
    json += "  \"titleHeight\": " + std::to_string(showTitle ? window.m_titleHeight : 0) + ",\n";
    json += "  \"titleBitmap\": " + Json(titleBitmap) + ",\n";
    json += "  \"mainMovie\": " + Json(out.mainMovie) + ",\n";
    // loading is null unless a loading movie was found, and its size comes from LoadX and LoadY.
    json +=
        "  \"loading\": " +
        (loadingMovie.empty() ? std::string("null")
                              : "{\"movie\":" + Json(loadingMovie) +
                                    ",\"width\":" + std::to_string(loadingConfig->loadX) +
                                    ",\"height\":" + std::to_string(loadingConfig->loadY) + "}") +
        ",\n";
    // assets and engineModule are left out when empty, and the module path is prefixed with the
    // assets path.
    if (!shared.assets.empty())
        json += "  \"assets\": " + Json(shared.assets) + ",\n";
    if (!shared.engineModule.empty())
        json += "  \"engineModule\": " + Json(shared.assets + shared.engineModule) + ",\n";
    // registryJson and fontJson are inserted as they are, so they must already be JSON values.
    json += "  \"registry\": " + shared.registryJson + ",\n";
    json += "  \"font\": " + shared.fontJson + ",\n";
    json += "  \"files\": {";
    bool first = true;
    for (const auto& [name, size] : files) {
        // A comma goes before every file but the first.
        json += (first ? "\n    " : ",\n    ") + Json(name) + ": " + std::to_string(size);
        first = false;
    }
    json += "\n  }\n}\n";
    if (!WriteWhole((folder / kSiteFile).string(), json)) {
        error = "cannot write " + (folder / kSiteFile).string();
        return std::nullopt;
    }
    return out;
}

// Returns the font's JSON, or "null" when there is no font or a write fails. When the cut gives no
// more pieces than the font has faces, each piece is written as STEM-i.ttf and only that many
// faces are listed. Otherwise the whole file is copied and every face is listed.
std::string CopyFont(const std::optional<CjkFont>& cjk, const fs::path& site,
                     const std::string& folderInSite, const std::string& base,
                     const std::optional<DeviceText>& text) {
    if (!cjk)
        return "null";
    std::error_code ec;
    fs::create_directories(site / folderInSite, ec);
    const fs::path whole = fs::path(folderInSite) / fs::path(cjk->path).filename();
    std::vector<std::string> urls;
    const auto cut = CutForDeviceText(cjk->path, text);
    size_t faces = cjk->faces.size();
    // For example, a font file f.ttc cut into two pieces gives f-0.ttf and f-1.ttf, with the first
    // two face names.
    if (cut && cut->size() <= faces) {
        faces = cut->size();
        // Each face cut down to the issue's characters, a file of its own.
        for (size_t i = 0; i < cut->size(); ++i) {
            const fs::path name = whole.stem().string() + "-" + std::to_string(i) + ".ttf";
            if (!WriteWhole((site / folderInSite / name).string(), (*cut)[i]))
                return "null";
            urls.push_back(base + (fs::path(folderInSite) / name).generic_string());
        }
    } else {
        // update_existing replaces the site's copy only when it is older than the source.
        fs::copy_file(cjk->path, site / whole, fs::copy_options::update_existing, ec);
        if (ec)
            return "null";
        urls.push_back(base + whole.generic_string());
    }
    std::string font = "{\"urls\":[";
    for (size_t i = 0; i < urls.size(); ++i)
        font += (i ? "," : "") + Json(urls[i]);
    font += "],\"faces\":[";
    for (size_t i = 0; i < faces; ++i)
        font += (i ? "," : "") + Json(cjk->faces[i]);
    return font + "]}";
}

// Commit runs only after the file opened and every byte was written.
bool WriteWhole(const std::string& path, std::string_view bytes) {
    OutputFile out(path);
    return out.Get() && std::fwrite(bytes.data(), 1, bytes.size(), out.Get()) == bytes.size() &&
           out.Commit();
}

// The page files, the package and the .reg file are all checked before PrepareSite touches the
// site folder, so a bad input stops the export before anything is written.
int ExportWeb(const std::vector<std::string>& args) {
    WebOptions o;
    std::string error;
    if (!ParseWebOptions(args, o, error))
        return BadUsage(error);
    const fs::path assets = AssetsFolder(o.assets);
    if (!HoldsPageFiles(assets))
        return Fail("no web page files in '" + assets.string() + "' (use --assets)");
    const PackageReading reading =
        ReadPackageFile(platform::Utf8ToUtf16(o.issue), PackageLayout::Appended);
    if (!reading)
        return Fail(o.issue + ": " + reading.message);
    std::string registry;
    if (!o.reg.empty() && !platform::ReadFileBytes(o.reg, registry))
        return Fail("cannot read " + o.reg);

    RegistryStore::ImportError regError;
    if (!o.reg.empty() && !ValidRegistryFile(registry, regError))
        return Fail(RegistryErrorText(o.reg, regError));
    // The site path is made absolute before anything is written.
    const fs::path site = fs::absolute(o.site);
    if (!PrepareSite(site, error))
        return Fail(error);

    std::error_code ec;
    // The page files are copied over the whole site, replacing older copies.
    fs::copy(assets, site, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec)
        return Fail("cannot copy the page's files into " + site.string() + ": " + ec.message());
    SiteShared shared;
    shared.engineModule = EngineModule(assets);
    // The font is cut down to what this issue can show: every engine instance
    // a reader's browser starts copies the whole of it.
    FileByteSource issue(platform::Utf8ToUtf16(o.issue));
    // The font is cut to the characters IssueCharacters finds in the package, read in the movies'
    // code page; the empty base keeps font URLs relative to the site.
    shared.fontJson = CopyFont(FindCjkFont(), site, "font", "",
                               IssueCharacters(issue, reading.contents, MovieCodePage()));
    if (!o.reg.empty()) {
        if (!WriteWhole((site / "registry.reg").string(), registry))
            return Fail("cannot write " + (site / "registry.reg").string());
        // The id is the hash of the file's bytes, so a changed registry file gets a new id.
        shared.registryJson = "{\"url\":\"registry.reg\",\"id\":" + Json(ContentId(registry)) + "}";
    }
    // The issue is written last, once site.json's shared parts are ready.
    const auto written = WriteIssueSite(o.issue, site, shared, error);
    if (!written)
        return Fail(o.issue + ": " + error);
    std::printf(
        "wrote %s: %zu files of the issue. Any static web server serves it, e.g.\n"
        "  python3 -m http.server --directory %s\n",
        site.string().c_str(), written->files, site.string().c_str());
    return 0;
}

}  // namespace magpack
