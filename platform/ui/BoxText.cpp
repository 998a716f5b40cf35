#include "ui/BoxText.h"

#include "ui/Gdi.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace {

constexpr std::string_view kEllipsis = "...";
// A word broken by shortening keeps at least its first line and its last.
constexpr std::size_t kFewestLines = 2;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Calls `f(begin, end)` for every word of `text`, in order.
template <class F> void ForEachWord(std::string_view text, F&& f) {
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
std::size_t LongestFit(std::string_view s, int limit, const TextWidth& width) {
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
std::vector<std::string_view> Pieces(std::string_view word, int lineWidth, const TextWidth& width) {
    std::vector<std::string_view> pieces;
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
std::string LastLine(std::string_view rest, int lineWidth, const TextWidth& width) {
    const auto fits = [&](std::string_view tail) {
        return width(std::string(kEllipsis) + std::string(tail)) <= lineWidth;
    };
    std::size_t lo = 0, hi = rest.size(); // an end of `lo` fits, of `hi` does not
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (fits(rest.substr(rest.size() - mid)))
            lo = mid;
        else
            hi = mid;
    }
    std::string_view tail = rest.substr(rest.size() - lo);
    const std::size_t slash = tail.find('\\');
    if (slash != std::string_view::npos && slash > 0 &&
        NearLineEnd(width(std::string(kEllipsis) + std::string(tail.substr(slash))), lineWidth))
        tail.remove_prefix(slash);
    return std::string(kEllipsis) + std::string(tail);
}

struct LongWord {
    std::size_t begin, end;
    std::vector<std::string_view> pieces;
    std::size_t lines; // how many of the box's lines it may take
};

std::string Render(std::string_view text, const std::vector<LongWord>& words, int lineWidth,
                   const TextWidth& width) {
    std::string out;
    std::size_t pos = 0;
    for (const LongWord& w : words) {
        out += text.substr(pos, w.begin - pos);
        const std::size_t kept = std::min(w.lines, w.pieces.size());
        std::size_t used = 0;
        for (std::size_t i = 0; i + 1 < kept; ++i) {
            out += w.pieces[i];
            out += '\n';
            used += w.pieces[i].size();
        }
        const std::string_view rest = text.substr(w.begin + used, w.end - w.begin - used);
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
std::size_t CountLines(std::string_view text, int lineWidth, const TextWidth& width) {
    std::size_t lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t stop = std::min(text.find('\n', start), text.size());
        const std::string_view paragraph = text.substr(start, stop - start);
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

} // namespace

std::string FitTextToBox(std::string_view text, int lineWidth, int maxLines,
                         const TextWidth& width) {
    std::vector<LongWord> words;
    ForEachWord(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view word = text.substr(begin, end - begin);
        if (width(word) > lineWidth) {
            auto pieces = Pieces(word, lineWidth, width);
            const std::size_t lines = pieces.size();
            words.push_back({begin, end, std::move(pieces), lines});
        }
    });
    const std::size_t limit = static_cast<std::size_t>(std::max(maxLines, 1));
    for (;;) {
        std::string out = Render(text, words, lineWidth, width);
        const std::size_t lines = CountLines(out, lineWidth, width);
        if (lines <= limit)
            return out;
        // One line less for the word that takes the most, as often as the
        // text is too tall; then measure again.
        bool shortened = false;
        for (std::size_t excess = lines - limit; excess > 0; --excess) {
            auto longest = std::max_element(
                words.begin(), words.end(),
                [](const LongWord& a, const LongWord& b) { return a.lines < b.lines; });
            if (longest == words.end() || longest->lines <= kFewestLines)
                break;
            --longest->lines;
            shortened = true;
        }
        if (!shortened)
            return out;
    }
}

namespace {

// The system's box lays ordinary text out in a field 176 dialog units of the
// message font wide (under Wine: 264 pixels for 8-point Tahoma at 96 dpi). A
// line wider than that which ends in a line break it counts as two lines, so
// the broken lines stay within the field.
constexpr int kBoxTextDialogUnits = 176;

} // namespace

std::string SystemBoxText(const std::string& text, void* monitor) {
    const OwnedFont font = MessageFont();
    const ScreenDC dc;
    if (!font || !dc)
        return text;
    const Selection selected(dc.Get(), font.Get());
    const TextWidth width = [&dc](std::string_view s) {
        SIZE size{};
        GetTextExtentPoint32A(dc.Get(), s.data(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    TEXTMETRICA tm{};
    GetTextMetricsA(dc.Get(), &tm);
    // The dialog base unit: the average width of the Latin letters, rounded.
    const int baseUnit =
        (width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;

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
    for (std::size_t at = 0; at < text.size() && !tooWide;) {
        std::size_t end = text.find_first_of(" \t\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        tooWide = width(std::string_view(text).substr(at, end - at)) > widest;
        at = end + 1;
    }
    if (!tooWide)
        return text;
    const int lineWidth = std::min(MulDiv(kBoxTextDialogUnits, baseUnit, 4), widest);
    const int maxLines = workHeight * 3 / 4 / std::max<int>(tm.tmHeight, 1);
    return FitTextToBox(text, lineWidth, maxLines, width);
}

std::string OwnBoxText(const std::string& text, int lineWidth, int maxLines, void* dc) {
    const HDC hdc = static_cast<HDC>(dc);
    const TextWidth width = [hdc](std::string_view s) {
        SIZE size{};
        GetTextExtentPoint32A(hdc, s.data(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    int lines = std::max(maxLines, 1);
    std::string out = FitTextToBox(text, lineWidth, lines, width);
    // Bytes, not characters: a code page of two bytes a character keeps
    // fewer characters than bytes, so the count errs on the safe side.
    while (out.size() > kMostWindowText && lines > static_cast<int>(kFewestLines)) {
        const auto scaled = static_cast<int>(static_cast<double>(lines) * kMostWindowText /
                                             static_cast<double>(out.size()));
        lines = std::max(static_cast<int>(kFewestLines), std::min(lines - 1, scaled));
        out = FitTextToBox(text, lineWidth, lines, width);
    }
    if (out.size() > kMostWindowText) {
        // A blank or a line break is never the second byte of a character.
        const std::size_t cut = out.find_last_of(" \t\r\n", kMostWindowText);
        out.resize(cut == std::string::npos || cut == 0 ? kMostWindowText : cut);
    }
    return out;
}
