/*
 * Checks where secrets are kept: in an owner-only file, in memory, or behind a platform storage
 * that falls back to the file, with TokenCache on top. read answers at once from what is loaded,
 * while load, write and remove are coroutines that awaitTask drives to their end; a write loads
 * first if that has not happened yet. The token tests search the raw bytes of the files, because
 * tokens belong in the secure one and not in the settings. The probe tests ask a private D-Bus
 * daemon whether a credential store is there.
 */
#include "core/cache/secure_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "core/cache/token_cache.h"
#include "tests/support/async.h"
#include "tests/support/files.h"

namespace oklavo {
namespace {

using testing::awaitTask;

const QString kSecret = QStringLiteral("fake-secret-value-1");

// Gives the nine permission bits, or -1 if stat fails, so a missing file cannot pass as 0600.
int fileMode(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return int(info.st_mode & 0777);
}

class FileSecureStorageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  // The secrets folder does not exist at first: a test that writes the file by hand has to create
  // it, and the storage's own first save does so itself.
  QString path() const { return dir_.filePath(QStringLiteral("secrets/secure.json")); }
  std::shared_ptr<FileSecureStorage> open() {
    return std::make_shared<FileSecureStorage>(path(), [this](const QString& m) { reports_ << m; });
  }

  QTemporaryDir dir_;
  QStringList reports_;
};

TEST_F(FileSecureStorageTest, ValuesSurviveReopeningInAnOwnerOnlyFile) {
  {
    auto storage = open();
    // Nothing is loaded yet, so read has no value to give and does not wait for one.
    EXPECT_FALSE(storage->read(QStringLiteral("a")));
    // A write before the load waits for it.
    EXPECT_TRUE(awaitTask(storage->write(QStringLiteral("a"), kSecret)));
    EXPECT_TRUE(storage->isLoaded());
    EXPECT_TRUE(awaitTask(storage->write(QStringLiteral("b"), QStringLiteral("Çağrı ₺"))));
    EXPECT_TRUE(awaitTask(storage->remove(QStringLiteral("b"))));
    EXPECT_TRUE(awaitTask(storage->remove(QStringLiteral("never-there"))));
    EXPECT_EQ(fileMode(path()), 0600);
  }
  auto storage = open();
  ASSERT_TRUE(awaitTask(storage->load()));
  // Compared inside EXPECT_TRUE, so a failure logs the expression; EXPECT_EQ would print the
  // secret itself.
  EXPECT_TRUE(storage->read(QStringLiteral("a")) == kSecret);
  EXPECT_FALSE(storage->read(QStringLiteral("b")));
  EXPECT_EQ(storage->backendName(), QStringLiteral("file"));
  EXPECT_TRUE(reports_.isEmpty());
}

TEST_F(FileSecureStorageTest, AnExistingFileIsNarrowedToItsOwner) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"a": "fake-secret-value-1", "n": 5})");
  }
  // Sets the wide mode explicitly, since the mode of a new file depends on the umask. load alone
  // has to bring it down to 0600; no write follows.
  ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);
  auto storage = open();
  ASSERT_TRUE(awaitTask(storage->load()));
  EXPECT_EQ(fileMode(path()), 0600);
  EXPECT_TRUE(storage->read(QStringLiteral("a")) == kSecret);
  EXPECT_FALSE(storage->read(QStringLiteral("n")));
}

TEST_F(FileSecureStorageTest, ADamagedFileStartsEmptyAndIsKeptAside) {
  QDir().mkpath(QFileInfo(path()).absolutePath());
  {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
  }
  auto storage = open();
  ASSERT_TRUE(awaitTask(storage->load()));
  EXPECT_FALSE(storage->read(QStringLiteral("a")));
  EXPECT_TRUE(QFile::exists(path() + QStringLiteral(".corrupt")));
  EXPECT_EQ(reports_.size(), 1);
}

TEST_F(FileSecureStorageTest, AFailedWriteKeepsTheOldValue) {
  auto storage = open();
  ASSERT_TRUE(awaitTask(storage->write(QStringLiteral("a"), kSecret)));
  // A folder where the file should be cannot be replaced, not even by root.
  ASSERT_TRUE(QFile::remove(path()));
  ASSERT_TRUE(QDir().mkpath(path()));
  EXPECT_FALSE(awaitTask(storage->write(QStringLiteral("a"), QStringLiteral("fake-secret-value-2"))));
  // The write failed on disk, so the value in memory must not move ahead to the second one.
  EXPECT_TRUE(storage->read(QStringLiteral("a")) == kSecret);
  EXPECT_FALSE(reports_.isEmpty());
}

TEST(InMemorySecureStorage, FailuresLeaveTheStoreAsItWas) {
  auto storage = std::make_shared<InMemorySecureStorage>(std::map<QString, QString>{{QStringLiteral("a"), kSecret}});
  storage->setFailLoad(true);
  EXPECT_FALSE(awaitTask(storage->load()));
  // write needs a loaded store, so a failing load fails it as well. The failure is not remembered:
  // once setFailLoad is off, the next load succeeds.
  EXPECT_FALSE(awaitTask(storage->write(QStringLiteral("a"), QStringLiteral("x"))));
  storage->setFailLoad(false);
  ASSERT_TRUE(awaitTask(storage->load()));
  storage->setFailWrites(true);
  EXPECT_FALSE(awaitTask(storage->write(QStringLiteral("a"), QStringLiteral("x"))));
  EXPECT_FALSE(awaitTask(storage->remove(QStringLiteral("a"))));
  EXPECT_TRUE(storage->read(QStringLiteral("a")) == kSecret);
}

TEST(TokenCacheOnDisk, TokensNeverReachTheSettingsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
  const QString securePath = dir.filePath(QStringLiteral("secure_store.json"));
  const QString user = QStringLiteral("fake-user-token-disk");
  const QString pos = QStringLiteral("fake-pos-token-disk");
  const QString refresh = QStringLiteral("fake-refresh-token-disk");
  {
    auto cache = std::make_shared<CacheService>(settingsPath);
    TokenCache tokens(cache, std::make_shared<FileSecureStorage>(securePath));
    awaitTask(tokens.init());
    ASSERT_TRUE(awaitTask(tokens.setUserToken(user)));
    ASSERT_TRUE(awaitTask(tokens.setPosToken(pos)));
    ASSERT_TRUE(awaitTask(tokens.setRefreshToken(refresh)));
    // The login response carries both tokens again, so saving it in the settings is a second way
    // for them to get there.
    UserData data;
    data.token = user;
    data.refreshToken = refresh;
    data.permissions = std::vector<QString>{QStringLiteral("A.B.C")};
    ASSERT_TRUE(awaitTask(tokens.setLoginResponse({ApiMeta{}, data})));
    ASSERT_TRUE(awaitTask(tokens.setUserInfo(UserInfo{QStringLiteral("u1")})));
  }
  const QByteArray settings = testing::readFileBytes(settingsPath);
  // Proves that the response was saved at all; without it the searches below would pass on an
  // empty file.
  EXPECT_TRUE(settings.contains("login_response"));
  for (const QString& token : {user, pos, refresh}) {
    EXPECT_FALSE(settings.contains(token.toUtf8())) << "a token is in the settings file";
  }
  EXPECT_EQ(fileMode(securePath), 0600);

  // The next run finds the session again.
  auto cache = std::make_shared<CacheService>(settingsPath);
  TokenCache tokens(cache, std::make_shared<FileSecureStorage>(securePath));
  awaitTask(tokens.init());
  EXPECT_TRUE(tokens.userToken() == user);
  EXPECT_TRUE(tokens.posToken() == pos);
  EXPECT_TRUE(tokens.refreshToken() == refresh);
  // Keeping the tokens out of the saved response must not cost it the permissions; the one set
  // above is back.
  EXPECT_EQ(tokens.getLoginResponse()->result->permissions->size(), 1u);
}

TEST(TokenCacheOnDisk, MigrationRemovesTokensFromTheSettingsFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString settingsPath = dir.filePath(QStringLiteral("settings.json"));
  const QString securePath = dir.filePath(QStringLiteral("secure_store.json"));
  const QByteArray user = "fake-user-token-old-run";
  {
    QFile file(settingsPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"user_token": ")" + user + R"(", "sales_point_type": "compact"})");
  }
  auto cache = std::make_shared<CacheService>(settingsPath);
  TokenCache tokens(cache, std::make_shared<FileSecureStorage>(securePath));
  awaitTask(tokens.init());
  EXPECT_TRUE(tokens.userToken() == QString::fromUtf8(user));
  const QByteArray settings = testing::readFileBytes(settingsPath);
  EXPECT_FALSE(settings.contains(user)) << "the token is still in the settings file";
  EXPECT_TRUE(settings.contains("compact"));
  EXPECT_TRUE(testing::readFileBytes(securePath).contains(user));
}

TEST(PlatformSecureStorage, FallsBackToTheOwnerOnlyFileWithoutACredentialStore) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("secure_store.json"));
  int probes = 0;
  // The probe is passed in and answers no, so the outcome does not depend on the machine the test
  // runs on.
  auto storage = std::make_shared<PlatformSecureStorage>(
      QStringLiteral("OklavoTests"), TokenCache::secretKeys(), path, [&probes]() -> QCoro::Task<bool> {
        ++probes;
        co_return false;
      });
  // The backend is picked on first use, so its name is none until the write. The later load reuses
  // the choice, hence one probe.
  EXPECT_EQ(storage->backendName(), QStringLiteral("none"));
  ASSERT_TRUE(awaitTask(storage->write(TokenCache::kPosToken, kSecret)));
  EXPECT_EQ(storage->backendName(), QStringLiteral("file"));
  EXPECT_TRUE(awaitTask(storage->load()));
  EXPECT_EQ(probes, 1);
  EXPECT_TRUE(storage->read(TokenCache::kPosToken) == kSecret);
  EXPECT_EQ(fileMode(path), 0600);
  EXPECT_TRUE(testing::readFileBytes(path).contains(kSecret.toUtf8()));
  ASSERT_TRUE(awaitTask(storage->remove(TokenCache::kPosToken)));
  EXPECT_FALSE(testing::readFileBytes(path).contains(kSecret.toUtf8()));
}

// A private message bus, started for one test and stopped after it.
class PrivateBus {
 public:
  explicit PrivateBus(const QString& folder, bool activatableSecrets) {
    const QString services = folder + QStringLiteral("/services");
    QDir().mkpath(services);
    // Makes the name activatable although nobody owns it. Exec is /bin/false, so no service can
    // really come up behind it.
    if (activatableSecrets) {
      QFile service(services + QStringLiteral("/org.freedesktop.secrets.service"));
      if (service.open(QIODevice::WriteOnly)) {
        service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n");
      }
    }
    QFile config(folder + QStringLiteral("/bus.conf"));
    // An early return leaves address_ empty, which the probe test asserts against.
    if (!config.open(QIODevice::WriteOnly)) return;
    // %1 puts the socket at folder/bus, a path the probe test uses again after the daemon has
    // gone. The own rule lets a test take the Secret Service name.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                                "<busconfig><type>session</type><listen>unix:path=%1/bus</listen>"
                                "<servicedir>%2</servicedir><auth>EXTERNAL</auth>"
                                "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                "<allow own=\"*\"/></policy></busconfig>")
                     .arg(folder, services)
                     .toUtf8());
    config.close();
    // --nofork keeps the daemon as the direct child, so kill in the destructor hits it, and
    // --print-address makes it write its address to the output read below.
    process_.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                    QStringLiteral("--config-file=") + config.fileName()});
    if (!process_.waitForStarted(5000)) return;
    testing::waitUntil([this] { return process_.canReadLine(); }, std::chrono::seconds(5));
    address_ = QString::fromUtf8(process_.readLine()).trimmed();
  }
  ~PrivateBus() {
    // SIGKILL gives the daemon no chance to tidy up, so its socket file can stay behind;
    // waitForFinished then waits up to 5 s for its end.
    process_.kill();
    process_.waitForFinished(5000);
  }
  const QString& address() const { return address_; }

 private:
  QProcess process_;
  QString address_;
};

TEST(CredentialStoreProbe, AnswersQuicklyFromTheBus) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) GTEST_SKIP() << "no dbus-daemon";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  using std::chrono::milliseconds;
  // Each probe ends within its own one-second limit, not the bus's long default.
  const milliseconds quickly(2500);
  {
    PrivateBus bus(dir.filePath(QStringLiteral("plain")), false);
    ASSERT_FALSE(bus.address().isEmpty());
    // The probe has 1000 ms and awaitTask 2500, so a probe that sat out the bus's own timeout
    // would fail here.
    EXPECT_FALSE(awaitTask(credentialStoreRunning(milliseconds(1000), bus.address()), quickly));

    // A process that owns the Secret Service name.
    {
      QDBusConnection owner = QDBusConnection::connectToBus(bus.address(), QStringLiteral("secrets-owner"));
      ASSERT_TRUE(owner.isConnected());
      ASSERT_TRUE(owner.registerService(QStringLiteral("org.freedesktop.secrets")));
      EXPECT_TRUE(awaitTask(credentialStoreRunning(milliseconds(1000), bus.address()), quickly));
    }
    // Qt keeps a named connection open after the object above is gone, so it is closed by name
    // while the bus still runs.
    QDBusConnection::disconnectFromBus(QStringLiteral("secrets-owner"));
  }
  {
    PrivateBus bus(dir.filePath(QStringLiteral("activatable")), true);
    ASSERT_FALSE(bus.address().isEmpty());
    // The name has no owner here and its service cannot start, yet the answer is yes: being
    // activatable is enough.
    EXPECT_TRUE(awaitTask(credentialStoreRunning(milliseconds(1000), bus.address())));
  }
  // Nobody listening on the socket any more.
  EXPECT_FALSE(awaitTask(credentialStoreRunning(
      milliseconds(1000), QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("plain/bus"))), quickly));
}

TEST(CredentialStoreProbe, WithoutASessionBusTheAnswerIsNo) {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  // Both variables have to go, because the bus address can come from either: without the first,
  // libdbus can look for a socket in XDG_RUNTIME_DIR.
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qunsetenv("XDG_RUNTIME_DIR");
  const bool running = awaitTask(credentialStoreRunning(std::chrono::milliseconds(1000)), std::chrono::seconds(2));
  // The environment belongs to the whole process, so it is put back before the expectation. A null
  // QByteArray means the variable was not set, and it stays so.
  if (!address.isNull()) qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  if (!runtime.isNull()) qputenv("XDG_RUNTIME_DIR", runtime);
  EXPECT_FALSE(running);
}

}  // namespace
}  // namespace oklavo
