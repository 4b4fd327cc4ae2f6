/*
 * Hosts the application library's view inside a native window. Creating the window loads the
 * library, makes the view, embeds its content and asks for a frame, whose callback shows the
 * window. From then on messages go to the library first and to the base window if it leaves them.
 * The view lives no longer than the window, and the same entry table serves restart requests and
 * arguments handed over by a second start.
 */
#include "host/windows/engine_window.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "host/windows/plugins.h"
#include "host/windows/program_path.h"
#include "host/windows/single_instance.h"

namespace oklavo::win {

namespace {

// The pointers borrow the strings' buffers, so `arguments` must outlive the result and stay
// unchanged. No null entry ends the list; callers pass its size along.
std::vector<const char*> ArgumentPointers(const EntryArguments& arguments) {
  std::vector<const char*> pointers;
  pointers.reserve(arguments.size());
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return pointers;
}

void ShowWindowOnFirstFrame(void* context) { static_cast<Win32Window*>(context)->ShowNormal(); }

}  // namespace

// `dataFolder` is relative to the program's folder: with `data`, the library path becomes
// `data\app.dll`, and OnWindowCreated puts the program folder in front of it to load it.
EngineProject EngineProject::FromDataFolder(const std::wstring& dataFolder) {
  EngineProject project;
  project.assetsPath = dataFolder + L"\\assets";
  project.icuDataPath = dataFolder + L"\\icudtl.dat";
  project.appLibraryPath = dataFolder + L"\\app.dll";
  return project;
}

EngineWindow::EngineWindow(EngineProject project, std::wstring programFolder)
    : project_(std::move(project)), programFolder_(std::move(programFolder)) {}

// Runs before the members are destroyed, so the library is still loaded when its destroy_view is
// called.
EngineWindow::~EngineWindow() { ReleaseView(); }

// May be called repeatedly: clearing `view_` turns later calls into no-ops, and a view that is set
// implies a loaded entry table.
void EngineWindow::ReleaseView() {
  if (view_ == nullptr) return;
  library_.entry()->destroy_view(view_);
  view_ = nullptr;
}

bool EngineWindow::OnWindowCreated() {
  if (!Win32Window::OnWindowCreated()) return false;
  if (library_.entry() == nullptr && !library_.Load(programFolder_ + L"\\" + project_.appLibraryPath)) {
    return false;
  }
  const OklavoAppEntry& entry = *library_.entry();
  const RECT area = ClientArea();
  const std::vector<const char*> arguments = ArgumentPointers(project_.entryArguments);
  const OklavoAppProject project{project_.assetsPath.c_str(), project_.icuDataPath.c_str(),
                                 project_.appLibraryPath.c_str(),
                                 static_cast<int>(arguments.size()), arguments.data()};
  OklavoAppView* view = entry.create_view(area.right - area.left, area.bottom - area.top, &project);
  // Also drops an earlier view when the new one could not be made, leaving `view_` null.
  ReleaseView();
  view_ = view;
  if (view_ == nullptr || entry.has_engine(view_) == 0) return false;
  HWND content = entry.native_window(view_);
  if (content == nullptr) return false;
  RegisterPlugins(entry, view_, programFolder_);
  if (entry.set_restart_handler != nullptr) entry.set_restart_handler(view_, &EngineWindow::RestartProgram, this);
  EmbedChild(content);
  // Set before the redraw, so the frame it asks for finds the callback. The cast matters: the
  // callback turns the void pointer straight back into a Win32Window.
  entry.set_next_frame_callback(view_, ShowWindowOnFirstFrame, static_cast<Win32Window*>(this));
  entry.force_redraw(view_);
  return true;
}

void EngineWindow::OnWindowDestroyed() { ReleaseView(); }

int EngineWindow::RestartProgram(void* context) {
  auto* self = static_cast<EngineWindow*>(context);
  const std::wstring program = ProgramFilePath();
  if (self == nullptr || program.empty()) return 0;
  // The new start must find the instance free, or it would hand its
  // arguments back to this one and end.
  ReleaseSingleInstance();
  // A writable copy, since CreateProcessW may modify the command line buffer.
  std::wstring commandLine = GetCommandLineW();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &process) == 0) {
    std::fprintf(stderr, "host: the program could not be started again, GetLastError=%lu\n", GetLastError());
    ClaimSingleInstance();
    return 0;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Posted, not sent, so the library gets its answer before the window closes and its view is
  // destroyed.
  PostMessageW(self->handle(), WM_CLOSE, 0, 0);
  return 1;
}

// Needs a live view, which HandleWindowMessage checks first. An empty hand-over may come with a
// null pointer; the decoder decides whether it is valid.
bool EngineWindow::ReceiveHandover(LPARAM copyData) {
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(copyData);
  if (data == nullptr || data->dwData != kHandoverCopyDataTag) return false;
  if (data->cbData > 0 && data->lpData == nullptr) return false;
  const std::optional<EntryArguments> arguments = DecodeHandover(
      std::string_view(static_cast<const char*>(data->lpData), data->cbData));
  if (!arguments) {
    std::fprintf(stderr, "host: refused a malformed argument hand-over\n");
    return false;
  }
  const std::vector<const char*> pointers = ArgumentPointers(*arguments);
  library_.entry()->receive_arguments(view_, static_cast<int>(pointers.size()), pointers.data());
  return true;
}

LRESULT EngineWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (view_ != nullptr) {
    const OklavoAppEntry& entry = *library_.entry();
    // Answered before the library is offered the message; the result tells the sender whether its
    // arguments were taken.
    if (message == WM_COPYDATA) return ReceiveHandover(lparam) ? TRUE : FALSE;
    LRESULT result = 0;
    if (entry.handle_top_level_message(view_, window, message, wparam, lparam, &result) != 0) {
      return result;
    }
    // Not consumed here: the base window still gets the font change.
    if (message == WM_FONTCHANGE) entry.reload_system_fonts(view_);
  }
  return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
}

}  // namespace oklavo::win
