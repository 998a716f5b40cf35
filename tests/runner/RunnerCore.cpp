#include "runner/RunnerCore.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace qdrunner {

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A line of GoogleTest's own output for this test: the tag, the test's name
// and then nothing or a blank.
bool HasTagFor(const std::vector<std::string>& lines, const std::string& tag,
               const std::string& filter) {
    const std::string start = tag + " " + filter;
    for (const auto& line : lines)
        if (StartsWith(line, start) && (line.size() == start.size() || line[start.size()] == ' '))
            return true;
    return false;
}

Outcome StoppedAtItsLimit(int seconds) {
    return {Verdict::Failed, "stopped at its time limit of " + std::to_string(seconds) + " s"};
}

} // namespace

std::vector<ProgramEntry> ParseProgramList(const std::string& text) {
    std::vector<ProgramEntry> entries;
    int number = 0;
    for (const auto& line : Lines(text)) {
        ++number;
        const auto words = Words(line);
        if (words.empty() || words[0][0] == '#')
            continue;
        const auto fail = [&](const std::string& what) {
            throw std::runtime_error("line " + std::to_string(number) +
                                     " of the test list: " + what + ": " + line);
        };
        ProgramEntry entry;
        if (words[0] == "gtest")
            entry.kind = ProgramEntry::Kind::GTest;
        else if (words[0] == "exit")
            entry.kind = ProgramEntry::Kind::Exit;
        else
            fail("not gtest or exit");
        const std::size_t fixed = entry.kind == ProgramEntry::Kind::Exit ? 4 : 3;
        if (words.size() < fixed)
            fail("too few words");
        char* end = nullptr;
        const long seconds = std::strtol(words[1].c_str(), &end, 10);
        if (*end != '\0' || seconds <= 0 || seconds > 24 * 3600)
            fail("no time limit in seconds");
        entry.seconds = static_cast<int>(seconds);
        entry.program = words[2];
        if (entry.kind == ProgramEntry::Kind::Exit)
            entry.testName = words[3];
        for (std::size_t i = fixed; i < words.size(); ++i) {
            if (!StartsWith(words[i], "wine:") || words[i].find('=') == std::string::npos)
                fail("a setting that is not wine:NAME=VALUE");
            entry.wineSettings.push_back(words[i].substr(5));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<ListedTest> ParseTestList(const std::string& output) {
    std::vector<ListedTest> tests;
    std::string suite;
    for (const auto& line : Lines(output)) {
        // A test is indented, and a value-parameterised one followed by a
        // comment with its value.
        if (StartsWith(line, "  ")) {
            if (suite.empty())
                continue;
            std::string test = Trimmed(line);
            test = Trimmed(test.substr(0, test.find('#')));
            tests.push_back(
                {suite + "." + test, StartsWith(suite, "DISABLED_") ||
                                         suite.find("/DISABLED_") != std::string::npos ||
                                         StartsWith(test, "DISABLED_")});
            continue;
        }
        // A suite: "Name." or "Prefix/Name/0.  # TypeParam = T". Anything else
        // that a program prints before its list ends the suite.
        const std::string head = Trimmed(line.substr(0, line.find('#')));
        if (head.empty() || !EndsWith(head, ".") || head.find(' ') != std::string::npos) {
            suite.clear();
            continue;
        }
        suite = head.substr(0, head.size() - 1);
    }
    return tests;
}

Outcome Judge(const std::string& filter, const std::string& output, unsigned long exitCode,
              bool timedOut, int seconds) {
    if (timedOut)
        return StoppedAtItsLimit(seconds);
    const auto lines = Lines(output);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWith(lines[i], "[  SKIPPED ]"))
            continue;
        // The message is what GoogleTest printed between "file:line: Skipped"
        // and this line.
        std::string message;
        for (std::size_t j = 0; j < i; ++j) {
            if (!EndsWith(lines[j], ": Skipped"))
                continue;
            for (std::size_t k = j + 1; k < i; ++k) {
                const std::string text = Trimmed(lines[k]);
                if (text.empty())
                    continue;
                if (!message.empty())
                    message += " ";
                message += text;
            }
            break;
        }
        return {Verdict::Skipped, message.empty() ? "no reason given" : message};
    }
    if (exitCode != 0) {
        std::ostringstream why;
        why << "exit code " << exitCode;
        if (exitCode >= 0xC0000000ul)
            why << " (0x" << std::hex << std::uppercase << exitCode << ")";
        return {Verdict::Failed, why.str()};
    }
    if (!HasTagFor(lines, "[       OK ]", filter))
        return {Verdict::Failed, "ended with 0 but the test did not report OK"};
    return {Verdict::Passed, {}};
}

Outcome JudgeExit(const std::string& output, unsigned long exitCode, bool timedOut, int seconds) {
    if (timedOut)
        return StoppedAtItsLimit(seconds);
    if (exitCode == 0)
        return {Verdict::Passed, {}};
    if (exitCode == 77) {
        std::string reason;
        for (const auto& line : Lines(output))
            if (!Trimmed(line).empty() && !StartsWith(line, "[  BRANCH  ]"))
                reason = Trimmed(line);
        return {Verdict::Skipped, reason.empty() ? "no reason given" : reason};
    }
    return {Verdict::Failed, "exit code " + std::to_string(exitCode)};
}

std::vector<std::pair<std::string, std::string>> ParseDllOverrides(const std::string& value) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const auto split = [](const std::string& text, char by) {
        std::vector<std::string> parts;
        std::size_t at = 0;
        for (;;) {
            const std::size_t end = text.find(by, at);
            parts.push_back(text.substr(at, end == std::string::npos ? end : end - at));
            if (end == std::string::npos)
                return parts;
            at = end + 1;
        }
    };
    for (const auto& entry : split(value, ';')) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        std::string mode;
        for (const auto& letter : split(entry.substr(equals + 1), ',')) {
            const std::string word = letter == "n" ? "native" : letter == "b" ? "builtin" : "";
            if (word.empty())
                continue;
            mode += (mode.empty() ? "" : ",") + word;
        }
        for (const auto& name : split(entry.substr(0, equals), ','))
            if (!Trimmed(name).empty())
                pairs.emplace_back(Trimmed(name), mode);
    }
    return pairs;
}

std::vector<std::string> BranchLines(const std::string& output) {
    std::vector<std::string> found;
    for (const auto& line : Lines(output))
        if (StartsWith(line, "[  BRANCH  ] "))
            found.push_back(line.substr(13));
    return found;
}

std::string WindowsLines(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    if (!out.empty() && out.back() != '\n')
        out += "\r\n";
    return out;
}

} // namespace qdrunner
