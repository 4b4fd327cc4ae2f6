// The media module: what the till does with Qt Multimedia, ZXing-cpp and Qt PDF,
// behind the interfaces of core/media/media_module.h. Loaded by the till the
// first time it beeps, scans with the camera or loads a video.

#include "core/media/media_module.h"

#include <QAudioDevice>
#include <QBuffer>
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPdfDocument>
#include <QPointer>
#include <QSoundEffect>
#include <QVideoFrame>
#include <QVideoSink>

// Has to stand before the ZXing header: it makes Result::text() return a UTF-8 std::string, which
// QString::fromStdString in readBarcodes expects.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace oklavo::media {

namespace {

// ---------------------------------------------------------------- the beep

class SoundEffectBeep final : public BeepPlayer {
 public:
  // Only stores the source; the sound effect itself is made by the first play().
  SoundEffectBeep(QUrl source, TextCallback onFailure)
      : source_(std::move(source)), onFailure_(std::move(onFailure)) {}
  // QPointer does not own its object, so it is deleted here. If the effect is already gone the
  // pointer is null and the delete does nothing.
  ~SoundEffectBeep() override { delete effect_.data(); }

  // Returns an empty text when the beep was started, else the reason. Loading may still be running
  // then, so an unreadable sound can also be reported later through onFailure.
  QString play() override {
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) return QStringLiteral("no audio output");
    if (!effect_) {
      effect_ = new QSoundEffect(output);
      // Connected before setSource so that an early failure is not missed. The effect is also the
      // context object, so the connection ends with it and the captured `this` is not used after
      // the destructor.
      QObject::connect(effect_, &QSoundEffect::statusChanged, effect_, [this, effect = effect_.data()] {
        if (effect->status() == QSoundEffect::Error && onFailure_) onFailure_(QStringLiteral("the sound cannot be read"));
      });
      effect_->setSource(source_);
    } else if (effect_->audioDevice() != output) {
      // The default output can change between two beeps, for example when a headset is plugged in;
      // the loaded effect is moved over instead of being built again.
      effect_->setAudioDevice(output);
    }
    if (effect_->status() == QSoundEffect::Error) return QStringLiteral("the sound cannot be read");
    effect_->play();
    return {};
  }

 private:
  QUrl source_;
  TextCallback onFailure_;
  QPointer<QSoundEffect> effect_;
};

// ---------------------------------------------------------------- the camera

class SystemCameraFeed final : public CameraFeed {
 public:
  // Takes the default camera of this moment; a default chosen later has no effect on this feed.
  // The wiring is done here, but the camera stays off until start().
  SystemCameraFeed(std::function<bool()> frameDue, std::function<void(const QImage&)> onFrame, TextCallback onFailure)
      : camera_(QMediaDevices::defaultVideoInput()) {
    session_.setCamera(&camera_);
    session_.setVideoSink(&sink_);
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_,
                     [frameDue = std::move(frameDue), onFrame = std::move(onFrame)](const QVideoFrame& frame) {
                       // Asked before toImage, because converting a frame is the costly part and
                       // skipped frames should not pay for it. Without a frameDue every frame
                       // counts as due.
                       if (frameDue && !frameDue()) return;
                       const QImage image = frame.toImage();
                       // toImage gives a null image for a frame it cannot convert; such frames are
                       // dropped silently.
                       if (!image.isNull() && onFrame) onFrame(image);
                     });
    QObject::connect(&camera_, &QCamera::errorOccurred, &camera_,
                     [onFailure = std::move(onFailure)](QCamera::Error error, const QString& text) {
                       if (error != QCamera::NoError && onFailure) onFailure(text);
                     });
  }
  void start() override { camera_.start(); }
  void stop() override { camera_.stop(); }

 private:
  QCamera camera_;
  QMediaCaptureSession session_;
  QVideoSink sink_;
};

// ---------------------------------------------------------------- barcodes

struct FormatPair {
  ScanBarcodeFormat ours;
  ZXing::BarcodeFormat theirs;
};

// Read in both directions: from the asked formats to ZXing's, and from a result's format back to
// ours. Each format must appear once on either side for the way back to be unambiguous.
constexpr FormatPair kFormats[] = {
    {ScanBarcodeFormat::ean13, ZXing::BarcodeFormat::EAN13},     {ScanBarcodeFormat::ean8, ZXing::BarcodeFormat::EAN8},
    {ScanBarcodeFormat::upcA, ZXing::BarcodeFormat::UPCA},       {ScanBarcodeFormat::upcE, ZXing::BarcodeFormat::UPCE},
    {ScanBarcodeFormat::code128, ZXing::BarcodeFormat::Code128}, {ScanBarcodeFormat::code39, ZXing::BarcodeFormat::Code39},
    {ScanBarcodeFormat::code93, ZXing::BarcodeFormat::Code93},   {ScanBarcodeFormat::codabar, ZXing::BarcodeFormat::Codabar},
    {ScanBarcodeFormat::itf, ZXing::BarcodeFormat::ITF},         {ScanBarcodeFormat::qrCode, ZXing::BarcodeFormat::QRCode},
    {ScanBarcodeFormat::dataMatrix, ZXing::BarcodeFormat::DataMatrix},
    {ScanBarcodeFormat::pdf417, ZXing::BarcodeFormat::PDF417},   {ScanBarcodeFormat::aztec, ZXing::BarcodeFormat::Aztec},
};

BarcodeCapture readBarcodes(const QImage& image, const std::vector<ScanBarcodeFormat>& formats) {
  BarcodeCapture capture;
  // An empty format list ends here because ZXing takes an empty set to mean every format, which is
  // not what the caller asked for.
  if (image.isNull() || formats.empty()) return capture;
  // One byte of brightness per pixel, as ImageFormat::Lum expects. The view below points into this
  // image, so it has to live until ReadBarcodes returns.
  const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
  ZXing::BarcodeFormats wanted;
  for (ScanBarcodeFormat f : formats)
    for (const FormatPair& p : kFormats)
      if (p.ours == f) wanted |= p.theirs;
  ZXing::DecodeHints hints;
  hints.setFormats(wanted);
  // This and the rotation hint trade speed for finding codes that are poorly printed or turned
  // sideways.
  hints.setTryHarder(true);
  hints.setTryRotate(true);
  // The row length is passed on because QImage pads rows to four bytes: a 101 pixel wide image
  // uses 104 bytes a row, and without it each row would be read shifted.
  const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(gray.bytesPerLine()));
  ZXing::Results results = ZXing::ReadBarcodes(view, hints);
  // Reading order, top to bottom and then left to right by centre: (300,40), (10,40), (5,90)
  // becomes (10,40), (300,40), (5,90). The heights are compared exactly, so one pixel is enough to
  // decide.
  std::stable_sort(results.begin(), results.end(), [](const ZXing::Result& a, const ZXing::Result& b) {
    const auto ca = ZXing::Center(a.position());
    const auto cb = ZXing::Center(b.position());
    return ca.y != cb.y ? ca.y < cb.y : ca.x < cb.x;
  });
  for (const ZXing::Result& r : results) {
    if (!r.isValid()) continue;
    const auto p = std::find_if(std::begin(kFormats), std::end(kFormats),
                                [&](const FormatPair& pair) { return pair.theirs == r.format(); });
    if (p == std::end(kFormats)) continue;
    const QString text = QString::fromStdString(r.text());
    capture.barcodes.push_back(ScannedBarcode{text, text, p->ours});
  }
  return capture;
}

// ---------------------------------------------------------------- the video

class MediaPlayerLoader final : public VideoLoader {
 public:
  // Several signals can mark the end of loading; they all meet in finish, which passes on the
  // first.
  explicit MediaPlayerLoader(std::function<void(bool)> onDone) : onDone_(std::move(onDone)) {
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
        finish(true);
      else if (status == QMediaPlayer::InvalidMedia)
        finish(false);
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_, [this](QMediaPlayer::Error error, const QString&) {
      if (error != QMediaPlayer::NoError) finish(false);
    });
  }
  // setSource loads without playing, and the outcome comes through onDone. One loader reports
  // once, so another video needs another loader.
  void prepare(const QUrl& url) override { player_.setSource(url); }

 private:
  void finish(bool loaded) {
    if (done_) return;
    // Set before the callback runs, so a signal raised during it, or BufferedMedia following
    // LoadedMedia, does not report twice.
    done_ = true;
    if (onDone_) onDone_(loaded);
  }

  QMediaPlayer player_;
  std::function<void(bool)> onDone_;
  bool done_ = false;
};

// ---------------------------------------------------------------- PDF

class PdfDocumentPages final : public PdfPages {
 public:
  explicit PdfDocumentPages(QByteArray bytes) : bytes_(std::move(bytes)), buffer_(&bytes_) {}

  // Must succeed before the other methods are used. A document that loads but has no pages counts
  // as failed.
  bool open() {
    if (!buffer_.open(QIODevice::ReadOnly)) return false;
    // A buffer is read at once: the document is ready or failed on return.
    pdf_.load(&buffer_);
    return pdf_.status() == QPdfDocument::Status::Ready && pdf_.pageCount() > 0;
  }
  int pageCount() const override { return pdf_.pageCount(); }
  QSizeF pageSize(int page) const override { return pdf_.pagePointSize(page); }
  // The interface is const but QPdfDocument::render is not, hence the cast.
  QImage render(int page, QSize pixels) const override { return const_cast<QPdfDocument&>(pdf_).render(page, pixels); }

 private:
  // The order of these three matters: the buffer points at the bytes and the document reads from
  // the buffer, so they are built in this order and destroyed in reverse.
  QByteArray bytes_;
  QBuffer buffer_;
  QPdfDocument pdf_;
};

class QtMediaFunctions final : public MediaFunctions {
 public:
  std::unique_ptr<BeepPlayer> makeBeepPlayer(const QUrl& source, TextCallback onFailure) override {
    return std::make_unique<SoundEffectBeep>(source, std::move(onFailure));
  }
  std::unique_ptr<CameraFeed> makeCameraFeed(std::function<bool()> frameDue, std::function<void(const QImage&)> onFrame,
                                             TextCallback onFailure) override {
    return std::make_unique<SystemCameraFeed>(std::move(frameDue), std::move(onFrame), std::move(onFailure));
  }
  bool hasCamera() override { return !QMediaDevices::videoInputs().isEmpty(); }
  BarcodeCapture decodeBarcodes(const QImage& image, const std::vector<ScanBarcodeFormat>& formats) override {
    return readBarcodes(image, formats);
  }
  std::unique_ptr<VideoLoader> makeVideoLoader(std::function<void(bool)> onDone) override {
    return std::make_unique<MediaPlayerLoader>(std::move(onDone));
  }
  // Returns null for bytes that do not open as a PDF with at least one page, so the caller has to
  // check.
  std::unique_ptr<PdfPages> readPdf(const QByteArray& bytes) override {
    auto pdf = std::make_unique<PdfDocumentPages>(bytes);
    if (!pdf->open()) return nullptr;
    return pdf;
  }
};

}  // namespace

}  // namespace oklavo::media

// The C linkage keeps the symbol name plain, so it can be looked up by name in the loaded library,
// and the visibility keeps it exported. The object is static and stays owned by this module;
// callers must not delete it.
extern "C" __attribute__((visibility("default"))) oklavo::media::MediaFunctions* oklavo_media_functions() {
  static oklavo::media::QtMediaFunctions functions;
  return &functions;
}
