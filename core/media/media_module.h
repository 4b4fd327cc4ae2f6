#pragma once
// The till's media module (liboklavo_media.so, media/): the alert beep's
// player, the system camera's frames, the barcode reader, the video player
// and the PDF reader, over Qt Multimedia, ZXing-cpp and Qt PDF. The till's library does not link
// those libraries; the module is loaded from the library's own folder the
// first time one of them is needed (`mediaModule`), so that a till that
// never beeps, scans or shows a video never maps them.
//
// The module sees nothing of the till but this header: its types are
// interfaces with inline bodies only, the values it reads and returns
// (QImage, QString, the barcode records) are Qt's or header-only.

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

#include "core/barcode/barcode_image_decoder.h"

namespace oklavo::media {

// The alert beep's sound on the default audio output.
class BeepPlayer {
 public:
  virtual ~BeepPlayer() = default;
  // Starts the sound (one still loading plays once it is ready). Empty when
  // started, else why not ("no audio output", "the sound cannot be read").
  virtual QString play() = 0;
};

// The system's default camera. While started, each frame for which
// `frameDue` answers true is turned into a picture for `onFrame`.
class CameraFeed {
 public:
  virtual ~CameraFeed() = default;
  virtual void start() = 0;
  virtual void stop() = 0;
};

// A video loaded without playing.
class VideoLoader {
 public:
  virtual ~VideoLoader() = default;
  virtual void prepare(const QUrl& url) = 0;
};

// A PDF read in whole.
class PdfPages {
 public:
  virtual ~PdfPages() = default;
  virtual int pageCount() const = 0;
  // In points.
  virtual QSizeF pageSize(int page) const = 0;
  // The page drawn at `pixels` (transparent where the page is).
  virtual QImage render(int page, QSize pixels) const = 0;
};

using TextCallback = std::function<void(const QString&)>;

// The module's functions.
class MediaFunctions {
 public:
  // `onFailure`: the sound turned out unreadable after it was set.
  virtual std::unique_ptr<BeepPlayer> makeBeepPlayer(const QUrl& source, TextCallback onFailure) = 0;
  virtual std::unique_ptr<CameraFeed> makeCameraFeed(std::function<bool()> frameDue,
                                                     std::function<void(const QImage&)> onFrame,
                                                     TextCallback onFailure) = 0;
  virtual bool hasCamera() = 0;
  virtual BarcodeCapture decodeBarcodes(const QImage& image, const std::vector<ScanBarcodeFormat>& formats) = 0;
  // `onDone(true)` once the video is loaded, `onDone(false)` when it cannot
  // be; at most once, never after the loader is destroyed.
  virtual std::unique_ptr<VideoLoader> makeVideoLoader(std::function<void(bool)> onDone) = 0;
  // The PDF of `bytes`; null when it cannot be read or has no page.
  virtual std::unique_ptr<PdfPages> readPdf(const QByteArray& bytes) = 0;

 protected:
  ~MediaFunctions() = default;
};

// The module's one exported symbol: returns its functions (never null).
using MediaModuleEntry = MediaFunctions* (*)();
inline constexpr const char* kMediaModuleEntry = "oklavo_media_functions";
inline constexpr const char* kMediaModuleFile = "liboklavo_media.so";

}  // namespace oklavo::media

namespace oklavo {

// The module's functions, loaded on the first call from the folder of the
// library this code is linked into; null when it cannot be loaded (logged
// once, the reason in `mediaModuleError`). Later calls do not try again.
media::MediaFunctions* mediaModule();
QString mediaModuleError();
// Where a user of the module takes it from (`mediaModule` unless a test says).
using MediaModuleSource = std::function<media::MediaFunctions*()>;

// Loads the module from `path` (tests: a missing or broken module); null
// and the reason in `error` when it cannot be loaded. Nothing is kept.
media::MediaFunctions* loadMediaModule(const QString& path, QString* error);
// Where `mediaModule` looks for the module.
QString mediaModulePath();

}  // namespace oklavo
