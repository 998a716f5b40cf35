#pragma once
// What a piece of code raised, caught so that a test can check it.

#include <functional>
#include <string>

namespace qdtest {

// The failure's class and message, and for an EInOutError its code; `any`
// is false when nothing was raised.
struct Raised {
    bool any = false;
    std::string className;
    std::string message;
    int ioCode = 0;
    // The message with every character of it (Exception::WideMessage).
    std::wstring wideMessage{};
    std::string Describe() const { return any ? className + ": " + message : "nothing raised"; }
};

// Runs `action` and catches what it raises: the platform's exceptions, and
// standard ones as class "std::exception".
Raised RaisedBy(const std::function<void()>& action);

} // namespace qdtest
