/*
 * Turns a Windows filter string of description|patterns pairs into one label per pair, with the
 * semicolons between patterns made spaces: "Text|*.txt;*.log||" gives "Text (*.txt *.log)". A
 * description that already shows "(*.txt *.log)" is kept as it is, and an unpaired last part is
 * ignored.
 */
#include "core/platform/file_filter.h"

#include "core/platform/split.h"

namespace platform {

std::vector<std::u16string> ConvertFileFilter(std::u16string_view filter) {
    const std::vector<std::u16string_view> parts = SplitAll(filter, u"|");
    std::vector<std::u16string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::u16string description(parts[i]);
        std::u16string patterns(parts[i + 1]);
        if (description.empty() && patterns.empty())
            break;  // the "||" that ends the list
        for (auto& c : patterns) {
            if (c == u';')
                c = u' ';
        }
        if (description.find(u'(' + patterns + u')') != std::u16string::npos) {
            out.push_back(description);
        } else {
            out.push_back(description + u" (" + patterns + u")");
        }
    }
    return out;
}

}  // namespace platform
