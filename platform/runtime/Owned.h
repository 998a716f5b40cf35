#pragma once
// Owned handles: a system handle released when its owner goes. It cannot be
// copied; it can be moved, and the moved-from owner holds nothing. Usable in
// headers that do not see the system's own.

#include <cstdint>
#include <utility>

// A handle released by `Release` when its owner goes; null holds nothing.
template <class Handle, void (*Release)(Handle) noexcept> class OwnedHandle {
  public:
    OwnedHandle() noexcept = default;
    explicit OwnedHandle(Handle handle) noexcept : handle_(handle) {}
    ~OwnedHandle() { Reset(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

    Handle Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != nullptr; }
    // Releases what is held and takes `handle` instead.
    void Reset(Handle handle = nullptr) noexcept {
        if (handle_ && handle_ != handle)
            Release(handle_);
        handle_ = handle;
    }
    // Gives the handle up without releasing it: the caller releases it (and
    // may then see whether that failed).
    Handle Take() noexcept { return std::exchange(handle_, nullptr); }

  private:
    Handle handle_ = nullptr;
};

namespace owned_detail {
void CloseKernelHandle(void* handle) noexcept;
} // namespace owned_detail

// A kernel object's handle (a file, a process, a thread, a job), closed when
// its owner goes.
class OwnedKernelHandle : public OwnedHandle<void*, &owned_detail::CloseKernelHandle> {
  public:
    OwnedKernelHandle() noexcept = default;
    // Takes what a system call gave: INVALID_HANDLE_VALUE, the failure of the
    // file calls, holds nothing, as null does.
    explicit OwnedKernelHandle(void* handle) noexcept : OwnedHandle(Folded(handle)) {}
    // Releases what is held and takes `handle`, folded as the constructor
    // folds it.
    void Reset(void* handle = nullptr) noexcept { OwnedHandle::Reset(Folded(handle)); }

  private:
    static void* Folded(void* handle) noexcept {
        return handle == InvalidValue() ? nullptr : handle;
    }
    static void* InvalidValue() noexcept { return reinterpret_cast<void*>(~std::uintptr_t{0}); }
};
