#pragma once
// Owned fonts and icons: a handle released when its owner goes. It cannot be
// copied; it can be moved, and the moved-from owner holds nothing. Usable in
// headers that do not see the system's own.

#include <utility>

struct HFONT__;
struct HICON__;

// A handle released by `Release` when its owner goes.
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

  private:
    Handle handle_ = nullptr;
};

namespace owned_detail {
void DeleteFont(HFONT__* font) noexcept;
void DestroyIcon(HICON__* icon) noexcept;
} // namespace owned_detail

using OwnedFont = OwnedHandle<HFONT__*, &owned_detail::DeleteFont>;
// An icon made for its owner alone (LoadImage without LR_SHARED).
using OwnedIcon = OwnedHandle<HICON__*, &owned_detail::DestroyIcon>;
