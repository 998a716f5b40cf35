#include "hostile/HostileSupport.h"

#include "runtime/Paths.h"
#include "support/Host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <cstdlib>

namespace qdtest {

namespace {

// The current folder when the program started, before any test moved it.
const std::string startFolder = [] {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}();

std::string WithoutTrailingBackslash(std::string path) {
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return path;
}

std::string SystemTempFolder() {
    char base[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof base, base);
    return length > 0 && length <= MAX_PATH ? WithoutTrailingBackslash(std::string(base, length))
                                            : std::string();
}

std::string SystemDriveRoot() {
    char windows[MAX_PATH + 1];
    const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
    return length >= 3 ? std::string(windows, 3) : std::string("C:\\");
}

std::wstring Upper(std::wstring text) {
    if (!text.empty())
        CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::uint64_t FileTimeValue(const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Every entry below `folder` (wide, full, without "\\?\"); into `into`.
void Walk(const std::wstring& folder, bool wholeTree, Snapshot& into) {
    std::wstring pattern = folder;
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    const std::wstring prefix = pattern;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(LongForm(Narrow(prefix + L"*")).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring full = prefix + name;
        Entry e;
        e.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (!e.folder) {
            e.size = (static_cast<std::int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            e.written = FileTimeValue(data.ftLastWriteTime);
        }
        into[Upper(full)] = e;
        if (e.folder && wholeTree)
            Walk(full, true, into);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// UTF-16 to the code page's bytes.
std::string Encoded(const std::wstring& text, UINT codePage) {
    const int length = WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0)
        WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            length, nullptr, nullptr);
    return out;
}

// Folders of this run that the report names by role: the case's tree, the
// staged program's folder, the system's temporary folder, the start folder.
std::vector<std::pair<std::string, std::string>>& Labels() {
    static std::vector<std::pair<std::string, std::string>> labels;
    return labels;
}

std::string Relabel(std::string text) {
    std::vector<std::pair<std::string, std::string>> all = Labels();
    all.emplace_back(WithoutTrailingBackslash(StagedFolder()), "<program>");
    all.emplace_back(SystemTempFolder(), "<temp>");
    if (!startFolder.empty())
        all.emplace_back(startFolder, "<start>");
    // The longest first, so that a folder inside another keeps its own name.
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    for (const auto& [folder, label] : all) {
        if (folder.empty())
            continue;
        // As given, upper-cased (snapshot entries) and with forward slashes.
        for (const std::string& spelt : {folder, UpperCase(folder), Replaced(folder, '\\', '/')}) {
            for (std::size_t at = 0; (at = text.find(spelt, at)) != std::string::npos;) {
                text.replace(at, spelt.size(), label);
                at += label.size();
            }
        }
    }
    return text;
}

} // namespace

// ------------------------------------------------------------ the places

std::wstring Wide(const std::string& text) {
    const int length =
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(),
                            length);
    return out;
}

std::string Narrow(const std::wstring& text) {
    return Encoded(text, CP_ACP);
}

std::wstring LongForm(const std::string& fullPath) {
    const std::wstring wide = Wide(fullPath);
    if (wide.rfind(L"\\\\?\\", 0) == 0)
        return wide;
    if (wide.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + wide.substr(2);
    return L"\\\\?\\" + wide;
}

void WriteLong(const std::string& fullPath, const std::vector<char>& bytes) {
    const HANDLE h =
        CreateFileW(LongForm(fullPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + fullPath + " (" +
                                 std::to_string(GetLastError()) + ")");
    DWORD written = 0;
    const bool ok = bytes.empty() || (WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()),
                                                &written, nullptr) &&
                                      written == bytes.size());
    CloseHandle(h);
    if (!ok)
        throw std::runtime_error("short write to " + fullPath);
}

std::optional<std::vector<char>> ReadLong(const std::string& fullPath) {
    const HANDLE h = CreateFileW(LongForm(fullPath).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<char> bytes;
    char block[65536];
    DWORD got = 0;
    while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0)
        bytes.insert(bytes.end(), block, block + got);
    CloseHandle(h);
    return bytes;
}

bool CreateFolders(const std::string& fullPath) {
    const std::wstring wide = LongForm(fullPath);
    // Every level after "\\?\C:\".
    for (std::size_t at = wide.find(L'\\', 7); at != std::wstring::npos;
         at = wide.find(L'\\', at + 1))
        CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(wide.c_str(), nullptr);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::string& fullPath) {
    const std::wstring root = LongForm(fullPath);
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring full = root + L"\\" + name;
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(Narrow(full));
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    SetFileAttributesW(root.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(root.c_str());
}

std::string FolderOf(const std::string& path) {
    return path.substr(0, path.find_last_of('\\'));
}

std::string Replaced(std::string text, char from, char to) {
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

std::string UpperCase(std::string text) {
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

CaseTree::CaseTree(std::string source, std::string sourceAsUsed) {
    static std::atomic<unsigned> counter{0};
    const std::string base = SystemTempFolder();
    for (int attempt = 0; attempt < 1000 && places_.tree.empty(); ++attempt) {
        const std::string candidate = base + "\\qdh-" + std::to_string(GetCurrentProcessId()) +
                                      "-" + std::to_string(counter++);
        if (CreateDirectoryA(candidate.c_str(), nullptr))
            places_.tree = candidate;
    }
    if (places_.tree.empty())
        throw std::runtime_error("cannot create a temporary folder");
    places_.override = places_.tree + "\\Override";
    places_.cwd = places_.tree + "\\cwd";
    CreateDirectoryA(places_.override.c_str(), nullptr);
    CreateDirectoryA(places_.cwd.c_str(), nullptr);
    places_.source = source.empty() ? places_.tree + "\\data\\origin.bin" : std::move(source);
    places_.sourceAsUsed = sourceAsUsed.empty() ? places_.source : std::move(sourceAsUsed);
    CreateDirectoryA(FolderOf(places_.source).c_str(), nullptr);
    Labels().emplace_back(places_.tree, "<tree>");

    char buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    previousCwd_.assign(buffer, length < sizeof buffer ? length : 0);
    if (!SetCurrentDirectoryA(places_.cwd.c_str()))
        throw std::runtime_error("cannot enter " + places_.cwd);
}

CaseTree::~CaseTree() {
    auto& labels = Labels();
    labels.erase(std::remove(labels.begin(), labels.end(),
                             std::pair<std::string, std::string>(places_.tree, "<tree>")),
                 labels.end());
    if (!previousCwd_.empty())
        SetCurrentDirectoryA(previousCwd_.c_str());
    RemoveTree(places_.tree);
}

// ------------------------------------------------------------- snapshots

std::vector<Watched> PlacesToWatch(const std::string& tempTree) {
    std::vector<Watched> places{{tempTree, true},
                                {WithoutTrailingBackslash(StagedFolder()), true},
                                {SystemTempFolder(), false},
                                {SystemDriveRoot(), false}};
    if (!startFolder.empty())
        places.push_back({startFolder, false});
    return places;
}

std::wstring SnapshotKey(const std::string& path) {
    return Upper(Wide(path));
}

Snapshot TakeSnapshot(const std::vector<Watched>& places) {
    Snapshot snapshot;
    for (const Watched& w : places)
        Walk(Wide(w.folder), w.wholeTree, snapshot);
    return snapshot;
}

Changes Compare(const Snapshot& before, const Snapshot& after) {
    Changes changes;
    for (const auto& [path, entry] : after) {
        const auto it = before.find(path);
        if (it == before.end())
            changes.added.push_back(path);
        else if (!entry.folder &&
                 (entry.size != it->second.size || entry.written != it->second.written))
            changes.changed.push_back(path);
    }
    for (const auto& [path, entry] : before)
        if (!after.count(path))
            changes.removed.push_back(path);
    return changes;
}

std::string Changes::Describe() const {
    std::string text;
    for (const auto& [label, list] : {std::pair{"added", &added}, std::pair{"removed", &removed},
                                      std::pair{"changed", &changed}})
        for (const std::wstring& p : *list)
            text += std::string(label) + ": " + Shorten(Narrow(p), 200) + "\n";
    return text.empty() ? "no change" : text;
}

std::uint64_t IdentityOf(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    HANDLE wide = INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE)
        wide = CreateFileW(LongForm(path).c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const HANDLE used = h != INVALID_HANDLE_VALUE ? h : wide;
    if (used == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    std::uint64_t id = 0;
    if (GetFileInformationByHandle(used, &info))
        id = (static_cast<std::uint64_t>(info.dwVolumeSerialNumber) << 48) ^
             (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) ^ info.nFileIndexLow;
    CloseHandle(used);
    return id;
}

// --------------------------------------------------- the system's own answer

DWORD SystemCreateCode(const std::string& path, const std::string& holdSource) {
    const HANDLE held = CreateFileA(holdSource.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD code = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        if (!existed)
            DeleteFileA(path.c_str());
    }
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return code;
}

bool OpensAWritableDeviceOtherThanNull(const std::string& path) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type == FILE_TYPE_CHAR && _stricmp(ExpandFileName(path).c_str(), "\\\\.\\NUL") != 0;
}

bool NamesADevice(const std::string& path) {
    return ExpandFileName(path).rfind("\\\\.\\", 0) == 0;
}

std::string RealDeviceRemedy() {
    if (UnderWine())
        return "run the tests as a user who may not open the host's port (not root; "
               "scripts/test.sh runs them as an unprivileged user)";
    return "nothing to provide here: the case runs on a machine without that port";
}

// ------------------------------------------------------- the copy component

std::string Executed::Describe() const {
    return "ErrorCode " + std::to_string(errorCode) +
           (raised.any ? ", raised " + raised.Describe() : ", nothing raised");
}

// ---------------------------------------------------------------- reporting

void Note(const std::string& key, const std::string& value) {
    // gtest writes keys into its JSON output as they are: keep them plain.
    std::string plain = key;
    for (char& c : plain)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr(" ,.:_-()", c)))
            c = '_';
    ::testing::Test::RecordProperty(plain, Encoded(Wide(Relabel(value)), CP_UTF8));
}

std::string Account(const std::string& path, const std::vector<char>& source) {
    const DWORD attributes = GetFileAttributesW(LongForm(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "absent";
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return "a folder";
    const auto bytes = ReadLong(path);
    if (!bytes)
        return "a file that cannot be read";
    if (*bytes == source)
        return std::to_string(bytes->size()) + " bytes, the source's";
    return std::to_string(bytes->size()) + " bytes, not the source's";
}

std::string TextDiff(const std::string& actual, const std::string& expected) {
    if (actual == expected)
        return {};
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const std::size_t from = at > 40 ? at - 40 : 0;
    return "texts of " + std::to_string(actual.size()) + " and " + std::to_string(expected.size()) +
           " characters differ from character " + std::to_string(at) + ":\n  actual   ..." +
           Shorten(actual.substr(from), 160) + "\n  expected ..." +
           Shorten(expected.substr(from), 160);
}

std::string MiddleLeftOut(const std::string& shown, const std::string& full) {
    std::string flat = shown;
    flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
    const std::size_t cut = flat.find("...");
    if (cut == std::string::npos || flat.find("...", cut + 3) != std::string::npos)
        return "not one stretch left out: " + Shorten(flat, 160);
    const std::string end = flat.substr(cut + 3);
    if (cut == 0 || end.empty() || cut + end.size() >= full.size())
        return "no start, no end or nothing left out: " + Shorten(flat, 160);
    if (const std::string d = TextDiff(flat.substr(0, cut), full.substr(0, cut)); !d.empty())
        return "the start: " + d;
    if (const std::string d = TextDiff(end, full.substr(full.size() - end.size())); !d.empty())
        return "the end: " + d;
    return {};
}

std::size_t WindowTextHeld(const std::string& text) {
    const HWND w = CreateWindowExA(0, "STATIC", text.c_str(), WS_POPUP, 0, 0, 10, 10, nullptr,
                                   nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!w)
        return 0;
    const int length = GetWindowTextLengthA(w);
    DestroyWindow(w);
    return static_cast<std::size_t>(std::max(length, 0));
}

std::string LeftOnDisk(const Changes& changes, const std::string& at,
                       const std::vector<char>& source) {
    if (changes.None())
        return "nothing changed anywhere";
    const std::size_t count =
        changes.added.size() + changes.removed.size() + changes.changed.size();
    if (count == 1 && changes.removed.empty())
        return Account(at, source) + " at " + Shorten(at) +
               (changes.added.empty() ? " (replaced)" : " (new)");
    return changes.Describe();
}

std::string Shorten(const std::string& text, std::size_t most) {
    if (text.size() <= most)
        return text;
    return text.substr(0, most / 2) + "...(" + std::to_string(text.size()) + " characters)..." +
           text.substr(text.size() - most / 2);
}

// --------------------------------------------------------- the small drive

std::string FullDrive() {
    const char* value = std::getenv("QD_FULL_DRIVE");
    return value ? std::string(value) : std::string();
}

bool FullDriveRequired() {
    const char* value = std::getenv("QD_REQUIRE_FULL_DRIVE");
    return value && std::string(value) == "1";
}

// What the cases do with the drive: they write at its root until it is full
// (files a little larger than its free room, and a filler), watch its whole
// tree for changes meanwhile, and delete what they wrote.
std::string FullDriveRemedy() {
    return "no small drive to fill (QD_FULL_DRIVE unset); name one with run-tests.cmd "
           "/full-drive E: (QD_FULL_DRIVE=E:): a drive of this machine with more than 0 and less "
           "than 16 MiB free, writable by this user and written by nothing else meanwhile, such "
           "as a small virtual disk; the cases fill it to the last byte at its root and delete "
           "what they wrote";
}

} // namespace qdtest
