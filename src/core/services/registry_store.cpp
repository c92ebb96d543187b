/*
 * Keeps a registry-like tree of keys and values in a .reg text file and hands out typed values
 * from it. Refresh rereads the file only when its stamp changes, running it through LogicalLines,
 * ReadKeyLine and ParseData into a map of key paths to values. Export and Save write the whole map
 * back as UTF-16LE with a byte-order mark. SetValue and Import hold a file lock across refresh,
 * change and save, and a file that failed to parse blocks every save. RegistryKey keeps a root and
 * sub-key and reads or writes string values through a store, with the byte limits shown below.
 */
#include "core/services/registry_store.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/platform/ascii_case.h"
#include "core/platform/text.h"

namespace {

// The names that begin every stored path; None has no name and gives null.
const char16_t* RootName(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::CurrentUser:
            return u"HKEY_CURRENT_USER";
        case RegistryRoot::ClassesRoot:
            return u"HKEY_CLASSES_ROOT";
        case RegistryRoot::LocalMachine:
            return u"HKEY_LOCAL_MACHINE";
        case RegistryRoot::Users:
            return u"HKEY_USERS";
        case RegistryRoot::CurrentConfig:
            return u"HKEY_CURRENT_CONFIG";
        case RegistryRoot::None:
            break;
    }
    return nullptr;
}

// `key` is `path` itself or one of its sub-keys.
bool IsSameOrBelow(std::u16string_view key, std::u16string_view path) {
    // Case is ignored for ASCII only. With path "HKEY_USERS\A", the key "HKEY_USERS\A\B" matches
    // because the next character is a backslash, while "HKEY_USERS\AB" does not.
    return platform::EqualsIgnoringAsciiCase(key.substr(0, path.size()), path) &&
           (key.size() == path.size() || key[path.size()] == u'\\');
}

// A key whose first component is none of these five is skipped by Parse.
bool IsRootName(std::u16string_view name) {
    for (auto r : {RegistryRoot::CurrentUser, RegistryRoot::ClassesRoot, RegistryRoot::LocalMachine,
                   RegistryRoot::Users, RegistryRoot::CurrentConfig}) {
        if (platform::EqualsIgnoringAsciiCase(RootName(r), name))
            return true;
    }
    return false;
}

// With terminate set, two zero bytes are appended, one UTF-16 zero. Parsed strings get it;
// WriteString stores without it.
std::vector<uint8_t> Utf16Bytes(std::u16string_view text, bool terminate) {
    const std::string bytes = platform::Utf16LeBytes(text);
    std::vector<uint8_t> out(bytes.begin(), bytes.end());
    if (terminate)
        out.insert(out.end(), {0, 0});
    return out;
}

// Cuts at the first zero unit, so a stored terminator and anything after it are dropped.
std::u16string TextOf(const std::vector<uint8_t>& data) {
    std::u16string text = platform::FromUtf16LeBytes(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return text.substr(0, text.find(u'\0'));
}

// The bytes FF FE select UTF-16LE for the rest. Otherwise a UTF-8 mark is dropped if present, and
// any other bytes are read as UTF-8.
std::u16string DecodeFile(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF &&
        static_cast<uint8_t>(bytes[1]) == 0xFE) {
        return platform::FromUtf16LeBytes(bytes.substr(2));
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    return platform::Utf8ToUtf16(bytes);
}

// A quoted string with \\ and \" escapes; `pos` is on the opening quote and ends after the closing
// one.
bool ReadQuoted(std::u16string_view line, size_t& pos, std::u16string& out) {
    // A backslash takes the next character literally, whatever it is. A backslash at the very end
    // is kept as is. With no closing quote this returns false and `pos` is left at the end of the
    // line.
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        const char16_t c = line[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c == u'\\' && pos + 1 < line.size()) {
            out.push_back(line[++pos]);
        } else {
            out.push_back(c);
        }
    }
    return false;
}

// The inverse of ReadQuoted: only backslash and quote are escaped.
std::u16string Quote(std::u16string_view text) {
    std::u16string out = u"\"";
    for (char16_t c : text) {
        if (c == u'\\' || c == u'"')
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out + u"\"";
}

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Comma, space and tab separate bytes, and empty fields between them add nothing. For example,
// "0a, ff" gives {0x0A, 0xFF}, "100" fails once pending passes 0xFF, and an empty text gives no
// bytes and succeeds.
bool ParseHexBytes(std::u16string_view text, std::vector<uint8_t>& out) {
    out.clear();
    int pending = -1;
    for (char16_t c : text) {
        if (c == u',' || c == u' ' || c == u'\t') {
            if (pending >= 0)
                out.push_back(static_cast<uint8_t>(pending));
            pending = -1;
            continue;
        }
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        pending = pending < 0 ? d : pending * 16 + d;
        if (pending > 0xFF)
            return false;
    }
    if (pending >= 0)
        out.push_back(static_cast<uint8_t>(pending));
    return true;
}

// One value's data after "=": "text", dword:..., hex:..., hex(N):...
bool ParseData(std::u16string_view text, RegistryValue& value) {
    // Only the quoted part is read; ParseData does not look at `pos` after the closing quote.
    if (!text.empty() && text[0] == u'"') {
        size_t pos = 0;
        std::u16string s;
        if (!ReadQuoted(text, pos, s))
            return false;
        value = {REG_SZ, Utf16Bytes(s, true)};
        return true;
    }
    // Hex digits follow with no length check. In uint32_t arithmetic, digits past the eighth shift
    // earlier ones out, and "dword:" alone gives 0. The value is stored little-endian: 12345678
    // becomes the bytes 78 56 34 12.
    if (text.substr(0, 6) == u"dword:") {
        uint32_t v = 0;
        for (char16_t c : text.substr(6)) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint32_t>(d);
        }
        value = {REG_DWORD,
                 {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)}};
        return true;
    }
    uint32_t type = REG_BINARY;
    std::u16string_view rest;
    // "hex:" means REG_BINARY. "hex(N):" takes N as a hex type number, so "hex(2):41,00" has type
    // 2, and an empty N gives type 0.
    if (text.substr(0, 4) == u"hex:") {
        rest = text.substr(4);
    } else if (text.substr(0, 4) == u"hex(") {
        const size_t close = text.find(u"):");
        if (close == std::u16string_view::npos)
            return false;
        type = 0;
        for (char16_t c : text.substr(4, close - 4)) {
            const int d = HexDigit(c);
            if (d < 0)
                return false;
            type = type * 16 + static_cast<uint32_t>(d);
        }
        rest = text.substr(close + 2);
    } else {
        return false;
    }
    value.type = type;
    return ParseHexBytes(rest, value.data);
}

// A line of the file cannot hold a line break or another control character.
bool HasControlCharacters(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c < 0x20; });
}

// A REG_SZ is quoted as its text up to the first zero unit. A dword is written as "dword:" only
// when it holds exactly four bytes; any other size falls to the hex form.
std::u16string FormatData(const RegistryValue& v) {
    // A string with such characters is written as regedit writes any string it
    // cannot quote: its UTF-16LE bytes as hex(1):.
    if (v.type == REG_SZ && !HasControlCharacters(TextOf(v.data)))
        return Quote(TextOf(v.data));
    char buffer[16];
    if (v.type == REG_DWORD && v.data.size() == 4) {
        // Reassembles the little-endian bytes, so 78 56 34 12 prints "dword:12345678". The top
        // byte is widened first so the shift by 24 is done unsigned.
        std::snprintf(buffer, sizeof buffer, "dword:%08x",
                      v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) |
                          (static_cast<uint32_t>(v.data[3]) << 24));
        return platform::Widen(buffer);
    }
    // Any other type is written as hex(N) with N in lowercase hex, so type 7 gives "hex(7):". The
    // bytes follow as comma-separated two-digit pairs on one line, without continuation
    // backslashes.
    std::string out = v.type == REG_BINARY ? "hex:" : "hex(" + [&] {
        std::snprintf(buffer, sizeof buffer, "%x", v.type);
        return std::string(buffer);
    }() + "):";
    for (size_t i = 0; i < v.data.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", v.data[i]);
        out += buffer;
    }
    return platform::Widen(out);
}

// A line of the file as the parser reads it, with the file's line it begins on.
struct LogicalLine {
    std::u16string text;
    size_t number;
};

// The file's lines without their CR; a trailing backslash continues a hex value
// on the next line, so such lines are joined.
std::vector<LogicalLine> LogicalLines(std::u16string_view text) {
    // The loop runs one step past the end so that a last line with no newline is still emitted; an
    // empty text yields one empty line.
    std::vector<LogicalLine> lines;
    std::u16string current;
    size_t number = 1, begins = 1;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n') {
            current.push_back(text[i]);
            continue;
        }
        // CR goes first so that a CRLF line ending in a backslash is still seen as continued.
        if (!current.empty() && current.back() == u'\r')
            current.pop_back();
        if (!current.empty() && current.back() == u'\\' && i < text.size()) {
            current.pop_back();
            ++number;
            continue;
        }
        lines.push_back({std::exchange(current, {}), begins});
        begins = ++number;
    }
    return lines;
}

// A "[KEY]" or "[-KEY]" line: the key's path without trailing or doubled
// backslashes (a key has no empty name: A\\B is A\B, as the next reader of the
// exported file would take it), and whether it is to be removed. Nothing when
// the name has no closing bracket.
struct KeyLine {
    std::u16string path;
    bool remove;
};

std::optional<KeyLine> ReadKeyLine(std::u16string_view line) {
    // The last "]" closes the name, so brackets inside the name are kept and text after it is
    // ignored.
    const size_t close = line.rfind(u']');
    if (close == std::u16string_view::npos)
        return std::nullopt;
    std::u16string path(line.substr(1, close - 1));
    const bool remove = !path.empty() && path[0] == u'-';
    if (remove)
        path.erase(0, 1);
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    // Collapses each run of backslashes to one, so "A\\\B" becomes "A\B".
    path.erase(std::unique(path.begin(), path.end(),
                           [](char16_t a, char16_t b) { return a == u'\\' && b == a; }),
               path.end());
    return KeyLine{std::move(path), remove};
}

}  // namespace

bool CaseInsensitiveLess::operator()(const std::u16string& a, const std::u16string& b) const {
    return platform::LessIgnoringAsciiCase(a, b);
}

RegistryStore::RegistryStore(std::string path) : m_path(std::move(path)) {}

std::string RegistryStore::DefaultPath() {
    return platform::XdgFolder("XDG_CONFIG_HOME", ".config") + "/magazine-player/registry.reg";
}

RegistryStore& RegistryStore::Default() {
    // A function-local static, built on the first call and shared by every later one.
    static RegistryStore store(DefaultPath());
    return store;
}

std::u16string RegistryStore::KeyPath(RegistryRoot root, std::u16string_view subKey) {
    // Trailing backslashes are dropped and inner ones are kept as given. For example,
    // (CurrentUser, "Software\X\") gives "HKEY_CURRENT_USER\Software\X", and an empty sub-key
    // gives the root name alone.
    std::u16string path = RootName(root);
    while (!subKey.empty() && subKey.back() == u'\\')
        subKey.remove_suffix(1);
    if (!subKey.empty())
        path += u"\\" + std::u16string(subKey);
    return path;
}

void RegistryStore::AddWithParents(Keys& keys, const std::u16string& path) {
    // Every ancestor gets an entry, so "HKEY_USERS\A\B" also adds "HKEY_USERS" and "HKEY_USERS\A".
    // operator[] leaves any values already there untouched.
    for (size_t i = path.find(u'\\'); i != std::u16string::npos; i = path.find(u'\\', i + 1)) {
        keys[path.substr(0, i)];
    }
    keys[path];
}

bool RegistryStore::Parse(std::string_view bytes, Keys& into, ImportError* error) const {
    const std::vector<LogicalLine> lines = LogicalLines(DecodeFile(bytes));
    const auto fail = [&](size_t line, const char* what) {
        if (error)
            *error = {line, what};
        return false;
    };
    size_t first = 0;
    while (first < lines.size() && lines[first].text.empty())
        ++first;
    if (first == lines.size() || (lines[first].text != u"Windows Registry Editor Version 5.00" &&
                                  lines[first].text != u"REGEDIT4")) {
        return fail(first < lines.size() ? lines[first].number : 0,
                    "not a registry file (it begins with no \"Windows Registry Editor Version "
                    "5.00\" line)");
    }
    Values* key = nullptr;
    for (size_t i = first + 1; i < lines.size(); ++i) {
        std::u16string_view line = lines[i].text;
        while (!line.empty() && (line.front() == u' ' || line.front() == u'\t'))
            line.remove_prefix(1);
        if (line.empty() || line[0] == u';')
            continue;
        if (line[0] == u'[') {
            const auto keyLine = ReadKeyLine(line);
            if (!keyLine)
                return fail(lines[i].number, "a key's name has no closing ]");
            key = nullptr;  // a key of none of the five roots: its values are skipped
            if (!IsRootName(keyLine->path.substr(0, keyLine->path.find(u'\\'))))
                continue;
            if (keyLine->remove) {
                // Removes the key and all its descendants from `into`, whether they came earlier
                // in this file or, on Import, from the store.
                std::erase_if(into,
                              [&](const auto& k) { return IsSameOrBelow(k.first, keyLine->path); });
                continue;
            }
            AddWithParents(into, keyLine->path);
            key = &into[keyLine->path];
            continue;
        }
        // Values before any key line, or under a skipped key, are ignored.
        if (!key)
            continue;
        std::u16string name;
        size_t pos = 0;
        // "@" names the default value, stored under the empty name, which Export writes back as
        // "@".
        if (line[0] == u'@') {
            pos = 1;
        } else if (!ReadQuoted(line, pos, name)) {
            return fail(lines[i].number, "a value's name is not in quotes");
        }
        if (pos >= line.size() || line[pos] != u'=')
            return fail(lines[i].number, "no = after the value's name");
        const std::u16string_view data = line.substr(pos + 1);
        // "=-" deletes the value; a name that is not there leaves the key as it is.
        if (data == u"-") {
            key->erase(name);
            continue;
        }
        RegistryValue value;
        if (!ParseData(data, value))
            return fail(lines[i].number, "the value's data is not a string, dword: or hex: value");
        (*key)[name] = std::move(value);
    }
    return true;
}

void RegistryStore::Refresh() {
    if (m_path.empty())
        return;  // kept in memory
    // Only a changed stamp rereads the file, so repeated lookups between writes reuse m_keys.
    const platform::FileStamp stamp = platform::StampOf(m_path);
    if (stamp == m_loaded)
        return;
    m_loaded = stamp;
    m_keys.clear();
    m_unreadable = false;
    // The default stamp stands for no file: the store starts empty and is not flagged.
    if (stamp == platform::FileStamp{})
        return;  // no store yet
    std::string bytes;
    Keys keys;
    // Parsing into a local map keeps a half-read file out of m_keys, which stays empty while
    // m_unreadable is set.
    if (platform::ReadFileBytes(m_path, bytes) && Parse(bytes, keys)) {
        m_keys = std::move(keys);
        return;
    }
    m_unreadable = true;
    std::fprintf(stderr,
                 "%s cannot be read as a registry file: it is kept as it is and nothing is "
                 "saved into it until it is mended or removed\n",
                 m_path.c_str());
}

std::string RegistryStore::Export() const {
    std::u16string text = u"Windows Registry Editor Version 5.00\r\n\r\n";
    for (const auto& [path, values] : m_keys) {
        text += u"[" + path + u"]\r\n";
        for (const auto& [name, value] : values) {
            text += (name.empty() ? std::u16string(u"@") : Quote(name)) + u"=" + FormatData(value) +
                    u"\r\n";
        }
        text += u"\r\n";
    }
    // The mark FF FE is what DecodeFile looks for to read the file back as UTF-16LE.
    return "\xFF\xFE" + platform::Utf16LeBytes(text);
}

bool RegistryStore::Save() {
    // Saving over a file that did not parse would replace every value the reader
    // had with the few this process knows.
    if (m_unreadable)
        return false;
    if (m_path.empty())
        return true;
    platform::RemoveStaleTemporaries(m_path);
    if (!platform::WriteFileAtomically(m_path, Export()))
        return false;
    // Taking the stamp of the file just written keeps the next Refresh from rereading this
    // process's own save.
    m_loaded = platform::StampOf(m_path);
    if (m_saved)
        m_saved();
    return true;
}

bool RegistryStore::KeyExists(RegistryRoot root, std::u16string_view subKey) {
    if (root == RegistryRoot::None)
        return false;
    Refresh();
    // An empty sub-key names the root itself, which always exists, so (LocalMachine, "\") is true.
    while (!subKey.empty() && subKey.back() == u'\\')
        subKey.remove_suffix(1);
    return subKey.empty() || m_keys.count(KeyPath(root, subKey)) > 0;
}

std::optional<RegistryValue> RegistryStore::GetValue(RegistryRoot root, std::u16string_view subKey,
                                                     std::u16string_view name) {
    // KeyExists runs Refresh first, so the lookup below sees the file's current contents.
    if (!KeyExists(root, subKey))
        return std::nullopt;
    const auto key = m_keys.find(KeyPath(root, subKey));
    if (key == m_keys.end())
        return std::nullopt;
    const auto value = key->second.find(std::u16string(name));
    if (value == key->second.end())
        return std::nullopt;
    return value->second;
}

bool RegistryStore::SetValue(RegistryRoot root, std::u16string_view subKey,
                             std::u16string_view name, RegistryValue value) {
    if (HasControlCharacters(name))
        return false;  // no line of the file can name it
    // Read, change and save as one step against other Players writing too.
    const platform::FileLock lock(m_path);
    // SetValue never creates a key: the key must already be in the store.
    if (!KeyExists(root, subKey))
        return false;
    m_keys[KeyPath(root, subKey)][std::u16string(name)] = std::move(value);
    return Save();
}

bool RegistryStore::Import(std::string_view fileBytes, ImportError* error) {
    const platform::FileLock lock(m_path);
    Refresh();
    // The file is merged into a copy, so a parse error leaves m_keys as it was. A "[-KEY]" line
    // can remove keys already stored.
    Keys merged = m_keys;
    if (!Parse(fileBytes, merged, error))
        return false;
    m_keys = std::move(merged);
    // By this point m_keys holds the merged result even if the save that follows fails.
    if (Save())
        return true;
    if (error)
        *error = {0, "the store " + m_path + " cannot be saved"};
    return false;
}

RegistryKey::RegistryKey(RegistryRoot root, std::u16string_view subKey, RegistryStore& store)
    : m_root(root), m_subKey(subKey), m_store(store) {}

std::u16string RegistryKey::ReadString(std::u16string_view valueName,
                                       std::optional<std::u16string_view> subKey) {
    // A given sub-key replaces the stored one and stays in effect for later calls without one.
    if (subKey)
        m_subKey.assign(*subKey);
    const auto value = m_store.GetValue(m_root, m_subKey, valueName);
    // The value is read into 1024 bytes; one that does not fit is not read at all.
    if (!value || value->data.size() > 1024)
        return {};
    // The text ends at the first zero unit, with or without a stored terminator.
    return TextOf(value->data);
}

void RegistryKey::WriteString(std::u16string_view valueName, std::u16string_view data,
                              std::optional<std::u16string_view> subKey) {
    if (subKey)
        m_subKey.assign(*subKey);
    // The 1023-byte limits below count bytes in the locale charset, not UTF-16 units.
    const std::string ansiData = platform::ToAnsi(data);
    const std::string ansiName = platform::ToAnsi(valueName);
    // Both went through 1024-byte buffers with their terminating zero.
    if (ansiData.size() > 1023 || ansiName.size() > 1023)
        return;
    // The value is stored the way the ANSI call stores it: converted back from the
    // locale charset, without a terminating zero.
    m_store.SetValue(m_root, m_subKey, platform::FromAnsi(ansiName),
                     {REG_SZ, Utf16Bytes(platform::FromAnsi(ansiData), false)});
}
