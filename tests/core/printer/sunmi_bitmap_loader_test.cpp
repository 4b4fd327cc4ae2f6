// Logos over loopback HTTP: caching, the shared download, the retry pause
// and the limits on what is accepted.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/http/url_downloader.h"
#include "core/printer/sunmi_bitmap_loader.h"
#include "tests/support/async.h"
#include "tests/core/printer/receipt_fixtures.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using testing::awaitTask;
using testing::pngOf;

// A transparent 120 × 60 picture with a black square in its middle.
QByteArray transparentLogo() {
  // A new QImage has uninitialised pixels, so the transparent fill must come before the square is
  // drawn.
  QImage image(120, 60, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.fillRect(50, 20, 20, 20, Qt::black);
  // Painting has to be finished before the image is encoded.
  painter.end();
  return pngOf(image);
}

// Answers every request with the current body (or holds it unanswered).
class LogoServer : public QObject {
 public:
  // Listening without a port lets the system pick a free one, which url() reads back. Status and
  // body are read when a request is answered, so a test can change them between two requests.
  LogoServer() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          ++requests;
          // The request is already counted, so a test can wait for it to arrive while the socket
          // stays open without an answer.
          if (hold) return;
          // The type header says PNG whatever the body holds, so a body that is no picture cannot
          // be told by its header.
          socket->write("HTTP/1.1 " + status + "\r\nContent-Type: image/png\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString url(const char* path = "/logo.png") const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QString::fromLatin1(path));
  }
  QTcpServer server;
  QByteArray body = transparentLogo();
  QByteArray status = "200 OK";
  bool hold = false;
  int requests = 0;
};

// The loader and the shared downloader are process-wide, so each test starts from a reset loader
// and puts the earlier downloader back at the end. The manual clock lets the tests cross the retry
// pause without waiting.
class SunmiBitmapLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's download rules, but plain http to the test's loopback
    // server.
    previous = http::UrlDownloader::shared();
    http::DownloadPolicy policy;
    policy.allowLoopbackHttp = true;
    http::UrlDownloader::installShared(std::make_shared<http::UrlDownloader>(policy));
    SunmiBitmapLoader::resetForTesting();
    SunmiBitmapLoader::setTime(&clock, nullptr);
  }
  void TearDown() override {
    // The clock is a member of this fixture, so the loader must let go of its address before the
    // fixture is destroyed.
    SunmiBitmapLoader::setTime(nullptr, nullptr);
    SunmiBitmapLoader::resetForTesting();
    http::UrlDownloader::installShared(previous);
  }
  std::shared_ptr<http::UrlDownloader> previous;
  std::optional<QByteArray> logo(const QString& url) {
    return awaitTask(SunmiBitmapLoader::businessLogo(url), std::chrono::seconds(20));
  }
  testing::ManualClock clock;
  LogoServer server;
};

TEST_F(SunmiBitmapLoaderTest, ALogoIsPrintWideOnWhiteAndKeptForTheProcess) {
  const auto png = logo(QStringLiteral("  ") + server.url() + QStringLiteral(" "));
  ASSERT_TRUE(png);
  const QImage image = QImage::fromData(*png, "PNG");
  EXPECT_EQ(image.width(), SunmiBitmapLoader::kBusinessLogoWidth);
  // The 120 × 60 source is doubled. Its black square at 50 to 69 by 20 to 39 lands on 100 to 139
  // by 40 to 79, so the pixel read at (120, 60) lies inside it and (2, 2) lies in the formerly
  // transparent part.
  EXPECT_EQ(image.height(), 120);
  EXPECT_EQ(QColor(image.pixel(2, 2)), QColor(Qt::white)) << "transparent areas print white";
  EXPECT_EQ(qGray(image.pixel(120, 60)), 0);
  EXPECT_EQ(logo(server.url()), png) << "the trimmed address is the same entry";
  EXPECT_EQ(server.requests, 1);
  EXPECT_EQ(logo(QStringLiteral("   ")), std::nullopt);
}

TEST_F(SunmiBitmapLoaderTest, ConcurrentRequestsShareOneDownload) {
  // Both calls are made before either is awaited, so the second finds the first still under way
  // and cannot be served from a finished result.
  auto first = SunmiBitmapLoader::businessLogo(server.url());
  auto second = SunmiBitmapLoader::businessLogo(server.url());
  const auto a = awaitTask(std::move(first));
  const auto b = awaitTask(std::move(second));
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(server.requests, 1);
}

TEST_F(SunmiBitmapLoaderTest, AFailedAddressRestsForFiveMinutes) {
  // The 404 carries a good picture, so the status alone must be enough to refuse it; the other
  // three answer 200 with a body that yields no logo.
  const struct {
    QByteArray status;
    QByteArray body;
  } failures[] = {
      {"404 Not Found", transparentLogo()},
      {"200 OK", QByteArray()},
      {"200 OK", QByteArray("<html>not an image</html>")},
      {"200 OK", QByteArray(2 * 1024 * 1024, 'x')},
  };
  int path = 0;
  for (const auto& f : failures) {
    SCOPED_TRACE(f.status.toStdString() + " " + std::to_string(f.body.size()));
    server.status = f.status;
    server.body = f.body;
    // A new path per case gives an address with neither a running pause nor a logo kept from the
    // case before.
    const QString url = server.url(QStringLiteral("/logo%1.png").arg(++path).toLatin1().constData());
    const int before = server.requests;
    EXPECT_EQ(logo(url), std::nullopt);
    clock.advance(10'000);
    EXPECT_EQ(logo(url), std::nullopt);
    EXPECT_EQ(server.requests, before + 1) << "not asked again within the pause";
    server.status = "200 OK";
    server.body = transparentLogo();
    // The clock already moved 10,000 ms, so this step brings the total to the pause plus 1,000 ms.
    clock.advance(SunmiBitmapLoader::kRetryPauseMs - 10'000 + 1'000);
    EXPECT_TRUE(logo(url)) << "asked again after the pause";
  }
}

TEST_F(SunmiBitmapLoaderTest, OnlyWebAddressesAreFetched) {
  // The last address is plain http to another machine: the policy set in SetUp opens http for
  // loopback and nothing else.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/logo.png", "data:image/png;base64,AAAA", "logo.png",
                          "http://192.0.2.1/logo.png"}) {
    EXPECT_EQ(logo(QString::fromLatin1(url)), std::nullopt) << url;
  }
  // Under the program's own rules plain http goes nowhere, not even to this
  // machine.
  http::UrlDownloader::installShared(std::make_shared<http::UrlDownloader>());
  SunmiBitmapLoader::resetForTesting();
  EXPECT_EQ(logo(server.url()), std::nullopt);
  EXPECT_EQ(server.requests, 0);
}

TEST_F(SunmiBitmapLoaderTest, AnImageBeyondTheSizeLimitIsRefused) {
  // The picture has just 50,000 pixels and encodes to little data, so it is the 5000 pixel side
  // that goes over the limit.
  QImage huge(5000, 10, QImage::Format_RGB32);
  huge.fill(Qt::black);
  EXPECT_EQ(SunmiBitmapLoader::toPng(pngOf(huge), 240), std::nullopt);
  QImage fine(400, 10, QImage::Format_RGB32);
  fine.fill(Qt::black);
  const auto png = SunmiBitmapLoader::toPng(pngOf(fine), 130);
  ASSERT_TRUE(png);
  EXPECT_EQ(QImage::fromData(*png).width(), 130);
  EXPECT_EQ(SunmiBitmapLoader::toPng(QByteArray("GIF89a"), 130), std::nullopt);
}

TEST_F(SunmiBitmapLoaderTest, TheProductLogoComesFromTheAssets) {
  const auto png = awaitTask(SunmiBitmapLoader::oklavoLogo());
  ASSERT_TRUE(png);
  EXPECT_EQ(QImage::fromData(*png).width(), SunmiBitmapLoader::kProductLogoWidth);
  EXPECT_EQ(awaitTask(SunmiBitmapLoader::oklavoLogo()), png);
}

}  // namespace
}  // namespace oklavo

namespace oklavo {
namespace {

TEST_F(SunmiBitmapLoaderTest, ASilentServerTimesOutAndTheReceiptGoesOnWithoutALogo) {
  // SetUp passed null as the second argument; with the manual clock in both places the receive
  // timeout follows clock.advance. This must be set before the download starts.
  SunmiBitmapLoader::setTime(&clock, &clock);
  server.hold = true;
  auto pending = SunmiBitmapLoader::businessLogo(server.url());
  // The clock may move only once the request has reached the server; advanced earlier, it could
  // pass before the timeout is running.
  ASSERT_TRUE(testing::waitUntil([this] { return server.requests == 1; }));
  clock.advance(SunmiBitmapLoader::kReceiveTimeoutMs + 100);
  EXPECT_EQ(awaitTask(std::move(pending)), std::nullopt);
}

}  // namespace
}  // namespace oklavo
