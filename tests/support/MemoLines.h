#pragma once
// The lines of a memo's text, where every line ends in a line break ("\r\n").

#include <optional>
#include <string>
#include <vector>

namespace qdtest {

// The lines without their breaks; nothing when the last line has none.
inline std::optional<std::vector<std::string>> MemoLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos)
            return std::nullopt;
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

} // namespace qdtest
