#pragma once
// Paths are 8-bit strings in the system's code page, Windows style. These
// helpers split and resolve them; none of them validates a path or makes it
// exist.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The folder part: everything up to and including the last backslash or
// colon; empty when there is neither.
std::string ExtractFilePath(std::string_view path);

// The file-name part: everything after the last backslash or colon; the whole
// text when there is neither.
std::string ExtractFileName(std::string_view path);

// The path made absolute against the process's current folder (repeated
// separators and "." / ".." folded by the system). Returns the text unchanged
// when the system cannot resolve it.
std::string ExpandFileName(const std::string& path);

// The full path of the running executable, however long. The buffer starts at
// `firstBufferSize` characters and grows until the path fits (only tests
// choose another start).
std::string ExecutablePath(std::size_t firstBufferSize = 260);

// The same path as the system keeps it, in UTF-16: every character of every
// folder's name, also those the code page cannot spell, which the 8-bit form
// above gives as "?" (so that it names no file at all, and never another).
std::wstring ExecutableWidePath(std::size_t firstBufferSize = 260);

// ExtractFilePath for a UTF-16 path.
std::wstring ExtractFilePath(std::wstring_view path);

// An 8-bit path in UTF-16, and back, in the code page the system's 8-bit
// file functions use. A character the code page cannot spell exactly becomes
// its default character ("?"), never a look-alike: a look-alike could name
// another file or folder (a yen sign read as a backslash, a fullwidth solidus
// as a folder separator), where "?" names none.
std::wstring WidePath(std::string_view path);
std::string NarrowPath(std::wstring_view path);

// The 8-bit form of a UTF-16 path when the code page spells every character
// of it exactly; nothing otherwise. What a path must pass before it is used
// as a path in its 8-bit form.
std::optional<std::string> ExactNarrowPath(std::wstring_view path);

// Text (not a path) in the program's 8-bit code page and in UTF-16, the
// same way: no look-alikes.
std::string NarrowText(std::wstring_view text);
std::wstring WideText(std::string_view text);
// NarrowText in any code page (so that this can be checked on any system);
// `exact`, when given, says whether every character was spelled exactly.
std::string NarrowText(std::wstring_view text, unsigned codePage, bool* exact = nullptr);

// ExpandFileName for a UTF-16 path, the result in its 8-bit form (the path
// unchanged, in that form, when the system cannot resolve it).
std::string ExpandFileName(const std::wstring& path);
// The same, the result in UTF-16: every character as given.
std::wstring ExpandWideFileName(const std::wstring& path);

// Index of the last backslash or colon in `path`, or npos. In a multibyte
// code page a trail byte that happens to equal '\' is not a separator; the
// code page is a parameter so that this can be checked on any system.
std::size_t LastPathDelimiter(std::string_view path, unsigned codePage);
