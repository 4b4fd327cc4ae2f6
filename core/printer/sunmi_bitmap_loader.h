#pragma once
// The two images of a receipt as PNG bytes whose width in pixels is the
// printed width in printer dots, transparent areas turned white: the
// business logo (downloaded from the sales point's logo address) and the
// product logo (an application asset). Results are kept for the life of
// the process; a download that failed is not tried again for five minutes;
// concurrent requests for one address share one download.
//
// A logo comes through the till's download path (`http::UrlDownloader`, kind
// receipt logo, under the process's download rules: https only, no
// redirect), with short time-outs, at most 1 MiB of body, and an image of at
// most 4096 × 4096 pixels; anything else means no logo, and the receipt
// prints without it. Nothing here throws.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace oklavo {

class Clock;
class TimerSource;

class SunmiBitmapLoader {
 public:
  static constexpr const char* kProductLogoAsset = ":/assets/images/img_logo_with_text.png";
  static constexpr int kProductLogoWidth = 130;
  static constexpr int kBusinessLogoWidth = 240;
  static constexpr qint64 kConnectTimeoutMs = 2000;
  static constexpr qint64 kReceiveTimeoutMs = 3000;
  static constexpr qint64 kSendTimeoutMs = 2000;
  static constexpr qint64 kDeadlineMs = 10000;
  static constexpr qint64 kRetryPauseMs = 300 * 1000;
  static constexpr qint64 kMaxBodyBytes = 1024 * 1024;
  static constexpr int kMaxImageSide = 4096;

  static QCoro::Task<std::optional<QByteArray>> oklavoLogo();
  static QCoro::Task<std::optional<QByteArray>> businessLogo(std::optional<QString> url);

  // Decodes the first frame scaled to `width` pixels (height in proportion)
  // on white and encodes it as PNG; none for what is not a readable image
  // within the size limit.
  static std::optional<QByteArray> toPng(const QByteArray& image, int width);

  // Where the retry pause and the download time-outs read the time; the
  // process default when null.
  static void setTime(Clock* clock, TimerSource* timers);
  // Empties the caches; for tests.
  static void resetForTesting();

 private:
  static QCoro::Task<std::optional<QByteArray>> download(QString url);
};

}  // namespace oklavo
