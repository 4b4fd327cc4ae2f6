#include "updater/system_steps.h"

#include <commctrl.h>
#include <shellapi.h>

#include <utility>
#include <vector>

#include "host/windows/text_conversion.h"
#include "updater/process_wait.h"
#include "updater/updater_texts.h"

namespace oklavo::updater {

namespace {

constexpr wchar_t kWindowClass[] = L"OklavoUpdaterWindow";
constexpr wchar_t kLogFileName[] = L"oklavo_updater.log";
constexpr int kProgramIcon = 101;
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 160;
constexpr int kLabelId = 1001;
constexpr int kProgressId = 1002;

HWND g_label = nullptr;
HWND g_progress = nullptr;

std::string Utf8(const std::wstring& text) { return win::WideToUtf8(text); }

LRESULT CALLBACK ProgressWindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE: {
      HINSTANCE instance = GetModuleHandleW(nullptr);
      g_label = CreateWindowExW(0, L"STATIC", texts::kStarting, WS_CHILD | WS_VISIBLE | SS_CENTER, 20,
                                30, 380, 40, window, reinterpret_cast<HMENU>(kLabelId), instance,
                                nullptr);
      SendMessageW(g_label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                   TRUE);
      g_progress = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_MARQUEE,
                                   20, 80, 380, 24, window, reinterpret_cast<HMENU>(kProgressId),
                                   instance, nullptr);
      SendMessageW(g_progress, PBM_SETMARQUEE, TRUE, 30);
      return 0;
    }
    case WM_CLOSE:
      return 0;  // the user cannot close the window
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

// Starts a process without a shell and without inherited handles.
bool StartProcess(const wchar_t* application, std::wstring commandLine, PROCESS_INFORMATION& process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  process = PROCESS_INFORMATION{};
  return CreateProcessW(application, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process) != FALSE;
}

void CloseProcess(PROCESS_INFORMATION& process) {
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

std::wstring SystemRobocopy() {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return L"robocopy.exe";
  return std::wstring(folder, length) + L"\\robocopy.exe";
}

SystemSteps::SystemSteps(SystemStepsConfig config, UpdaterLog log)
    : config_(std::move(config)), log_(std::move(log)) {}

SystemSteps::~SystemSteps() { DestroyProgressWindow(); }

void SystemSteps::Log(std::string_view line) { log_.Write(line); }

void SystemSteps::ShowProgressWindow() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = ProgressWindowProcedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kProgramIcon));
  windowClass.hIconSm = windowClass.hIcon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);

  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT outer{0, 0, kClientWidth, kClientHeight};
  AdjustWindowRectEx(&outer, style, FALSE, WS_EX_APPWINDOW);
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  window_ = CreateWindowExW(WS_EX_APPWINDOW, kWindowClass, texts::kWindowTitle, style, left, top, width,
                            height, nullptr, nullptr, instance, nullptr);
  if (window_ == nullptr) return;  // the update goes on without a window
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  PumpMessages();
}

void SystemSteps::SetLabel(const wchar_t* text) {
  if (g_label != nullptr) SetWindowTextW(g_label, text);
  PumpMessages();
}

void SystemSteps::DestroyProgressWindow() {
  if (window_ == nullptr) return;
  DestroyWindow(window_);
  window_ = nullptr;
  g_label = nullptr;
  g_progress = nullptr;
  PumpMessages();
}

bool SystemSteps::InstallFolderWritable() {
  const std::wstring probe = config_.paths.installFolder + L"\\oklavo_updater.probe";
  HANDLE handle = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    Log("CheckInstallDirectoryWritable: failed, GetLastError=" + Decimal(GetLastError()));
    return false;
  }
  CloseHandle(handle);
  return true;
}

bool SystemSteps::RunRobocopyAndWait(const std::wstring& source, const std::wstring& destination) {
  // The log is left out of the mirror: a restore must not put back the lines
  // of the time of the backup over the ones written since.
  const std::wstring commandLine = L"robocopy " + Quoted(source) + L" " + Quoted(destination) +
                                   L" /MIR /NFL /NDL /NJH /NJS /NC /NS /NP /XF " + kLogFileName;
  PROCESS_INFORMATION process;
  if (!StartProcess(config_.robocopy.c_str(), commandLine, process)) {
    Log("RunRobocopyAndWait: CreateProcessW failed, GetLastError=" + Decimal(GetLastError()));
    return false;
  }
  DWORD exitCode = 9;
  const WaitOutcome outcome =
      WaitWithLimit(ProcessWaitSource(process.hProcess, PumpMessages), config_.limits.robocopyMs,
                    config_.limits.waitStepMs);
  if (outcome != WaitOutcome::kEnded) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, config_.limits.endProcessMs);
    Log("RunRobocopyAndWait: timed out");
    exitCode = 9;
  } else if (GetExitCodeProcess(process.hProcess, &exitCode) == FALSE) {
    exitCode = 9;
  }
  CloseProcess(process);
  Log("RunRobocopyAndWait: source=" + Utf8(source) + ", dest=" + Utf8(destination) +
      ", exit_code=" + Decimal(exitCode));
  return exitCode < 8;
}

bool SystemSteps::BackupInstallDirectory() {
  const bool ok = RunRobocopyAndWait(config_.paths.installFolder, config_.paths.backupFolder);
  Log(ok ? "BackupInstallDirectory: succeeded" : "BackupInstallDirectory: failed");
  return ok;
}

bool SystemSteps::RestoreInstallDirectory() {
  const bool ok = RunRobocopyAndWait(config_.paths.backupFolder, config_.paths.installFolder);
  Log(ok ? "RestoreInstallDirectory: succeeded" : "RestoreInstallDirectory: failed");
  return ok;
}

InstallerResult SystemSteps::RunInstallerAndWait(const std::wstring& installer) {
  // The installer itself is the program to run: no shell, no search.
  PROCESS_INFORMATION process;
  if (!StartProcess(installer.c_str(), Quoted(installer) + L" /VERYSILENT /CLOSEAPPLICATIONS", process)) {
    Log("RunInstallerAndWait: CreateProcessW failed, GetLastError=" + Decimal(GetLastError()));
    return InstallerResult::kNotStarted;
  }
  const WaitOutcome outcome =
      WaitWithLimit(ProcessWaitSource(process.hProcess, PumpMessages), config_.limits.installerMs,
                    config_.limits.waitStepMs);
  if (outcome != WaitOutcome::kEnded) {
    // Nothing may be restored while the installer still writes to the folder.
    Log("RunInstallerAndWait: timed out, ending the installer");
    TerminateProcess(process.hProcess, 1);
    const WaitOutcome ended =
        WaitWithLimit(ProcessWaitSource(process.hProcess, PumpMessages), config_.limits.endProcessMs,
                      config_.limits.waitStepMs);
    if (ended != WaitOutcome::kEnded) Log("RunInstallerAndWait: installer did not end");
    CloseProcess(process);
    return InstallerResult::kTimedOut;
  }
  DWORD exitCode = 0;
  const bool known = GetExitCodeProcess(process.hProcess, &exitCode) != FALSE;
  CloseProcess(process);
  if (!known || exitCode != 0) {
    Log("RunInstallerAndWait: installer failed, exit_code=" + (known ? Decimal(exitCode) : "unknown"));
    return InstallerResult::kFailed;
  }
  return InstallerResult::kInstalled;
}

bool SystemSteps::LaunchAppAndExit() {
  const std::wstring& host = config_.paths.hostProgram;
  for (int attempt = 1; attempt <= config_.limits.launchAttempts; ++attempt) {
    if (GetFileAttributesW(host.c_str()) == INVALID_FILE_ATTRIBUTES) {
      Log("LaunchAppAndExit: exe not found, attempt=" + std::to_string(attempt) +
          ", GetLastError=" + Decimal(GetLastError()));
      Sleep(config_.limits.launchRetryMs);
      continue;
    }
    PROCESS_INFORMATION process;
    if (StartProcess(host.c_str(), Quoted(host), process)) {
      CloseProcess(process);
      return true;
    }
    Log("LaunchAppAndExit failed, GetLastError=" + Decimal(GetLastError()) +
        ", attempt=" + std::to_string(attempt));
    Sleep(config_.limits.launchRetryMs);
  }
  Log("LaunchAppAndExit: all attempts exhausted");
  return false;
}

void SystemSteps::DeleteBackupDirectoryBestEffort() {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(config_.paths.backupFolder.c_str(), MAX_PATH, full, nullptr);
  std::wstring source = length > 0 && length < MAX_PATH ? std::wstring(full, length)
                                                        : config_.paths.backupFolder;
  source.push_back(L'\0');  // the list ends with two NULs; c_str() adds the second
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = source.c_str();
  operation.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  const int result = SHFileOperationW(&operation);
  if (result == 0) {
    Log("DeleteBackupDirectoryBestEffort: succeeded");
  } else {
    Log("DeleteBackupDirectoryBestEffort: failed, result=" + std::to_string(result));
  }
}

void SystemSteps::ShowMessage(const std::wstring& text) {
  Log("MessageBox: " + Utf8(text));
  if (config_.messages == MessagePresentation::kMessageBox) {
    MessageBoxW(nullptr, text.c_str(), texts::kWindowTitle, MB_OK | MB_ICONWARNING);
  }
}

}  // namespace oklavo::updater
