// A top-level window of the host program: class registration, DPI-aware
// placement, child content and the quit-on-close rule.
#pragma once

#include <windows.h>

#include <string>

namespace oklavo::win {

// Scales a logical length by the DPI of a monitor (96 is 100 %), truncating
// toward zero as the window placement does.
int ScaleForDpi(int logical, unsigned dpi);

class Win32Window {
 public:
  Win32Window();
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the (hidden) window; true when it exists and OnWindowCreated agreed.
  bool Open(const std::wstring& title, POINT origin, SIZE size);
  void Teardown();
  bool ShowNormal();
  void EmbedChild(HWND content);
  void SetQuitWhenClosed(bool quitWhenClosed) { quitWhenClosed_ = quitWhenClosed; }
  RECT ClientArea() const;
  HWND handle() const { return window_; }

  static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  static constexpr wchar_t kClassName[] = L"HOST_MAIN_WINDOW";

 protected:
  virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool OnWindowCreated() { return true; }
  virtual void OnWindowDestroyed() {}

 private:
  static void RegisterClassOnce();
  static void UnregisterClassIfUnused();

  HWND window_ = nullptr;
  HWND content_ = nullptr;
  bool quitWhenClosed_ = false;

  static int liveWindows_;
  static bool classRegistered_;
};

}  // namespace oklavo::win
