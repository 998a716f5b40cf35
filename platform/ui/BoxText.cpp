#include "ui/BoxText.h"

#include "ui/Gdi.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

template <class Char> constexpr Char kEllipsisText[] = {'.', '.', '.', 0};
template <class Char> constexpr std::basic_string_view<Char> kEllipsis = kEllipsisText<Char>;
// A word broken by shortening keeps at least its first line and its last.
constexpr std::size_t kFewestLines = 2;

template <class Char> bool IsBlank(Char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Calls `f(begin, end)` for every word of `text`, in order.
template <class Char, class F> void ForEachWord(std::basic_string_view<Char> text, F&& f) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n'))
            ++i;
        const std::size_t begin = i;
        while (i < text.size() && !IsBlank(text[i]) && text[i] != '\n')
            ++i;
        if (i > begin)
            f(begin, i);
    }
}

// The length of the longest start of `s` no wider than `limit`, but at least
// one character, so that every line takes something.
template <class Char>
std::size_t LongestFit(std::basic_string_view<Char> s, int limit, const TextWidthOf<Char>& width) {
    std::size_t fits = 0, over = 0;
    for (std::size_t n = 1;; n *= 2) {
        n = std::min(n, s.size());
        if (width(s.substr(0, n)) > limit) {
            over = n;
            break;
        }
        fits = n;
        if (n == s.size())
            return n;
    }
    while (over - fits > 1) {
        const std::size_t mid = fits + (over - fits) / 2;
        if (width(s.substr(0, mid)) <= limit)
            fits = mid;
        else
            over = mid;
    }
    return std::max<std::size_t>(fits, 1);
}

bool NearLineEnd(int used, int lineWidth) {
    return used * 4 >= lineWidth * 3;
}

// A word wider than a line, cut into lines.
template <class Char>
std::vector<std::basic_string_view<Char>> Pieces(std::basic_string_view<Char> word, int lineWidth,
                                                 const TextWidthOf<Char>& width) {
    std::vector<std::basic_string_view<Char>> pieces;
    while (!word.empty()) {
        std::size_t n = LongestFit(word, lineWidth, width);
        if (n < word.size()) {
            const std::size_t slash = word.rfind('\\', n - 1);
            if (slash != std::string_view::npos && slash + 1 < n &&
                NearLineEnd(width(word.substr(0, slash + 1)), lineWidth))
                n = slash + 1;
        }
        pieces.push_back(word.substr(0, n));
        word.remove_prefix(n);
    }
    return pieces;
}

// The last line of a shortened word: the ellipsis and as much of the end of
// `rest` as fits after it, from a backslash on when one falls near its start.
template <class Char>
std::basic_string<Char> LastLine(std::basic_string_view<Char> rest, int lineWidth,
                                 const TextWidthOf<Char>& width) {
    using String = std::basic_string<Char>;
    const auto fits = [&](std::basic_string_view<Char> tail) {
        return width(String(kEllipsis<Char>) + String(tail)) <= lineWidth;
    };
    std::size_t lo = 0, hi = rest.size(); // an end of `lo` fits, of `hi` does not
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fits(rest.substr(rest.size() - mid)))
            lo = mid;
        else
            hi = mid;
    }
    std::basic_string_view<Char> tail = rest.substr(rest.size() - lo);
    const std::size_t slash = tail.find(Char('\\'));
    if (slash != std::basic_string_view<Char>::npos && slash > 0 &&
        NearLineEnd(width(String(kEllipsis<Char>) + String(tail.substr(slash))), lineWidth))
        tail.remove_prefix(slash);
    return String(kEllipsis<Char>) + String(tail);
}

template <class Char> struct LongWord {
    std::size_t begin, end;
    std::vector<std::basic_string_view<Char>> pieces;
    std::size_t lines; // how many of the box's lines it may take
};

template <class Char>
std::basic_string<Char> Render(std::basic_string_view<Char> text,
                               const std::vector<LongWord<Char>>& words, int lineWidth,
                               const TextWidthOf<Char>& width) {
    std::basic_string<Char> out;
    std::size_t pos = 0;
    for (const LongWord<Char>& w : words) {
        out += text.substr(pos, w.begin - pos);
        const std::size_t kept = std::min(w.lines, w.pieces.size());
        std::size_t used = 0;
        for (std::size_t i = 0; i + 1 < kept; ++i) {
            out += w.pieces[i];
            out += '\n';
            used += w.pieces[i].size();
        }
        const std::basic_string_view<Char> rest =
            text.substr(w.begin + used, w.end - w.begin - used);
        if (kept == w.pieces.size() || width(rest) <= lineWidth)
            out += rest;
        else
            out += LastLine(rest, lineWidth, width);
        pos = w.end;
    }
    out += text.substr(pos);
    return out;
}

// The lines the box makes of `text` when it breaks lines at blanks only.
template <class Char>
std::size_t CountLines(std::basic_string_view<Char> text, int lineWidth,
                       const TextWidthOf<Char>& width) {
    std::size_t lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = std::min(text.find(Char('\n'), start), text.size());
        const std::basic_string_view<Char> paragraph = text.substr(start, stop - start);
        ++lines;
        std::size_t lineBegin = std::string_view::npos;
        ForEachWord(paragraph, [&](std::size_t begin, std::size_t end) {
            if (lineBegin == std::string_view::npos) {
                lineBegin = begin;
            } else if (width(paragraph.substr(lineBegin, end - lineBegin)) > lineWidth) {
                ++lines;
                lineBegin = begin;
            }
        });
        if (stop == text.size())
            return lines;
        start = stop + 1;
    }
}

template <class Char>
std::basic_string<Char> FitAny(std::basic_string_view<Char> text, int lineWidth, int maxLines,
                               const TextWidthOf<Char>& width) {
    std::vector<LongWord<Char>> words;
    ForEachWord(text, [&](std::size_t begin, std::size_t end) {
        const std::basic_string_view<Char> word = text.substr(begin, end - begin);
        if (width(word) > lineWidth) {
            auto pieces = Pieces(word, lineWidth, width);
            const std::size_t lines = pieces.size();
            words.push_back({begin, end, std::move(pieces), lines});
        }
    });
    const std::size_t limit = static_cast<std::size_t>(std::max(maxLines, 1));
    for (;;) {
        std::basic_string<Char> out = Render(text, words, lineWidth, width);
        const std::size_t lines = CountLines(std::basic_string_view<Char>(out), lineWidth, width);
        if (lines <= limit)
            return out;
        // One line less for the word that takes the most, as often as the
        // text is too tall; then measure again.
        bool shortened = false;
        for (std::size_t excess = lines - limit; excess > 0; --excess) {
            auto longest = std::max_element(
                words.begin(), words.end(),
                [](const LongWord<Char>& a, const LongWord<Char>& b) { return a.lines < b.lines; });
            if (longest == words.end() || longest->lines <= kFewestLines)
                break;
            --longest->lines;
            shortened = true;
        }
        if (!shortened)
            return out;
    }
}

} // namespace

std::string FitTextToBox(std::string_view text, int lineWidth, int maxLines,
                         const TextWidth& width) {
    return FitAny(text, lineWidth, maxLines, width);
}

namespace {

// The system's box lays ordinary text out in a field 176 dialog units of the
// message font wide (under Wine: 264 pixels for 8-point Tahoma at 96 dpi). A
// line wider than that which ends in a line break it counts as two lines, so
// the broken lines stay within the field.
constexpr int kBoxTextDialogUnits = 176;

int Extent(HDC dc, std::wstring_view s) {
    SIZE size{};
    GetTextExtentPoint32W(dc, s.data(), static_cast<int>(s.size()), &size);
    return static_cast<int>(size.cx);
}

} // namespace

std::wstring SystemBoxText(const std::wstring& text, void* monitor) {
    using View = std::wstring_view;
    const OwnedFont font = MessageFont();
    const ScreenDC dc;
    if (!font || !dc)
        return text;
    const Selection selected(dc.Get(), font.Get());
    const TextWidthOf<wchar_t> width = [&dc](View s) { return Extent(dc.Get(), s); };
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.Get(), &tm);
    // The dialog base unit: the average width of the Latin letters, rounded.
    const int baseUnit =
        (width(L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;

    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR on = monitor ? static_cast<HMONITOR>(monitor)
                                : MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY);
    if (!GetMonitorInfoA(on, &info))
        return text;
    const int workWidth = static_cast<int>(info.rcWork.right - info.rcWork.left);
    const int workHeight = static_cast<int>(info.rcWork.bottom - info.rcWork.top);
    // A text whose every word fits a line of our own boxes is the system's
    // to lay out as it always does (a path of ordinary length stays on one
    // line); only a word that would push the box off the screen changes it.
    const int widest = workWidth * 5 / 8;
    bool tooWide = false;
    ForEachWord(View(text), [&](std::size_t begin, std::size_t end) {
        tooWide = tooWide || width(View(text).substr(begin, end - begin)) > widest;
    });
    if (!tooWide)
        return text;
    const int lineWidth = std::min(MulDiv(kBoxTextDialogUnits, baseUnit, 4), widest);
    const int maxLines = workHeight * 3 / 4 / std::max<int>(tm.tmHeight, 1);
    return FitAny(View(text), lineWidth, maxLines, width);
}

std::wstring OwnBoxText(const std::wstring& text, int lineWidth, int maxLines, void* dc) {
    using View = std::wstring_view;
    const HDC hdc = static_cast<HDC>(dc);
    const TextWidthOf<wchar_t> width = [hdc](View s) { return Extent(hdc, s); };
    int lines = std::max(maxLines, 1);
    std::wstring out = FitAny(View(text), lineWidth, lines, width);
    // Units, not characters: a code page of two bytes a character (or a
    // character of two UTF-16 units) keeps fewer characters than units, so
    // the count errs on the safe side.
    while (out.size() > kMostWindowText && lines > static_cast<int>(kFewestLines)) {
        const auto scaled = static_cast<int>(static_cast<double>(lines) * kMostWindowText /
                                             static_cast<double>(out.size()));
        lines = std::max(static_cast<int>(kFewestLines), std::min(lines - 1, scaled));
        out = FitAny(View(text), lineWidth, lines, width);
    }
    if (out.size() > kMostWindowText) {
        // A blank or a line break is never the second unit of a character.
        std::size_t cut = std::wstring::npos;
        for (std::size_t i = kMostWindowText + 1; i-- > 0;)
            if (i < out.size() && (IsBlank(out[i]) || out[i] == '\n')) {
                cut = i;
                break;
            }
        out.resize(cut == std::wstring::npos || cut == 0 ? kMostWindowText : cut);
    }
    return out;
}
