// The text the boxes lay out: words too wide for a line are broken, a text
// too tall for the screen loses the middle of its long words, and a failure
// about a very long path leaves the whole error box on screen, as a question
// about one leaves the whole of a box of our own.
#include "runtime/Exception.h"
#include "runtime/Paths.h"
#include "runtime/Streams.h"
#include "support/BoxAnswer.h"
#include "ui/Application.h"
#include "ui/BoxText.h"
#include "ui/ErrorBox.h"
#include "ui/Gdi.h"
#include "ui/MessageBoxes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One pixel a character, three for a "W": widths, not lengths, decide.
int Width(std::string_view s) {
    return static_cast<int>(s.size() + 2 * std::count(s.begin(), s.end(), 'W'));
}
constexpr int kLine = 20;

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c == ' ' || c == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// A box's frame lies wholly on the desktop.
void ExpectOnTheDesktop(const RECT& box) {
    RECT desktop{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    EXPECT_GE(box.left, desktop.left);
    EXPECT_GE(box.top, desktop.top);
    EXPECT_LE(box.right, desktop.right);
    EXPECT_LE(box.bottom, desktop.bottom);
}

std::string WithoutLineBreaks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

std::size_t LineCount(const std::string& text) {
    return 1 + std::count(text.begin(), text.end(), '\n');
}

// Folders numbered from 1, so that no two stretches of the path look alike.
std::string NumberedPath(std::size_t length) {
    std::string path = "C:\\";
    for (int i = 1; path.size() < length; ++i) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "Folder%04d\\", i % 10000);
        path += folder;
    }
    return path + "a_antipoison.uti";
}

TEST(FitTextToBox, LeavesTextWithoutWordsWiderThanALineAsItIs) {
    const std::string cases[] = {
        "",
        "Short",
        "ordinary words with blanks that the box wraps by itself",
        "a word of 20 letters: abcdefghijklmnopqrst", // exactly a line
        "WWWWWW fits, as does C:\\ab\\cd\\ef\\gh\\ij\\k",
        // Taller than the box allows, but no word of it may be shortened.
        "one\ntwo\nthree\nfour\nfive",
    };
    for (const std::string& text : cases)
        EXPECT_EQ(FitTextToBox(text, kLine, 3, Width), text) << text;
}

TEST(FitTextToBox, BreaksWordsWiderThanALineKeepingEveryCharacter) {
    struct Case {
        std::string text;
        bool breaksAfterBackslashes; // one falls in the last quarter of every line
        bool fullLines;              // none does: every broken line is as long as fits
    };
    const Case cases[] = {
        {"Cannot create file \"C:\\ab\\cde\\fgh\\ijkl\\mn\\opqr\\stu\\vwxyz\\file.uti\". "
         "Path not found.",
         true, false},
        {"C:\\" + std::string(57, 'x'), false, true},
        {std::string(21, 'y') + " and " + std::string(45, 'z'), false, true},
        {std::string(15, 'W'), false, true}, // six to a line, not twenty
    };
    for (const Case& c : cases) {
        const std::string out = FitTextToBox(c.text, kLine, 100, Width);
        EXPECT_EQ(WithoutLineBreaks(out), c.text);
        std::size_t breaks = 0;
        for (std::size_t i = 1; i + 1 < out.size(); ++i) {
            if (out[i] != '\n')
                continue;
            ++breaks;
            const std::size_t start = out.find_last_of(" \n", i - 1) + 1; // npos + 1 is 0
            const std::string piece = out.substr(start, i - start);
            if (c.breaksAfterBackslashes) {
                EXPECT_EQ(piece.back(), '\\') << out;
            }
            if (c.fullLines) {
                EXPECT_GT(Width(piece + out[i + 1]), kLine) << piece;
            }
        }
        EXPECT_GT(breaks, 0u) << c.text;
        for (const std::string& word : Words(out))
            EXPECT_LE(Width(word), kLine) << word << " in " << c.text;
    }
}

TEST(FitTextToBox, ShortensTheMiddleOfLongWordsWhenTheTextIsTooTall) {
    const std::string first = NumberedPath(600), second = NumberedPath(300);
    const std::string reason = "\". The system cannot find the path specified.";
    struct Case {
        std::string text;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"Cannot create file \"" + first + reason, {first}},
        {"Cannot copy \"" + first + "\" to \"" + second + reason, {first, second}},
    };
    constexpr int kLines = 9;
    constexpr int kWide = 40;
    for (const Case& c : cases) {
        const std::string out = FitTextToBox(c.text, kWide, kLines, Width);
        EXPECT_LE(LineCount(out), static_cast<std::size_t>(kLines)) << out;
        EXPECT_GE(LineCount(out), static_cast<std::size_t>(kLines) / 2) << "room left unused";
        for (const std::string& word : Words(out))
            EXPECT_LE(Width(word), kWide) << word;
        // What is left is the text in order with one middle stretch of each path
        // taken out: the start of the text, the start and the end of each
        // path, and the end of the text with the whole reason.
        const std::string shown = WithoutLineBreaks(out);
        std::vector<std::string> runs;
        for (std::size_t from = 0;;) {
            const std::size_t cut = shown.find("...", from);
            runs.push_back(shown.substr(from, cut - from));
            if (cut == std::string::npos)
                break;
            from = cut + 3;
        }
        ASSERT_EQ(runs.size(), c.paths.size() + 1) << out;
        std::vector<std::pair<std::size_t, std::size_t>> spans; // each path's place in the text
        for (const std::string& path : c.paths) {
            const std::size_t begin = c.text.find(path, spans.empty() ? 0 : spans.back().second);
            spans.emplace_back(begin, begin + path.size());
        }
        std::size_t at = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const std::size_t found = c.text.find(runs[k], at);
            ASSERT_NE(found, std::string::npos) << runs[k];
            if (k == 0) {
                EXPECT_EQ(found, 0u);
            } else {
                // What was left out lies inside a path, which keeps at least
                // half a line of its start and some of its end, from a
                // backslash on.
                EXPECT_GE(at, spans[k - 1].first + kWide / 2) << runs[k];
                EXPECT_GT(found, at) << runs[k];
                EXPECT_LT(found, spans[k - 1].second) << runs[k];
                EXPECT_EQ(runs[k][0], '\\') << "the end starts at a folder: " << runs[k];
            }
            at = found + runs[k].size();
        }
        EXPECT_EQ(at, c.text.size());
        EXPECT_EQ(runs.back().find(reason), runs.back().size() - reason.size());
    }
}

// Two long paths in a text of very few lines: each is shortened to its first
// line and "..." with its end, and neither loses its start or becomes one
// line, however few lines the text was to take.
TEST(FitTextToBox, KeepsTheFirstLineAndTheEndOfEveryShortenedWord) {
    const std::string first = NumberedPath(600), second = NumberedPath(300);
    const std::string text = "Cannot copy \"" + first + "\" to \"" + second + "\".";
    constexpr int kWide = 40;
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        const std::string out = FitTextToBox(text, kWide, lines, Width);
        const std::vector<std::string> shown = Words(out);
        std::size_t k = 0; // the next word of `shown`
        for (const std::string& word : Words(text)) {
            ASSERT_LT(k, shown.size()) << out;
            if (Width(word) <= kWide) {
                EXPECT_EQ(shown[k++], word);
                continue;
            }
            const std::string& start = shown[k];
            EXPECT_EQ(word.rfind(start, 0), 0u) << "the start of the word is lost: " << start;
            // A whole line, which may end at a backslash in its last quarter.
            EXPECT_GE(Width(start), kWide * 3 / 4) << "not a whole first line: " << start;
            std::size_t last = k + 1;
            while (last < shown.size() && shown[last].rfind("...", 0) != 0)
                ++last;
            ASSERT_LT(last, shown.size()) << "no \"...\" and end: " << out;
            const std::string end = shown[last].substr(3);
            ASSERT_FALSE(end.empty());
            EXPECT_EQ(word.substr(word.size() - end.size()), end);
            k = last + 1;
        }
        EXPECT_EQ(k, shown.size()) << out;
    }
}

// What a window keeps decides, however much room the box has: on a screen
// of 3840 x 2160, with lines as long and as many as our own box gives its
// text there, a question about a path too long for a window keeps its start
// and its end, although the box could show every line of it; and a text of
// short words is cut after its last blank within that length.
TEST(OwnBoxText, IsNeverLongerThanAWindowKeepsHoweverLargeTheScreen) {
    const OwnedFont font = MessageFont();
    const ScreenDC screen;
    ASSERT_TRUE(font && screen);
    const Selection selected(screen.Get(), font.Get());
    const HDC dc = screen.Get();
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int lineWidth = 3840 * 5 / 8, mostHeight = 2160 * 3 / 4;
    const int lines = mostHeight / tm.tmHeight;

    for (std::size_t length : {kMostWindowText + 1, std::size_t{36000}}) {
        SCOPED_TRACE(length);
        const std::wstring question =
            WideText("Copy a_antipoison.uti to " + NumberedPath(length) + "?");
        RECT need{0, 0, lineWidth, 0};
        DrawTextW(dc, question.c_str(), static_cast<int>(question.size()), &need,
                  DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        ASSERT_LE(need.bottom, mostHeight) << "the box has no room for every line of it";

        const std::wstring out = OwnBoxText(question, lineWidth, lines, dc);
        ASSERT_LE(out.size(), kMostWindowText);
        std::wstring flat = out;
        flat.erase(std::remove(flat.begin(), flat.end(), L'\n'), flat.end());
        const std::size_t gap = flat.find(L"...");
        ASSERT_NE(gap, std::wstring::npos) << "the path was not shortened";
        EXPECT_EQ(question.rfind(flat.substr(0, gap), 0), 0u);
        EXPECT_GT(gap, 1000u) << "most of the room is left unused";
        const std::wstring end = flat.substr(gap + 3);
        EXPECT_EQ(question.substr(question.size() - end.size()), end);
        EXPECT_EQ(end.substr(end.size() - 18), L"\\a_antipoison.uti?");
    }

    std::string words;
    for (int i = 1; words.size() <= kMostWindowText + 100; ++i)
        words += "word" + std::to_string(i) + (i % 9 == 0 ? "\n" : " ");
    const std::wstring cut = OwnBoxText(WideText(words), lineWidth, lines, dc);
    ASSERT_LE(cut.size(), kMostWindowText);
    EXPECT_GT(cut.size(), kMostWindowText - 12) << "not cut at the last blank within the length";
    EXPECT_EQ(cut, WideText(words.substr(0, cut.size())));
    EXPECT_TRUE(words[cut.size()] == ' ' || words[cut.size()] == '\n');
}

// The real error box with a failure about a path of 10,000 characters: under
// a system box that grows as wide as the path and as tall as its lines, the
// caption, the icon and the start of the path were off the screen.
TEST(ErrorBoxOnScreen, AFailureAboutAVeryLongPathShowsTheWholeBox) {
    TApplication app;
    const std::string path = NumberedPath(10000);
    std::string message;
    try {
        TFileStream stream(path, FileMode::CreateOrEmpty);
    } catch (const Exception& e) {
        message = e.Message();
    }
    ASSERT_EQ(message.rfind("Cannot create file \"C:\\Folder0001\\", 0), 0u)
        << message.substr(0, 80);
    const std::string text = ErrorBoxText(message);
    const std::string end = text.substr(text.rfind("\". ")); // the end of the path and the reason

    qdtest::ErrorBoxAnswerer answer;
    ShowErrorBox(message);
    const auto boxes = answer.Finish();
    ASSERT_EQ(boxes.size(), 1u);

    ExpectOnTheDesktop(boxes[0].frame);
    EXPECT_EQ(boxes[0].caption, app.Title());
    EXPECT_NE(boxes[0].icon, nullptr);
    EXPECT_EQ(boxes[0].buttons, std::vector<std::string>{"OK"});
    const std::string shown = WithoutLineBreaks(boxes[0].message);
    EXPECT_EQ(shown.substr(0, 300), text.substr(0, 300));
    ASSERT_GE(shown.size(), end.size());
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
}

// The confirmation box about a path of `length` characters, read while open.
void ExpectTheWholeQuestionInView(std::size_t length) {
    const std::string path = NumberedPath(length);
    const std::string question = "Copy a_antipoison.uti to " + path + "?";
    const std::string end = question.substr(question.rfind('\\')); // "\a_antipoison.uti?"
    const DWORD thread = GetCurrentThreadId();
    RECT textRect{};
    int textHeight = 0; // what the text needs, laid out in its control's width
    qdtest::BoxAnswerer answer(qdtest::BoxReply::Button, "OK", [&] {
        HWND box = qdtest::FindOpenBox(thread);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char kind[16] = {};
            GetClassNameA(child, kind, sizeof kind);
            if (lstrcmpiA(kind, "Static") != 0)
                continue;
            GetWindowRect(child, &textRect);
            const std::string shown = qdtest::TextOf(child);
            HDC dc = GetDC(child);
            HGDIOBJ old =
                SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(child, WM_GETFONT, 0, 0)));
            RECT need{0, 0, textRect.right - textRect.left, 0};
            DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &need,
                      DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
            textHeight = need.bottom;
            SelectObject(dc, old);
            ReleaseDC(child, dc);
        }
    });
    EXPECT_EQ(ConfirmationBox(question), TModalResult::OK);
    const auto boxes = answer.Finish();
    ASSERT_EQ(boxes.size(), 1u);

    const std::string shown = WithoutLineBreaks(boxes[0].message);
    ASSERT_FALSE(shown.empty()) << "the box shows no text";
    EXPECT_EQ(shown.substr(0, 300), question.substr(0, 300));
    ASSERT_GE(shown.size(), end.size());
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end);
    const std::size_t cut = shown.find("...");
    ASSERT_NE(cut, std::string::npos) << "nothing of the middle of the path is left out";
    EXPECT_EQ(question.find(shown.substr(cut + 3)), question.size() - (shown.size() - cut - 3))
        << "after the shortening comes the end of the question";
    EXPECT_LE(textHeight, textRect.bottom - textRect.top)
        << "the end of the text lies below its control";

    ExpectOnTheDesktop(boxes[0].frame);
}

// A box of our own about a path of 33,000 or 100,000 characters, more than a
// window of this system keeps as its text, showed its buttons and nothing
// else; one of 32,000 showed the start of the path alone.
TEST(OwnBoxOnScreen, AQuestionAboutAVeryLongPathShowsItsStartItsEndAndTheQuestion) {
    TApplication app;
    for (std::size_t length : {32000u, 33000u, 100000u}) {
        SCOPED_TRACE(length);
        ExpectTheWholeQuestionInView(length);
    }
}

} // namespace
