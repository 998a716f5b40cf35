#pragma once
// Internal to the platform layer: owners of device contexts and of what is
// selected into them (fonts and icons are owned by the types of
// FontsAndIcons.h). Each releases what it holds when it goes, the way it was obtained; none can
// be copied, each can be moved (the moved-from owner holds nothing).
//
//   ScreenDC dc;                             // GetDC(nullptr) ... ReleaseDC
//   Selection selected(dc.Get(), font.Get()); // SelectObject ... the old one back
//   SavedDC saved(dc.Get());                  // SaveDC ... RestoreDC

#include "ui/FontsAndIcons.h"

#include <windows.h>

#include <utility>

// The font the system's message boxes use (null if it cannot be made).
OwnedFont MessageFont();

// The screen's device context, for measuring text.
class ScreenDC {
  public:
    ScreenDC() noexcept : dc_(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (dc_)
            ReleaseDC(nullptr, dc_);
    }
    ScreenDC(ScreenDC&& other) noexcept : dc_(std::exchange(other.dc_, nullptr)) {}
    ScreenDC& operator=(ScreenDC&&) = delete;
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;

    HDC Get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

  private:
    HDC dc_;
};

// The device context of one WM_PAINT: BeginPaint ... EndPaint.
class PaintDC {
  public:
    explicit PaintDC(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
    ~PaintDC() {
        if (window_)
            EndPaint(window_, &paint_);
    }
    PaintDC(PaintDC&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), paint_(other.paint_),
          dc_(std::exchange(other.dc_, nullptr)) {}
    PaintDC& operator=(PaintDC&&) = delete;
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;

    HDC Get() const noexcept { return dc_; }

  private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// An object selected into a device context; when the selection goes, the
// object that was selected before is back in that same context.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object) noexcept
        : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {
        if (!old_)
            dc_ = nullptr; // nothing was selected, so nothing to restore
    }
    ~Selection() {
        if (dc_)
            SelectObject(dc_, old_);
    }
    Selection(Selection&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), old_(std::exchange(other.old_, nullptr)) {}
    Selection& operator=(Selection&&) = delete;
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

  private:
    HDC dc_;
    HGDIOBJ old_;
};

// The state of a device context (clipping, selections, colours), saved when
// the owner is made and restored when it goes.
class SavedDC {
  public:
    explicit SavedDC(HDC dc) noexcept : dc_(dc), saved_(dc ? SaveDC(dc) : 0) {
        if (!saved_)
            dc_ = nullptr; // nothing was saved, so nothing to restore
    }
    ~SavedDC() {
        if (dc_)
            RestoreDC(dc_, saved_);
    }
    SavedDC(SavedDC&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), saved_(std::exchange(other.saved_, 0)) {}
    SavedDC& operator=(SavedDC&&) = delete;
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

  private:
    HDC dc_;
    int saved_;
};
