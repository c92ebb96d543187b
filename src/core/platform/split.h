#pragma once
// The splitters of the movies' texts: "|"-separated arguments and file
// filters, request fields, path components.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// Every part of `text` between characters of `separators`, empty parts
// included: n separators make n + 1 parts.
inline std::vector<std::u16string_view> SplitAll(std::u16string_view text,
                                                 std::u16string_view separators) {
    std::vector<std::u16string_view> parts;
    for (size_t start = 0;;) {
        const size_t end = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos)
            return parts;
        start = end + 1;
    }
}

}  // namespace platform

// The text before the first "|" and the text after it; without a "|", the
// whole text and an empty rest. The separator belongs to neither.
inline std::pair<std::u16string, std::u16string> SplitFirst(std::u16string_view text) {
    const size_t bar = text.find(u'|');
    if (bar == std::u16string_view::npos)
        return {std::u16string(text), {}};
    return {std::u16string(text.substr(0, bar)), std::u16string(text.substr(bar + 1))};
}
