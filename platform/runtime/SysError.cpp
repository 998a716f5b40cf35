#include "runtime/SysError.h"

#include "runtime/Exception.h"
#include "runtime/Format.h"

#include <windows.h>

#include <memory>

namespace {

struct LocalFreeDeleter {
    void operator()(char* p) const noexcept { LocalFree(p); }
};

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '.';
}

} // namespace

std::string SysErrorMessage(unsigned long code) {
    char* raw = nullptr;
    // IGNORE_INSERTS: some texts hold "%1" and we have no arguments to give.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&raw), 0, nullptr);
    std::unique_ptr<char, LocalFreeDeleter> owned(raw);
    if (length == 0 || raw == nullptr)
        return {};
    std::string text(raw, length);
    while (!text.empty() && IsTrimmed(text.back()))
        text.pop_back();
    return text;
}

[[noreturn]] void RaiseLastOSError(const std::string& what) {
    const DWORD code = GetLastError();
    throw EOSError(
        Format("%s failed (%s): %s", {what, std::to_string(code), SysErrorMessage(code)}));
}
