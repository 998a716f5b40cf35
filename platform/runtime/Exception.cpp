#include "runtime/Exception.h"

#include "runtime/Paths.h"

#if defined(_MSC_VER)
#include <intrin.h>
#pragma intrinsic(_ReturnAddress)
#define QD_RETURN_ADDRESS() _ReturnAddress()
#else
#define QD_RETURN_ADDRESS() __builtin_return_address(0)
#endif

// Out of line, so that the return address is in the code that raised it.
Exception::Exception(std::string message)
    : message_(std::move(message)), address_(QD_RETURN_ADDRESS()) {}

Exception::Exception(std::wstring message)
    : message_(NarrowText(message)), wideMessage_(std::move(message)),
      address_(QD_RETURN_ADDRESS()) {}

std::wstring Exception::WideMessage() const {
    return wideMessage_.empty() ? WideText(message_) : wideMessage_;
}
