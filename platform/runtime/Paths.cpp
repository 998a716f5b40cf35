#include "runtime/Paths.h"

#include "runtime/SysError.h"
#include "runtime/Exception.h"
#include "runtime/Format.h"

#include <windows.h>

#include <optional>

std::size_t LastPathDelimiter(std::string_view path, unsigned codePage) {
    std::size_t last = std::string_view::npos;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\' || c == ':') {
            last = i;
        } else if (c >= 0x80 && IsDBCSLeadByteEx(codePage, c)) {
            ++i; // skip the trail byte, whatever its value
        }
    }
    return last;
}

std::string ExtractFilePath(std::string_view path) {
    const std::size_t at = LastPathDelimiter(path, CP_ACP);
    if (at == std::string_view::npos)
        return {};
    return std::string(path.substr(0, at + 1));
}

std::wstring ExtractFilePath(std::wstring_view path) {
    // UTF-16 has no trail unit that equals '\\' or ':'.
    const std::size_t at = path.find_last_of(L"\\:");
    if (at == std::wstring_view::npos)
        return {};
    return std::wstring(path.substr(0, at + 1));
}

std::string ExtractFileName(std::string_view path) {
    const std::size_t at = LastPathDelimiter(path, CP_ACP);
    if (at == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(at + 1));
}

namespace {

// The code page the system's 8-bit file functions use.
UINT FileApiCodePage() {
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

std::wstring Widen(std::string_view text, UINT codePage) {
    const int length =
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            length);
    return wide;
}

// Never by a look-alike: a character the code page lacks becomes its
// default character (a "?" in the code pages Windows ships), which no file
// name may hold. `exact` is false when any did.
std::string Narrow(std::wstring_view text, UINT codePage, bool* exact) {
    // The code pages that take no flags (UTF-8, UTF-7, the ISO-2022 and a
    // few others) map nothing to a look-alike; the call fails there with the
    // flag or the default-character pointer.
    const bool plain = codePage == CP_UTF8 || codePage == CP_UTF7;
    const DWORD flags = plain ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const used = plain ? nullptr : &usedDefault;
    const int length = WideCharToMultiByte(
        codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, used);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()),
                            narrow.data(), length, nullptr, used);
    bool same = usedDefault == FALSE && (length > 0 || text.empty());
    // A lone surrogate or another unit that comes back as something else.
    if (same && plain)
        same = Widen(narrow, codePage) == text;
    if (exact)
        *exact = same;
    return narrow;
}

// The full path of a UTF-16 path, or nothing when the system cannot resolve it.
std::optional<std::wstring> FullPathName(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD needed = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()),
                                              buffer.data(), nullptr);
        if (needed == 0)
            return std::nullopt;
        if (needed < buffer.size()) { // fitted: `needed` is the length without the null
            buffer.resize(needed);
            return buffer;
        }
        buffer.resize(needed); // too small: `needed` counts the terminating null
    }
}

} // namespace

std::wstring WidePath(std::string_view path) {
    return Widen(path, FileApiCodePage());
}

std::string NarrowPath(std::wstring_view path) {
    return Narrow(path, FileApiCodePage(), nullptr);
}

std::optional<std::string> ExactNarrowPath(std::wstring_view path) {
    bool exact = false;
    std::string narrow = Narrow(path, FileApiCodePage(), &exact);
    if (!exact)
        return std::nullopt;
    return narrow;
}

std::string NarrowText(std::wstring_view text) {
    return Narrow(text, CP_ACP, nullptr);
}

std::string NarrowText(std::wstring_view text, unsigned codePage, bool* exact) {
    return Narrow(text, codePage, exact);
}

std::wstring WideText(std::string_view text) {
    return Widen(text, CP_ACP);
}

// Through the wide function, as the 8-bit one refuses paths longer than
// MAX_PATH; the conversions are the ones the 8-bit function would make.
std::string ExpandFileName(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return path;
    const std::wstring wide = WidePath(path);
    if (wide.empty())
        return path;
    const std::optional<std::wstring> full = FullPathName(wide);
    return full ? NarrowPath(*full) : path;
}

std::string ExpandFileName(const std::wstring& path) {
    return NarrowPath(ExpandWideFileName(path));
}

std::wstring ExpandWideFileName(const std::wstring& path) {
    if (path.empty() || path.find(L'\0') != std::wstring::npos)
        return path;
    const std::optional<std::wstring> full = FullPathName(path);
    return full ? *full : path;
}

namespace {

// The executable's path as the system keeps it.
std::wstring ModulePath(std::size_t firstBufferSize) {
    std::wstring buffer(firstBufferSize == 0 ? 1 : firstBufferSize, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            const DWORD code = GetLastError();
            throw EOSError(
                Format("Cannot read the executable's path. %s", {SysErrorMessage(code)}));
        }
        // A result that fills the whole buffer may have been cut: try a larger one.
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

// Converted here, not by the system's 8-bit function, which gives
// look-alikes for what the code page cannot spell.
std::string ExecutablePath(std::size_t firstBufferSize) {
    return NarrowPath(ModulePath(firstBufferSize));
}

std::wstring ExecutableWidePath(std::size_t firstBufferSize) {
    return ModulePath(firstBufferSize);
}
