// The till against hostile picture, icon and logo servers: a body that never ends
// and a body of 300 MB (announced or not) are stopped at the cap of their
// kind while being read, and the process grows by no more than a few
// megabytes. The server streams its filler as fast as the till reads and
// holds none of it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "core/http/url_downloader.h"
#include "kit/widgets/image_cache.h"
#include "kit/widgets/network_svg_icon.h"
#include "tests/hostile/hostile_server.h"
#include "tests/support/async.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using Reply = testing::HostileReply;

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kHugeBytes = 300 * kMiB;

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when unknown.
qint64 statusBytes(const QByteArray& field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(field + ':')) continue;
    return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return -1;
}

// Sets the peak resident size back to the present one.
bool resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// The most the process grew above its resident size at the start while
// `run` ran: the kernel's peak when it can be reset, and samples besides.
template <typename Run>
qint64 growthWhile(Run run) {
  const bool peakReset = resetPeak();
  const qint64 baseline = statusBytes("VmRSS");
  qint64 sampled = baseline;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] { sampled = std::max(sampled, statusBytes("VmRSS")); });
  sampler.start(5);
  run();
  sampler.stop();
  sampled = std::max(sampled, statusBytes("VmRSS"));
  const qint64 peak = peakReset ? std::max(sampled, statusBytes("VmHWM")) : sampled;
  return peak - baseline;
}

class HostileDownloads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen());
    policy.allowLoopbackHttp = true;  // the server has no certificate; every other rule is the program's
    downloader = std::make_shared<http::UrlDownloader>(policy);
  }

  QString url(const char* path) const { return server.baseUrl() + QLatin1String(path); }

  testing::HostileServer server;
  http::DownloadPolicy policy;
  std::shared_ptr<http::UrlDownloader> downloader;
  QTemporaryDir dir;
};

TEST_F(HostileDownloads, EndlessAndHugeBodiesStopAtTheCapOfTheirKind) {
  const QByteArray png("\x89PNG\r\n\x1a\n-a-small-picture");
  server.setScript([&](const testing::HostileRequest& request) {
    const QByteArray path = request.target;
    Reply reply;
    if (path == "/small.png") {
      return Reply::raw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                   QByteArray::number(png.size()) + "\r\n\r\n",
                               png);
    }
    if (path.startsWith("/endless")) {
      reply.kind = Reply::Kind::EndlessChunks;
      reply.head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n\r\n";
      reply.chunkBytes = 64 * 1024;
      return reply;
    }
    reply.kind = Reply::Kind::Stream;
    reply.streamBytes = kHugeBytes;
    reply.head = path == "/announced.png"
                     ? "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + QByteArray::number(kHugeBytes) + "\r\n\r\n"
                     : QByteArray("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n");
    return reply;
  });
  // The network stack is set up by a first, sound picture.
  {
    kit::ImageCache pictures(dir.filePath(QStringLiteral("pictures")), kit::ImageCache::kDefaultMaxBytes,
                             kit::ImageCache::kDefaultMaxEntries, downloader);
    ASSERT_TRUE(testing::awaitTask(pictures.fetch(QUrl(url("/small.png"))), 10s));
  }

  struct Case {
    const char* path;
    http::DownloadKind kind;
  };
  for (const Case& c : {Case{"/endless.png", http::DownloadKind::Picture}, Case{"/announced.png", http::DownloadKind::Picture},
                        Case{"/unannounced.png", http::DownloadKind::Picture},
                        Case{"/endless.svg", http::DownloadKind::Icon},
                        Case{"/endless-logo.png", http::DownloadKind::ReceiptLogo}}) {
    SCOPED_TRACE(c.path);
    // A downloader of its own, so that its largest buffered body is this case's.
    const auto downloader = std::make_shared<http::UrlDownloader>(policy);
    kit::ImageCache pictures(dir.filePath(QStringLiteral("pictures")), kit::ImageCache::kDefaultMaxBytes,
                             kit::ImageCache::kDefaultMaxEntries, downloader);
    kit::NetworkSvgIconCache icons(200, downloader);
    const qint64 sentBefore = server.bytesDelivered();
    bool answered = true;
    const qint64 growth = growthWhile([&] {
      switch (c.kind) {
        case http::DownloadKind::Picture:
          answered = testing::awaitTask(pictures.fetch(QUrl(url(c.path))), 60s).has_value();
          break;
        case http::DownloadKind::Icon:
          answered = testing::awaitTask(icons.loadBytes(url(c.path)), 60s).has_value();
          break;
        case http::DownloadKind::ReceiptLogo:
          answered = testing::awaitTask(downloader->fetch(QUrl(url(c.path)), c.kind), 60s).has_value();
          break;
      }
    });
    EXPECT_FALSE(answered);
    EXPECT_LE(growth, 20 * kMiB) << growth / kMiB << " MiB";
    std::printf("%s: grew %lld KiB, buffered %lld KiB\n", c.path, growth / 1024, downloader->largestBufferedBody() / 1024);
    EXPECT_LE(downloader->largestBufferedBody(), policy.capFor(c.kind));
    // What the server handed to the network: the cap, and what the socket
    // buffers of loopback hold besides; never the 300 MB.
    EXPECT_LT(server.bytesDelivered() - sentBefore, policy.capFor(c.kind) + 32 * kMiB);
    EXPECT_EQ(downloader->downloadsInFlight(), 0);
  }
  // Nothing of the refused bodies was kept.
  EXPECT_EQ(QDir(dir.filePath(QStringLiteral("pictures"))).entryList({QStringLiteral("*.img")}, QDir::Files).size(), 1);
}

}  // namespace
}  // namespace oklavo
