/*
 * Drives the icon cache and the picture cache over real HTTP against servers on this machine, and
 * checks what they keep, refuse and request. A test builds its caches on the fixture's shared
 * downloader, awaits their coroutines with a time limit, and then compares the result with the
 * requests the server has recorded. Icon answers are held in memory, failures included, while
 * pictures are held as files in a temporary folder and their failures are forgotten. Two tests
 * change what lies in that folder through POSIX calls, and some of their cases need the right to
 * change a file's owner.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "core/http/url_downloader.h"
#include "core/utils/unawaited.h"
#include "kit/widgets/image_cache.h"
#include "kit/widgets/network_svg_icon.h"
#include "testing/backend/backend_server.h"
#include "tests/hostile/hostile_server.h"
#include "tests/support/async.h"

namespace oklavo::kit {
namespace {

using namespace std::chrono_literals;
using oklavo::sim::BackendServer;
using oklavo::sim::SimRequest;
using oklavo::sim::SimResponse;

// The program's rules, but plain http to the loopback server of the test.
http::DownloadPolicy loopbackPolicy() {
  http::DownloadPolicy policy;
  policy.allowLoopbackHttp = true;
  policy.connectTimeout = 2s;
  policy.receiveTimeout = 2s;
  policy.deadline = 5s;
  return policy;
}

// Serves both as the body sent and as the bytes expected, so a cache that altered the body would
// fail the comparison.
const QByteArray kSvg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"><rect width=\"4\" height=\"4\"/></svg>");

// Each test gets a new fixture, so request counts start at zero. The caches are locals of the
// tests and are gone before these members; the downloader reference is then released before the
// server, in reverse order of declaration.
class LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name chooses the answer, and each bad icon breaks one condition alone: page.svg has
    // status 200 but an HTML body, created.svg has a good body but status 201. A picture's body
    // contains its own name, so a mix-up between addresses shows in the bytes. Names matched by
    // nothing here, such as gone.png, get a 404.
    server_.route("GET", "/files/{name}", [](const SimRequest& r) {
      const QString name = r.pathParams.at(QStringLiteral("name"));
      if (name == QLatin1String("icon.svg")) return SimResponse::raw(200, kSvg, "image/svg+xml");
      if (name == QLatin1String("page.svg")) return SimResponse::raw(200, "<html>nope</html>", "text/html");
      if (name == QLatin1String("empty.svg") || name == QLatin1String("empty.png")) return SimResponse::raw(200, {}, "image/png");
      if (name == QLatin1String("created.svg")) return SimResponse::raw(201, kSvg, "image/svg+xml");
      if (name.startsWith(QLatin1String("pic"))) return SimResponse::raw(200, "PNGDATA-" + name.toUtf8(), "image/png");
      return SimResponse::raw(404, "missing", "text/plain");
    });
    ASSERT_TRUE(server_.listen());
  }
  QString url(const QString& name) const { return server_.baseUrl() + QStringLiteral("/files/") + name; }
  // Counts what reached the server, so an answer given from a cache leaves the number unchanged.
  size_t hits(const QString& name) const { return server_.requestsTo(QStringLiteral("/files/") + name).size(); }

  BackendServer server_;
  std::shared_ptr<http::UrlDownloader> downloader_ = std::make_shared<http::UrlDownloader>(loopbackPolicy());
};

TEST_F(LoopbackTest, IconBytesCountOnlyForAnSvgBodyWithStatus200AndEveryAnswerIsRemembered) {
  NetworkSvgIconCache cache(200, downloader_);
  struct Case {
    const char* name;
    bool bytes;
  };
  for (const Case& c : {Case{"icon.svg", true}, Case{"missing.svg", false}, Case{"page.svg", false},
                        Case{"empty.svg", false}, Case{"created.svg", false}}) {
    SCOPED_TRACE(c.name);
    const QString name = QString::fromLatin1(c.name);
    // The single hit expected after two rounds holds for failures too: if the 404 of missing.svg
    // were not stored, the second round would make it two.
    for (int round = 0; round < 2; ++round) {
      const std::optional<QByteArray> bytes = testing::awaitTask(cache.loadBytes(url(name)), 5s);
      EXPECT_EQ(bytes.has_value(), c.bytes);
      if (bytes) {
        EXPECT_EQ(*bytes, kSvg);
      }
    }
    EXPECT_EQ(hits(name), 1u);  // the second round is answered from the cache
  }
  EXPECT_FALSE(testing::awaitTask(cache.loadBytes(std::nullopt), 1s));
  // A refused connection is a remembered failure as well.
  const QString closed = QStringLiteral("http://127.0.0.1:1/x.svg");
  // Nothing normally listens on port 1, so the connection is refused at once. The test policy
  // allows http to this address, so the failure comes from the connection and not from the rules.
  EXPECT_FALSE(testing::awaitTask(cache.loadBytes(closed), 5s));
  // The answer has two levels: the outer one says whether the address is remembered at all, the
  // inner one whether there are bytes. The outer level must be checked first, because the next
  // line dereferences it.
  ASSERT_TRUE(cache.entry(closed));
  EXPECT_FALSE(*cache.entry(closed));
}

TEST_F(LoopbackTest, IconRequestsCarryNoBackEndHeaders) {
  NetworkSvgIconCache cache(200, downloader_);
  ASSERT_TRUE(testing::awaitTask(cache.loadBytes(url(QStringLiteral("icon.svg"))), 5s));
  const auto requests = server_.requestsTo(QStringLiteral("/files/icon.svg"));
  ASSERT_EQ(requests.size(), 1u);
  // An icon address may name any host, so what identifies the session to the back end must not
  // travel with the request.
  EXPECT_FALSE(requests[0].header(QStringLiteral("Authorization")));
  EXPECT_FALSE(requests[0].header(QStringLiteral("LanguageCode")));
}

TEST_F(LoopbackTest, ImageCacheKeepsDownloadsAsFilesAndAnswersThemWithoutRequests) {
  QTemporaryDir dir;
  // The images folder does not exist yet; the cache has to create it by the time the first picture
  // is stored.
  ImageCache cache(dir.filePath(QStringLiteral("images")), ImageCache::kDefaultMaxBytes, 1000, downloader_);
  const QUrl address(url(QStringLiteral("pic1.png")));
  // This lookup sends nothing: the hit count below is still one after the lookup and two fetches.
  EXPECT_FALSE(cache.cachedFile(address));
  const std::optional<QString> file = testing::awaitTask(cache.fetch(address), 5s);
  ASSERT_TRUE(file);
  QFile stored(*file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), QByteArray("PNGDATA-pic1.png"));
  EXPECT_EQ(testing::awaitTask(cache.fetch(address), 5s), file);
  EXPECT_EQ(hits(QStringLiteral("pic1.png")), 1u);

  // A second cache on the same folder (the next run) finds the file.
  ImageCache again(dir.filePath(QStringLiteral("images")), ImageCache::kDefaultMaxBytes, 1000, downloader_);
  // The new object has no memory of the download, so the file must be found from the folder and
  // the address alone, and under the same path as before.
  EXPECT_EQ(again.cachedFile(address), file);
}

TEST_F(LoopbackTest, ImageCacheFailures) {
  QTemporaryDir dir;
  ImageCache cache(dir.filePath(QStringLiteral("images")), ImageCache::kDefaultMaxBytes, 1000, downloader_);
  // These fail in different ways: a 404, an empty body with status 200, two schemes that are not
  // http, a refused connection and an empty address. The file: address names something that could
  // be read locally, so it shows that the cache does not simply open what it is given.
  for (const QString& address : {url(QStringLiteral("gone.png")), url(QStringLiteral("empty.png")),
                                 QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1/x.png"),
                                 QStringLiteral("http://127.0.0.1:1/x.png"), QString()}) {
    SCOPED_TRACE(address.toStdString());
    EXPECT_FALSE(testing::awaitTask(cache.fetch(QUrl(address)), 5s));
    EXPECT_FALSE(cache.cachedFile(QUrl(address)));
  }
  // Failures are not remembered: a picture that appears later loads.
  EXPECT_EQ(hits(QStringLiteral("gone.png")), 1u);
  // The count going from 1 to 2 shows that the cache asked again. NetworkSvgIconCache would have
  // answered this second call from its stored failure.
  testing::awaitTask(cache.fetch(QUrl(url(QStringLiteral("gone.png")))), 5s);
  EXPECT_EQ(hits(QStringLiteral("gone.png")), 2u);
}

TEST_F(LoopbackTest, ImageCacheDropsTheOldestFilesPastItsLimits) {
  // Each picture of the server is 17 bytes ("PNGDATA-pic-a.png").
  struct Limits {
    const char* name;
    qint64 maxBytes;
    int maxEntries;
  };
  // Each case lets one limit bite at the third picture. Two entries leave no room for a third; 40
  // bytes hold two pictures (34 bytes) but not three (51), while 1000 entries are never reached.
  for (const Limits& limits : {Limits{"entries", ImageCache::kDefaultMaxBytes, 2}, Limits{"bytes", 40, 1000}}) {
    SCOPED_TRACE(limits.name);
    QTemporaryDir dir;
    ImageCache cache(dir.filePath(QStringLiteral("images")), limits.maxBytes, limits.maxEntries, downloader_);
    // The pictures are fetched within moments of each other, so their modification times are set
    // apart by hand to make the order of age certain. A failed fetch comes back as an empty string
    // for the asserts below, since a gtest ASSERT cannot be used in a lambda that returns a value.
    auto store = [&](const char* name, int ageSeconds) {
      auto file = testing::awaitTask(cache.fetch(QUrl(url(QString::fromLatin1(name)))), 5s);
      if (!file) return QString();
      QFile f(*file);
      if (f.open(QIODevice::ReadWrite)) {
        // Qt changes the time only of a file that is open, hence the open call before it.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
      }
      return *file;
    };
    const QString oldest = store("pic-a.png", 300);
    const QString older = store("pic-b.png", 200);
    ASSERT_FALSE(oldest.isEmpty());
    ASSERT_FALSE(older.isEmpty());
    // Two pictures are within both limits, so nothing may have been dropped before the third
    // arrives.
    EXPECT_TRUE(QFile::exists(oldest));
    const QString newest = store("pic-c.png", 0);
    EXPECT_FALSE(QFile::exists(oldest));
    EXPECT_TRUE(QFile::exists(older));
    EXPECT_TRUE(QFile::exists(newest));
  }
}

// What another local user (or anything else) leaves at a picture's place in
// the cache is never shown: the till fetches the real picture and stores it
// in its place.
TEST_F(LoopbackTest, ImageCacheShowsOnlyItsOwnRegularFiles) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("images"));
  ImageCache cache(folder, ImageCache::kDefaultMaxBytes, 1000, downloader_);
  const QUrl address(url(QStringLiteral("pic-real.png")));
  const std::optional<QString> stored = testing::awaitTask(cache.fetch(address), 5s);
  ASSERT_TRUE(stored);
  const QString path = *stored;
  // lstat reports on the path itself and does not follow a link. The mask 0777 strips the file
  // type from st_mode and leaves the permission bits, which must be 0700: access for the owner
  // alone.
  struct stat folderInfo {};
  ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &folderInfo), 0);
  EXPECT_EQ(folderInfo.st_mode & 0777, 0700u);

  const QString planted = dir.filePath(QStringLiteral("planted.png"));
  {
    QFile f(planted);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SOMEONE ELSE'S PICTURE");
  }
  struct Case {
    const char* name;
    std::function<bool()> plant;  // false: cannot be made here (the case is skipped)
  };
  // Each case puts something else at the exact path where the picture was stored. The pipe is the
  // most awkward to get wrong: opening one for reading blocks until a writer appears, so a cache
  // that merely opened the path could hang. Giving a file to another user usually needs root, so
  // that case may report that it cannot be made.
  const std::vector<Case> cases = {
      {"link to a file", [&] { return QFile::link(planted, path); }},
      {"pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
      {"folder", [&] { return QDir().mkdir(path); }},
      {"another user's file",
       [&] {
         if (!QFile::copy(planted, path)) return false;
         return ::chown(QFile::encodeName(path).constData(), ::geteuid() + 4321, ::getegid()) == 0;
       }},
  };
  // Starts at one for the fetch above and grows inside the comparison below, once per case that
  // could be planted; a skipped case does not raise it.
  size_t expectedHits = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The path must be free first, because link, mkfifo, mkdir and copy all fail on a name already
    // taken, and the round before leaves a real picture there. The first call clears a file or
    // link, the second an empty folder; the one that does not apply fails without effect.
    QFile::remove(path);
    QDir().rmdir(path);
    if (!c.plant()) {
      std::printf("[ SKIPPED  ] %s: cannot be planted here (not permitted for this user)\n", c.name);
      continue;
    }
    EXPECT_FALSE(cache.cachedFile(address));
    const std::optional<QString> file = testing::awaitTask(cache.fetch(address), 5s);
    ASSERT_TRUE(file);
    EXPECT_EQ(hits(QStringLiteral("pic-real.png")), ++expectedHits);
    QFile shown(*file);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    EXPECT_EQ(shown.readAll(), QByteArray("PNGDATA-pic-real.png"));
    // The picture fetched in place of the planted thing is a regular file of this user again, so a
    // plain lookup accepts it.
    EXPECT_EQ(cache.cachedFile(address), file);
  }
  // The planted file itself was never touched through the link.
  QFile original(planted);
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_EQ(original.readAll(), QByteArray("SOMEONE ELSE'S PICTURE"));
}

// A cache folder that is not this user's own closed folder holds nothing
// and receives nothing; one of this user that is open to others is closed.
TEST_F(LoopbackTest, ImageCacheKeepsPicturesOnlyInAFolderClosedToOthers) {
  QTemporaryDir dir;
  const QUrl address(url(QStringLiteral("pic-x.png")));
  {
    const QString open = dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    // The mode given at creation is reduced by the process's umask, so chmod is needed to get
    // exactly 0777. The cache must bring it down to 0700 and still store the picture.
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ImageCache cache(open, ImageCache::kDefaultMaxBytes, 1000, downloader_);
    EXPECT_TRUE(testing::awaitTask(cache.fetch(address), 5s));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(open).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
  const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkdir(elsewhere));
  const QString linked = dir.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(elsewhere, linked));
  {
    ImageCache cache(linked, ImageCache::kDefaultMaxBytes, 1000, downloader_);
    // The target belongs to this very user, yet the link alone is reason enough to refuse: no file
    // is returned and nothing is written behind it.
    EXPECT_FALSE(testing::awaitTask(cache.fetch(address), 5s));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
  }
  const QString foreign = dir.filePath(QStringLiteral("foreign"));
  ASSERT_TRUE(QDir().mkdir(foreign));
  // Changing the owner normally needs root. Without that right the test ends here, after the open
  // folder and the linked one have been checked.
  if (::chown(QFile::encodeName(foreign).constData(), ::geteuid() + 4321, ::getegid()) != 0) {
    std::printf("[ SKIPPED  ] another user's cache folder: chown not permitted for this user\n");
    return;
  }
  // A process that was able to give the folder away is usually root, which permission bits would
  // not stop from writing. The cache itself has to decline.
  ImageCache cache(foreign, ImageCache::kDefaultMaxBytes, 1000, downloader_);
  EXPECT_FALSE(testing::awaitTask(cache.fetch(address), 5s));
  EXPECT_TRUE(QDir(foreign).isEmpty());
}

// Plain http is refused by the program's rules, even to this machine; a
// redirect is followed to no host at all.
TEST_F(LoopbackTest, PlainHttpAndRedirectsFetchNothing) {
  // Stands in for the place a redirect points to. Its connection count must still be zero at the
  // end, which is stronger than seeing the fetches fail.
  testing::RecordingServer elsewhere;
  ASSERT_TRUE(elsewhere.listen());
  const QString target = QStringLiteral("http://127.0.0.1:%1/real.png").arg(elsewhere.port());
  QTemporaryDir dir;
  {
    // Built without a policy, this downloader follows its default rules, unlike the fixture's,
    // which allows http to loopback. Asking accepts for an https address makes no request to that
    // host.
    auto strict = std::make_shared<http::UrlDownloader>();
    EXPECT_FALSE(strict->accepts(QUrl(target)));
    EXPECT_TRUE(strict->accepts(QUrl(QStringLiteral("https://cdn.example/a.png"))));
    ImageCache pictures(dir.filePath(QStringLiteral("strict")), ImageCache::kDefaultMaxBytes, 1000, strict);
    NetworkSvgIconCache icons(200, strict);
    EXPECT_FALSE(testing::awaitTask(pictures.fetch(QUrl(target)), 5s));
    EXPECT_FALSE(testing::awaitTask(icons.loadBytes(target + QStringLiteral(".svg")), 5s));
  }
  // Even the loopback allowance of the tests is for loopback only.
  EXPECT_FALSE(downloader_->accepts(QUrl(QStringLiteral("http://cdn.example/a.png"))));
  EXPECT_FALSE(downloader_->accepts(QUrl(QStringLiteral("ftp://127.0.0.1/a.png"))));

  testing::HostileServer redirecting;
  ASSERT_TRUE(redirecting.listen());
  // Another port of this machine, and this machine under another name.
  for (const QString& location : {target, QStringLiteral("http://localhost:%1/real.png").arg(elsewhere.port())}) {
    SCOPED_TRACE(location.toStdString());
    // The reply is complete as it stands, with a Content-Length of 0, so the client has nothing
    // further to wait for and fails because of the redirect itself.
    redirecting.setScript([&](const testing::HostileRequest&) {
      return testing::HostileReply::raw("HTTP/1.1 302 Found\r\nLocation: " + location.toUtf8() +
                                            "\r\nContent-Length: 0\r\n\r\n",
                                        {});
    });
    ImageCache pictures(dir.filePath(QStringLiteral("redirected")), ImageCache::kDefaultMaxBytes, 1000, downloader_);
    NetworkSvgIconCache icons(200, downloader_);
    EXPECT_FALSE(testing::awaitTask(pictures.fetch(QUrl(redirecting.baseUrl() + QStringLiteral("/a.png"))), 5s));
    EXPECT_FALSE(testing::awaitTask(icons.loadBytes(redirecting.baseUrl() + QStringLiteral("/a.svg")), 5s));
  }
  // Two locations with one picture and one icon each make four requests, so the redirects were
  // really received and nothing was retried. The icon cache is new in each round; a shared one
  // would remember the first failure and leave only three.
  EXPECT_EQ(redirecting.requests().size(), 4u);
  // Pending events run first, so that a connection made late would still be counted.
  testing::drainEvents();
  EXPECT_EQ(elsewhere.connections(), 0);
}

// Asked for the same address while its download is under way, the path
// sends one request and hands its answer to everyone who asked.
TEST_F(LoopbackTest, OneDownloadPerAddressInFlight) {
  QTemporaryDir dir;
  ImageCache pictures(dir.filePath(QStringLiteral("images")), ImageCache::kDefaultMaxBytes, 1000, downloader_);
  NetworkSvgIconCache icons(200, downloader_);
  // Sized in advance and never resized, because the coroutines below hold references to the
  // elements.
  std::vector<std::optional<QString>> files(6);
  std::vector<std::optional<QByteArray>> svgs(6);
  int done = 0;
  for (int i = 0; i < 6; ++i) {
    // The lambda object is a temporary that is gone after this statement, so the coroutine takes
    // all it needs as parameters, which its own frame keeps, and captures nothing. The address is
    // held by value; the caches, result slots and counter are references to locals, so the test
    // waits for every coroutine before it reads them.
    unawaited([](ImageCache& cache, QUrl address, std::optional<QString>& out, int& count) -> QCoro::Task<void> {
      out = co_await cache.fetch(address);
      ++count;
    }(pictures, QUrl(url(QStringLiteral("pic-shared.png"))), files[i], done));
    unawaited([](NetworkSvgIconCache& cache, QString address, std::optional<QByteArray>& out, int& count) -> QCoro::Task<void> {
      out = co_await cache.loadBytes(address);
      ++count;
    }(icons, url(QStringLiteral("icon.svg")), svgs[i], done));
  }
  // A QCoro task runs at once until it first has to wait, so all twelve callers have asked by now,
  // before the event loop has turned. Twelve callers for two addresses must share two downloads.
  EXPECT_EQ(downloader_->downloadsInFlight(), 2);
  ASSERT_TRUE(testing::waitUntil([&] { return done == 12; }, 10s));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(files[i], files[0]);
    EXPECT_EQ(svgs[i], std::optional<QByteArray>(kSvg));
  }
  // Comparing the six entries with the first would also pass if every one were empty, so the first
  // is checked on its own.
  EXPECT_TRUE(files[0]);
  EXPECT_EQ(hits(QStringLiteral("pic-shared.png")), 1u);
  EXPECT_EQ(hits(QStringLiteral("icon.svg")), 1u);
  EXPECT_EQ(downloader_->downloadsInFlight(), 0);
}

}  // namespace
}  // namespace oklavo::kit
