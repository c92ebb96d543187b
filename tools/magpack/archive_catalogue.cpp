/*
 * Builds the archive's catalogue of issues: it finds a year-month date in an issue's title or file
 * stem, sorts issues newest first, and renders the list both as JSON and as an HTML page. Callers
 * fill ArchivedIssue records and set their date with IssueDate. They then call SortForCatalogue
 * and pass the same vector to CatalogueJson and CatalogueHtml. Both renderers build links through
 * Url and CoverUrl, so the JSON and the page point at the same issues/KEY/ paths.
 */
#include "archive_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "core/platform/player_texts.h"
#include "core/platform/text.h"
#include "web_site.h"

namespace magpack {
namespace {

// The number of `length` digits at `at`, or -1.
int DigitsAt(std::string_view text, size_t at, size_t length) {
    // A range that would run past the end fails with -1 before any byte is read, so callers can
    // probe near the end of the text without their own bounds checks.
    if (at + length > text.size())
        return -1;
    int value = 0;
    for (size_t i = at; i < at + length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        // Digits accumulate left to right: "2015" gives 2, 20, 201, then 2015.
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool IsDigit(std::string_view text, size_t at) {
    return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

std::string DateIn(std::string_view text) {
    for (size_t at = 0; at + 4 <= text.size(); ++at) {
        // A year must not continue a longer number: in "12015-03" the scan skips index 1 because a
        // digit precedes it, and index 0 reads 1201, which is out of range.
        if ((at > 0 && IsDigit(text, at - 1)))
            continue;
        const int year = DigitsAt(text, at, 4);
        // Only 1990 to 2099 count as years, so four-digit runs such as 0042 or 3000 are passed
        // over.
        if (year < 1990 || year > 2099)
            continue;
        size_t next = at + 4;
        while (next < text.size() && text[next] == ' ')
            ++next;
        // A separator of one character, or 年, or none when two digits follow.
        const std::string_view rest = text.substr(next);
        size_t month = next;
        // With no separator, exactly two digits must follow the year: "201503" gives 2015-03, but
        // "2015031" is rejected because a third digit follows.
        if (rest.rfind("年", 0) == 0)
            month += std::string_view("年").size();
        else if (!rest.empty() &&
                 (rest[0] == '-' || rest[0] == '.' || rest[0] == '/' || rest[0] == '_'))
            ++month;
        else if (!(DigitsAt(text, next, 2) >= 0 && !IsDigit(text, next + 2)))
            continue;
        while (month < text.size() && text[month] == ' ')
            ++month;
        // The month has one or two digits and no third: "2015-3" gives 2015-03, "2015-13" fails
        // the range, and "2015-123" fails the trailing-digit check.
        const bool two = IsDigit(text, month + 1);
        const int value = DigitsAt(text, month, two ? 2 : 1);
        if (value < 1 || value > 12 || IsDigit(text, month + (two ? 2 : 1)))
            continue;
        // Eight bytes hold "YYYY-MM" and its terminator, since the year is at most 2099 and the
        // month 1 to 12.
        char date[8];
        std::snprintf(date, sizeof date, "%04d-%02d", year, value);
        return date;
    }
    // An empty result means no date was found; callers treat the issue as undated.
    return {};
}

// A path of the site as a URL: each byte that is not plainly safe escaped.
std::string Url(std::string_view path) {
    std::string out;
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            // Slashes stay as they are so path segments survive, while a space becomes %20 and
            // each byte of a multi-byte UTF-8 character is escaped on its own.
            out += c;
        } else {
            char escape[4];
            // The buffer holds '%', two hex digits and the terminator.
            std::snprintf(escape, sizeof escape, "%%%02X", u);
            out += escape;
        }
    }
    return out;
}

// Decimal units are used: 1500000 bytes print as "1.5 MB", 999499 as "999 kB", and a few hundred
// bytes as "0 kB".
std::string Size(uintmax_t bytes) {
    char text[32];
    if (bytes >= 1000000)
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1e3);
    return text;
}

std::string CoverUrl(const ArchivedIssue& issue) {
    // No cover gives an empty string, which CatalogueJson turns into null and CatalogueHtml into a
    // placeholder.
    return issue.cover.empty() ? std::string() : Url("issues/" + issue.key + "/" + issue.cover);
}

}  // namespace

std::string IssueDate(const std::string& title, const std::string& fileStem) {
    const std::string fromTitle = DateIn(title);
    // The title takes precedence; the file stem is searched only when the title holds no date.
    return fromTitle.empty() ? DateIn(fileStem) : fromTitle;
}

void SortForCatalogue(std::vector<ArchivedIssue>& issues) {
    std::sort(issues.begin(), issues.end(), [](const ArchivedIssue& a, const ArchivedIssue& b) {
        // Dated issues sort before undated ones, then newer dates first. String order is enough
        // because dates are zero-padded, so "2015-03" comes before "2014-12". Ties fall to the
        // title and finally the key, giving every run the same order.
        if (a.date.empty() != b.date.empty())
            return b.date.empty();
        if (a.date != b.date)
            return a.date > b.date;
        if (a.title != b.title)
            return a.title < b.title;
        return a.key < b.key;
    });
}

std::string CatalogueJson(const std::vector<ArchivedIssue>& issues) {
    std::string json = "{\n  \"issues\": [";
    for (size_t i = 0; i < issues.size(); ++i) {
        const ArchivedIssue& issue = issues[i];
        // A comma precedes every entry but the first, so the array never ends with a trailing
        // comma; a missing date or cover is written as null.
        json += std::string(i ? "," : "") + "\n    {\"id\": " + Json(issue.key) +
                ", \"title\": " + Json(issue.title) +
                ", \"date\": " + (issue.date.empty() ? "null" : Json(issue.date)) +
                ", \"bytes\": " + std::to_string(issue.bytes) +
                ", \"files\": " + std::to_string(issue.files) +
                ", \"href\": " + Json(Url("issues/" + issue.key + "/index.html")) +
                ", \"cover\": " + (issue.cover.empty() ? "null" : Json(CoverUrl(issue))) + "}";
    }
    // An empty list closes as "[]" on the same line.
    json += issues.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return json;
}

std::string CatalogueHtml(const std::vector<ArchivedIssue>& issues, const std::string& sharedId) {
    // sharedId selects the shared/ID/ folder from which the page loads its stylesheet and scripts.
    const std::string shared = "shared/" + sharedId + "/";
    const auto text = [](std::u16string_view t) { return platform::Utf16ToUtf8(t); };
    const std::string heading = text(texts::kCatalogueTitle), search = text(texts::kSearchByTitle);
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"zh\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'self'; "
        "object-src 'none'; base-uri 'none'; form-action 'none'\">\n"
        "<title>" +
        heading + "</title>\n<link rel=\"icon\" href=\"data:,\">\n" +
        "<link rel=\"stylesheet\" href=\"" + shared + "catalogue.css\">\n" + "<script src=\"" +
        shared + "texts.js\"></script>\n" + "<script src=\"" + shared +
        "catalogue.js\" defer></script>\n</head>\n<body>\n" + "<header><h1>" + heading +
        "</h1><input id=\"search\" type=\"search\" placeholder=\"" + search + "\" aria-label=\"" +
        search + "\" autocomplete=\"off\"><span id=\"count\">" + std::to_string(issues.size()) +
        text(texts::kIssueCountAfter) + "</span></header>\n<ul id=\"issues\">\n";
    for (const ArchivedIssue& issue : issues) {
        // An untitled issue is shown under its key, both in the visible text and in data-title.
        const std::string title = issue.title.empty() ? issue.key : issue.title;
        html += "<li data-title=\"" + platform::EscapeMarkup(title) + "\"><a href=\"" +
                Url("issues/" + issue.key + "/index.html") + "\">";
        if (issue.cover.empty()) {
            // A placeholder keeps the layout of issues without a cover.
            html += "<span class=\"cover\" aria-hidden=\"true\">?</span>";
        } else {
            html += "<img class=\"cover\" src=\"" + CoverUrl(issue) +
                    "\" alt=\"\" loading=\"lazy\" decoding=\"async\">";
        }
        // The date, when known, precedes the size, separated by a middle dot.
        html += "<span class=\"title\">" + platform::EscapeMarkup(title) +
                "</span><span class=\"meta\">" + (issue.date.empty() ? "" : issue.date + " · ") +
                Size(issue.bytes) + "</span></a></li>\n";
    }
    // The "none" paragraph starts hidden.
    html +=
        "</ul>\n<p id=\"none\" hidden>" + text(texts::kNoSuchIssue) + "</p>\n</body>\n</html>\n";
    return html;
}

}  // namespace magpack
