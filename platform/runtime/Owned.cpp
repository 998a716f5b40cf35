#include "runtime/Owned.h"

#include <windows.h>

void owned_detail::CloseKernelHandle(void* handle) noexcept {
    CloseHandle(handle);
}
