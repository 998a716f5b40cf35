#include "hostile/HostilePaths.h"
#include "support/Host.h"

#include "runtime/Paths.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace qdtest {

namespace {

// A path of exactly `total` characters below `base`: folders of 100
// characters, then a file name ending in ".uti"; every part stays well below
// the 255 characters a name may have.
std::string PathOfLength(const std::string& base, std::size_t total) {
    std::string path = base;
    char letter = 'a';
    while (total > path.size() + 1 + 100 + 1 + 40) {
        path += "\\" + std::string(100, letter);
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    const std::size_t nameLength = total - path.size() - 1;
    // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in
    // "\\" + std::string(...) here.
    path += '\\';
    path.append(nameLength - 4, 'n');
    path += ".uti";
    return path;
}

// Characters of the system's code page beyond ASCII that name files: single
// bytes that convert to one character and back unchanged.
std::string CodePageCharacters() {
    std::string picked;
    for (int byte : {0xE9, 0xDF, 0xFC, 0xC5, 0xF8, 0xE7, 0xFF, 0xD1}) {
        const char c = static_cast<char>(byte);
        if (IsDBCSLeadByte(static_cast<BYTE>(c)))
            continue;
        wchar_t w = 0;
        if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, &c, 1, &w, 1) != 1 || w < 0x80)
            continue;
        char back = 0;
        BOOL lossy = FALSE;
        if (WideCharToMultiByte(CP_ACP, 0, &w, 1, &back, 1, nullptr, &lossy) != 1 || lossy ||
            back != c)
            continue;
        picked += c;
    }
    return picked;
}

// The path from `from` (a folder) to `to`, made of "..\" steps and the rest;
// both full paths on one drive.
std::string RelativePath(const std::string& from, const std::string& to) {
    auto split = [](const std::string& path) {
        std::vector<std::string> parts;
        std::string part;
        for (char c : path) {
            if (c == '\\') {
                if (!part.empty())
                    parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        if (!part.empty())
            parts.push_back(part);
        return parts;
    };
    const auto a = split(from), b = split(to);
    std::size_t common = 0;
    while (common < a.size() && common < b.size() &&
           _stricmp(a[common].c_str(), b[common].c_str()) == 0)
        ++common;
    std::string path;
    for (std::size_t i = common; i < a.size(); ++i)
        path += "..\\";
    for (std::size_t i = common; i < b.size(); ++i)
        path += b[i] + (i + 1 < b.size() ? "\\" : "");
    return path;
}

std::string ShortName(const std::string& path) {
    char buffer[MAX_PATH * 2];
    const DWORD length = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : path;
}

} // namespace

std::string ExpectName(Expect e) {
    switch (e) {
    case Expect::Copy:
        return "copy";
    case Expect::Refused:
        return "refused";
    case Expect::Device:
        return "device";
    case Expect::SystemDecides:
        return "file system decides";
    case Expect::SameFile:
        return "the source itself";
    }
    return "?";
}

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.id;
}

const std::vector<PathCase>& HostilePaths() {
    using P = const Places&;
    auto none = [](P) { return std::string(); };
    auto target = [](P p) { return p.override + "\\a_antipoison.uti"; };
    static const std::vector<PathCase> cases = [&] {
        std::vector<PathCase> c = {
            {"empty", "empty", Expect::Refused, [](P) { return std::string(); }, none, nullptr},
            {"blanks", "blanks only", Expect::Refused, [](P) { return std::string("   "); }, none,
             nullptr},
            {"folder_alone", "the override folder alone", Expect::Refused,
             [](P p) { return p.override; }, none, nullptr},
            {"folder_alone_backslash", "the override folder with a trailing backslash",
             Expect::Refused, [](P p) { return p.override + "\\"; }, none, nullptr},
            {"trailing_dot", "a trailing dot", Expect::Copy, [=](P p) { return target(p) + "."; },
             target, nullptr},
            {"trailing_blank", "a trailing blank", Expect::Copy,
             [=](P p) { return target(p) + " "; }, target, nullptr},
        };
        for (const char* device : {"CON", "NUL", "COM1", "LPT1"}) {
            const std::string name = device;
            c.push_back({"device_" + name, "the device name " + name + " in a folder",
                         Expect::Device, [=](P p) { return p.override + "\\" + name; }, none,
                         nullptr});
            c.push_back({"device_" + name + "_ext",
                         "the device name " + name + " with an extension", Expect::Device,
                         [=](P p) { return p.override + "\\" + name + ".uti"; }, none, nullptr});
        }
        const std::pair<char, const char*> forbidden[] = {{'<', "less"},     {'>', "greater"},
                                                          {'"', "quote"},    {'|', "bar"},
                                                          {'?', "question"}, {'*', "star"}};
        for (const auto& [ch, word] : forbidden) {
            const char sign = ch;
            c.push_back({std::string("char_") + word,
                         std::string("the character ") + sign + " in the name", Expect::Refused,
                         [=](P p) { return p.override + "\\a" + sign + "b.uti"; }, none, nullptr});
        }
        // On NTFS "a:b" is stream b of file a; other file systems refuse the
        // name or keep it as it is.
        c.push_back({"char_colon", "the character : in the name", Expect::SystemDecides,
                     [](P p) { return p.override + "\\a:b.uti"; }, none, nullptr});
        c.push_back({"named_stream", "a named stream (file:stream)", Expect::SystemDecides,
                     [=](P p) { return target(p) + ":stream"; }, none, nullptr});
        c.push_back({"unc_no_server", "a UNC path to a server that does not exist", Expect::Refused,
                     [](P) { return std::string("\\\\qd-no-such-server\\share\\Override\\a.uti"); },
                     none, nullptr});
        c.push_back({"prefix_long", "the \\\\?\\ prefix", Expect::Copy,
                     [=](P p) { return "\\\\?\\" + target(p); }, target, nullptr});
        c.push_back({"prefix_device", "the \\\\.\\ prefix", Expect::Copy,
                     [=](P p) { return "\\\\.\\" + target(p); }, target, nullptr});
        // 259 characters fit the system's classic limit (260 with the
        // terminating zero); beyond it the system decides; 33,000 is beyond
        // any path the system takes.
        for (std::size_t length : {259u, 260u, 300u}) {
            auto path = [=](P p) { return PathOfLength(p.override, length); };
            c.push_back({"length_" + std::to_string(length),
                         "a path of " + std::to_string(length) + " characters",
                         length <= 259 ? Expect::Copy : Expect::SystemDecides, path, path,
                         [=](P p) { CreateFolders(FolderOf(path(p))); }});
        }
        c.push_back({"length_33000", "a path of 33,000 characters", Expect::Refused,
                     [](P p) { return PathOfLength(p.override, 33000); }, none, nullptr});
        c.push_back({"relative", "a relative path (a name in the current folder)", Expect::Copy,
                     [](P) { return std::string("a_antipoison.uti"); },
                     [](P p) { return p.cwd + "\\a_antipoison.uti"; }, nullptr});
        c.push_back({"relative_up", "a relative path up and down again", Expect::Copy,
                     [](P) { return std::string("..\\Override\\a_antipoison.uti"); }, target,
                     nullptr});
        c.push_back({"drive_relative", "a drive and a name without a backslash", Expect::Copy,
                     [](P p) { return p.cwd.substr(0, 2) + "a_antipoison.uti"; },
                     [](P p) { return p.cwd + "\\a_antipoison.uti"; }, nullptr});
        c.push_back({"forward_slashes", "forward slashes", Expect::Copy,
                     [=](P p) { return Replaced(target(p), '\\', '/'); }, target, nullptr});
        c.push_back({"mixed_slashes", "mixed and doubled slashes", Expect::Copy,
                     [](P p) { return p.tree + "/\\Override\\\\a_antipoison.uti"; }, target,
                     nullptr});
        c.push_back({"percent_signs", "percent and other format signs in the name", Expect::Copy,
                     [](P p) { return p.override + "\\100% %s %d %% %1 {0} $(x).uti"; },
                     [](P p) { return p.override + "\\100% %s %d %% %1 {0} $(x).uti"; }, nullptr});
        c.push_back({"percent_missing_folder", "format signs in a folder that does not exist",
                     Expect::Refused, [](P p) { return p.tree + "\\%s%d%n\\a_antipoison.uti"; },
                     none, nullptr});
        c.push_back({"code_page", "characters of the code page beyond ASCII", Expect::Copy,
                     [](P p) { return p.override + "\\" + CodePageCharacters() + ".uti"; },
                     [](P p) { return p.override + "\\" + CodePageCharacters() + ".uti"; },
                     nullptr});
        // The source itself and other spellings of it.
        struct Spelling {
            const char* id;
            const char* what;
            std::function<std::string(P)> spell;
        };
        const Spelling spellings[] = {
            {"as_used", "as the copy reads it", [](P p) { return p.sourceAsUsed; }},
            {"plain", "plainly", [](P p) { return p.source; }},
            {"upper_case", "in capitals", [](P p) { return UpperCase(p.source); }},
            {"forward_slashes", "with forward slashes",
             [](P p) { return Replaced(p.source, '\\', '/'); }},
            {"trailing_dot", "with a trailing dot", [](P p) { return p.source + "."; }},
            {"prefix_long", "with the \\\\?\\ prefix", [](P p) { return "\\\\?\\" + p.source; }},
            {"detour", "through its folder's parent",
             [](P p) {
                 const std::string folder = FolderOf(p.source);
                 const std::string last = folder.substr(folder.find_last_of('\\') + 1);
                 return folder + "\\..\\" + last + "\\" + ExtractFileName(p.source);
             }},
            {"short_name", "by its short name", [](P p) { return ShortName(p.source); }},
            {"relative", "relative to the current folder",
             [](P p) { return RelativePath(p.cwd, p.source); }},
        };
        for (const Spelling& s : spellings)
            c.push_back({std::string("source_") + s.id, std::string("the source, ") + s.what,
                         Expect::SameFile, s.spell, [](P p) { return p.source; }, nullptr});
        return c;
    }();
    return cases;
}

void NoteCase(const PathCase& c) {
    const auto& all = HostilePaths();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const PathCase& other) { return other.id == c.id; });
    Note("order", std::to_string(it - all.begin()));
    Note("what", c.what);
}

PreparedCase::PreparedCase(const PathCase& c, std::string source, std::string sourceAsUsed,
                           const std::vector<char>* sourceBytes)
    : tree(std::move(source), std::move(sourceAsUsed)), p(tree.places()) {
    if (c.prepare)
        c.prepare(p);
    if (sourceBytes)
        WriteLong(p.source, *sourceBytes);
    typed = c.typed(p);
    lands = c.lands ? c.lands(p) : std::string();
    NoteCase(c);
    Note("typed", Shorten(typed));
}

Expect ForThisSystem(Expect expect, const std::string& typed) {
    if (expect != Expect::Device)
        return expect;
    if (NamesADevice(typed)) {
        NoteBranch("a device name: taken by the device, or refused");
        return expect;
    }
    NoteBranch("a reserved name spelt as a file (" + ExpandFileName(typed) +
               "): a copy there, or refused");
    return Expect::SystemDecides;
}

} // namespace qdtest
