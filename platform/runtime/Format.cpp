#include "Format.h"

namespace {

template <class Char>
std::basic_string<Char> FormatAny(std::basic_string_view<Char> pattern,
                                  std::initializer_list<std::basic_string_view<Char>> args) {
    std::basic_string<Char> out;
    out.reserve(pattern.size() + 64);
    auto next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Char c = pattern[i];
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const Char conversion = pattern[i + 1];
        if (conversion == '%') {
            out += c;
            ++i;
        } else if (conversion == 's' || conversion == 'd') {
            if (next != args.end())
                out += *next++;
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return FormatAny(pattern, args);
}

std::wstring Format(std::wstring_view pattern, std::initializer_list<std::wstring_view> args) {
    return FormatAny(pattern, args);
}
