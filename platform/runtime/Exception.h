#pragma once
// Failures are raised, not returned. Every failure the program can show is an
// Exception (or derived from it); its Message() is the text the error box shows.

#include <exception>
#include <string>

class Exception : public std::exception {
  public:
    explicit Exception(std::string message);
    // A message in UTF-16, for one that holds text the code page cannot
    // spell (a name as typed); Message() is then its 8-bit form, in which
    // such characters read "?".
    explicit Exception(std::wstring message);
    const std::string& Message() const noexcept { return message_; }
    // The message in UTF-16: as given, or the 8-bit one converted.
    std::wstring WideMessage() const;
    // Where in the code the failure was raised (the code address of the
    // function that constructed it), for the start-up failure box.
    const void* Address() const noexcept { return address_; }
    const char* what() const noexcept override { return message_.c_str(); }
    // The kind of failure, as the start-up failure box names it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

  private:
    std::string message_;
    std::wstring wideMessage_; // empty unless given in UTF-16
    const void* address_ = nullptr;
};

#define QD_EXCEPTION_KIND(Kind, Base)                                                              \
    class Kind : public Base {                                                                     \
      public:                                                                                      \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Kind; }                          \
    }

// A resource (a window's stored layout) that the executable does not carry.
QD_EXCEPTION_KIND(EResNotFound, Exception);
// A stored layout that names an unknown class or property, or holds a bad value.
QD_EXCEPTION_KIND(ELayoutError, Exception);
// A system call that failed where the program cannot go on (a window not created).
QD_EXCEPTION_KIND(EOSError, Exception);
// Allocation failure: always the text "Out of memory".
class EOutOfMemory : public Exception {
  public:
    EOutOfMemory() : Exception("Out of memory") {}
    const char* ClassName() const noexcept override { return "EOutOfMemory"; }
};
