/* Entry interface between the host program and the application library.
 *
 * The host loads the application library from its data folder, looks up
 * OKLAVO_APP_ENTRY_SYMBOL and calls it with OKLAVO_APP_ENTRY_VERSION. The
 * table it gets back is what the host uses of the UI engine: a view
 * controller made from a size and the project, its native window, the
 * top-level messages offered to it, redraw, the first-frame callback, font
 * reload, plug-in registrars, and arguments handed over by a second start.
 * Everything passes as plain C so either side may be built by another
 * compiler. Strings are UTF-8 unless typed wchar_t.
 */
#ifndef OKLAVO_HOST_WINDOWS_APP_ENTRY_H
#define OKLAVO_HOST_WINDOWS_APP_ENTRY_H

#include <stdint.h>
#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OKLAVO_APP_ENTRY_VERSION 1u
#define OKLAVO_APP_ENTRY_SYMBOL "oklavo_app_entry"

typedef struct OklavoAppProject {
  const wchar_t* assets_path;      /* data\assets */
  const wchar_t* icu_data_path;    /* data\icudtl.dat */
  const wchar_t* app_library_path; /* data\app.dll */
  int argument_count;
  const char* const* arguments; /* the entry arguments, UTF-8 */
} OklavoAppProject;

typedef struct OklavoAppView OklavoAppView;
typedef void (*OklavoFrameCallback)(void* context);
/* The host's answer to the till's restart request: nonzero when the program
   was started again with its command line (this one then closes its window
   and ends with 0), zero when it could not be (the till runs on). */
typedef int (*OklavoRestartHandler)(void* context);

typedef struct OklavoAppEntry {
  uint32_t version;
  /* Null when the view controller cannot be made. The project's strings are
     only valid during the call. */
  OklavoAppView* (*create_view)(int width, int height, const OklavoAppProject* project);
  void (*destroy_view)(OklavoAppView* view);
  /* Zero when the controller has no engine. */
  int (*has_engine)(OklavoAppView* view);
  /* Null when the controller has no view. */
  HWND (*native_window)(OklavoAppView* view);
  /* Nonzero when the engine handled the message; *result is then returned. */
  int (*handle_top_level_message)(OklavoAppView* view, HWND window, UINT message, WPARAM wparam,
                                  LPARAM lparam, LRESULT* result);
  void (*force_redraw)(OklavoAppView* view);
  void (*set_next_frame_callback)(OklavoAppView* view, OklavoFrameCallback callback, void* context);
  void (*reload_system_fonts)(OklavoAppView* view);
  /* Registrar handed to a plug-in's registration entry; may be null. */
  void* (*plugin_registrar)(OklavoAppView* view, const char* registrar_name);
  /* Arguments a second start of the program handed over. */
  void (*receive_arguments)(OklavoAppView* view, int argument_count, const char* const* arguments);
  /* Where the till's restart request ("oklavo/app_restart") goes; null when
     the library takes no handler. */
  void (*set_restart_handler)(OklavoAppView* view, OklavoRestartHandler handler, void* context);
} OklavoAppEntry;

typedef const OklavoAppEntry* (*OklavoAppEntryFunction)(uint32_t host_version);

/* A plug-in library's registration entry. */
typedef void (*OklavoPluginRegisterFunction)(void* registrar);

#ifdef __cplusplus
}
#endif

#endif
