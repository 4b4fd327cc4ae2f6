/*
 * Finds, loads and remembers the media module. The first call to either mediaModule or
 * mediaModuleError triggers the load; its outcome, good or bad, then serves for the rest of the
 * run.
 */
#include "core/media/media_module.h"

#include <dlfcn.h>

#include <QFileInfo>
#include <QLibrary>

#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

struct LoadedModule {
  media::MediaFunctions* functions = nullptr;
  QString error;
};

const LoadedModule& loadedModule() {
  // A function-local static runs its initialiser once, even when threads arrive together, so a
  // failure is also logged once.
  static const LoadedModule loaded = [] {
    LoadedModule m;
    m.functions = loadMediaModule(mediaModulePath(), &m.error);
    if (!m.functions) ProjectLogger::info(lcPlatform(), QStringLiteral("Medya modülü yüklenemedi: ") + m.error);
    return m;
  }();
  return loaded;
}

}  // namespace

QString mediaModulePath() {
  // The folder of the library (or program) this function is linked into.
  Dl_info info{};
  QString folder;
  if (dladdr(reinterpret_cast<const void*>(&mediaModulePath), &info) != 0 && info.dli_fname)
    folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return folder + QLatin1Char('/') + QString::fromLatin1(media::kMediaModuleFile);
}

media::MediaFunctions* loadMediaModule(const QString& path, QString* error) {
  // Destroying this local object does not unload the library, so the returned pointer stays valid.
  QLibrary library(path);
  // Never unloaded: its objects live as long as the till.
  if (!library.load()) {
    if (error) *error = library.errorString();
    return nullptr;
  }
  // The cast is unchecked: the module's symbol must have exactly the signature of
  // MediaModuleEntry.
  const auto entry = reinterpret_cast<media::MediaModuleEntry>(library.resolve(media::kMediaModuleEntry));
  if (!entry) {
    if (error) *error = library.errorString();
    return nullptr;
  }
  media::MediaFunctions* functions = entry();
  if (!functions && error) *error = QStringLiteral("the module offers no functions");
  return functions;
}

media::MediaFunctions* mediaModule() { return loadedModule().functions; }

// Empty when the module loaded, as the reason is written only on the paths that return null.
QString mediaModuleError() { return loadedModule().error; }

}  // namespace oklavo
