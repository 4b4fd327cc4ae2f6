// Stand-in for the application library: it makes a plain child window as its
// "view" and records everything the host hands it, one UTF-8 line each, to the
// file named by OKLAVO_FAKE_APP_RECORD. OKLAVO_FAKE_APP_MODE "no-view" or
// "no-engine" makes the view controller incomplete. A handed-over argument
// "--fake-close" closes the host's window.
#include <windows.h>

#include <string>

#include "host/windows/app_entry.h"
#include "host/windows/text_conversion.h"

struct OklavoAppView {
  HWND window = nullptr;
  OklavoFrameCallback frameCallback = nullptr;
  void* frameContext = nullptr;
  // Closes the program's window once its first frame is shown.
  bool closeAfterFirstFrame = false;
};

namespace {

constexpr UINT kFrameMessage = WM_APP + 1;

std::wstring Environment(const wchar_t* name) {
  wchar_t buffer[1024];
  const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
  if (length == 0 || length >= 1024) return {};
  return std::wstring(buffer, length);
}

void Record(const std::string& line) {
  const std::wstring file = Environment(L"OKLAVO_FAKE_APP_RECORD");
  if (file.empty()) return;
  HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  const std::string bytes = line + "\n";
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(handle);
}

std::string Utf8(const wchar_t* text) { return oklavo::win::WideToUtf8(text); }

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kFrameMessage) {
    auto* view = reinterpret_cast<OklavoAppView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (view != nullptr && view->frameCallback != nullptr) {
      OklavoFrameCallback callback = view->frameCallback;
      view->frameCallback = nullptr;
      HWND root = GetAncestor(window, GA_ROOT);
      Record(std::string("frame visible-before=") + (IsWindowVisible(root) ? "1" : "0"));
      callback(view->frameContext);
      Record(std::string("frame visible-after=") + (IsWindowVisible(root) ? "1" : "0"));
      if (view->closeAfterFirstFrame) PostMessageW(root, WM_CLOSE, 0, 0);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

OklavoAppView* CreateView(int width, int height, const OklavoAppProject* project) {
  Record("create width=" + std::to_string(width) + " height=" + std::to_string(height));
  Record("assets=" + Utf8(project->assets_path));
  Record("icu=" + Utf8(project->icu_data_path));
  Record("library=" + Utf8(project->app_library_path));
  Record("argc=" + std::to_string(project->argument_count));
  for (int i = 0; i < project->argument_count; ++i) Record(std::string("arg=") + project->arguments[i]);

  WNDCLASSW viewClass{};
  viewClass.lpfnWndProc = ViewProcedure;
  viewClass.hInstance = GetModuleHandleW(nullptr);
  viewClass.lpszClassName = L"FakeAppView";
  RegisterClassW(&viewClass);
  auto* view = new OklavoAppView;
  view->window = CreateWindowExW(0, L"FakeAppView", L"", WS_POPUP, 0, 0, width, height, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(view->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
  return view;
}

void DestroyView(OklavoAppView* view) {
  Record("destroy");
  if (view->window != nullptr) DestroyWindow(view->window);
  delete view;
}

int HasEngine(OklavoAppView*) { return Environment(L"OKLAVO_FAKE_APP_MODE") == L"no-engine" ? 0 : 1; }

HWND NativeWindow(OklavoAppView* view) {
  return Environment(L"OKLAVO_FAKE_APP_MODE") == L"no-view" ? nullptr : view->window;
}

int HandleTopLevelMessage(OklavoAppView*, HWND, UINT, WPARAM, LPARAM, LRESULT*) { return 0; }

void ForceRedraw(OklavoAppView* view) { PostMessageW(view->window, kFrameMessage, 0, 0); }

void SetNextFrameCallback(OklavoAppView* view, OklavoFrameCallback callback, void* context) {
  view->frameCallback = callback;
  view->frameContext = context;
}

void ReloadSystemFonts(OklavoAppView*) { Record("fonts"); }

void* PluginRegistrar(OklavoAppView* view, const char* name) {
  Record(std::string("registrar=") + name);
  return view;
}

void ReceiveArguments(OklavoAppView* view, int count, const char* const* arguments) {
  Record("handover argc=" + std::to_string(count));
  bool close = false;
  for (int i = 0; i < count; ++i) {
    Record(std::string("handover arg=") + arguments[i]);
    if (std::string(arguments[i]) == "--fake-close") close = true;
  }
  if (close) PostMessageW(GetAncestor(view->window, GA_ROOT), WM_CLOSE, 0, 0);
}

// With OKLAVO_FAKE_APP_RESTART naming a marker file that is not there yet,
// the app asks for a restart as soon as it has the host's handler (and makes
// the marker, so the new start does not ask again: it closes instead).
void SetRestartHandler(OklavoAppView* view, OklavoRestartHandler handler, void* context) {
  const std::wstring marker = Environment(L"OKLAVO_FAKE_APP_RESTART");
  if (marker.empty() || handler == nullptr) return;
  if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
    Record("restarted");
    view->closeAfterFirstFrame = true;
    return;
  }
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  Record("restart=" + std::to_string(handler(context)));
}

const OklavoAppEntry kEntry = {OKLAVO_APP_ENTRY_VERSION, CreateView,   DestroyView,
                               HasEngine,                NativeWindow, HandleTopLevelMessage,
                               ForceRedraw,              SetNextFrameCallback, ReloadSystemFonts,
                               PluginRegistrar,          ReceiveArguments, SetRestartHandler};

}  // namespace

extern "C" __declspec(dllexport) const OklavoAppEntry* oklavo_app_entry(uint32_t hostVersion) {
  Record("entry version=" + std::to_string(hostVersion));
  return &kEntry;
}
