// The host's main window: it embeds the application's engine view.
#pragma once

#include <string>

#include "host/windows/app_library.h"
#include "host/windows/entry_arguments.h"
#include "host/windows/win32_window.h"

namespace oklavo::win {

// What the engine is started from. The paths are relative to the program
// folder, as formed; the library is loaded from the program folder.
struct EngineProject {
  std::wstring assetsPath;
  std::wstring icuDataPath;
  std::wstring appLibraryPath;
  EntryArguments entryArguments;

  static EngineProject FromDataFolder(const std::wstring& dataFolder);
};

class EngineWindow : public Win32Window {
 public:
  EngineWindow(EngineProject project, std::wstring programFolder);
  ~EngineWindow() override;

 protected:
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool OnWindowCreated() override;
  void OnWindowDestroyed() override;

 private:
  void ReleaseView();
  // A second start's arguments (WM_COPYDATA); true when accepted.
  bool ReceiveHandover(LPARAM copyData);
  // The till's restart request: the instance mutex given up, the program
  // started again with this start's command line, this window closed.
  static int RestartProgram(void* context);

  EngineProject project_;
  std::wstring programFolder_;
  AppLibrary library_;
  OklavoAppView* view_ = nullptr;
};

}  // namespace oklavo::win
