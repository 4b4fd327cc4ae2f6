/*
 * Checks that settings survive in a JSON file and that a bad file does not stop the store from
 * starting. The fixture gives a test its own temporary folder; open builds a new store on the same
 * path, which stands for a restart, and the report callback collects the store's messages. Setters
 * save before they return, so a second store can read the value while the first still lives. A
 * damaged file has to be moved aside, and a failed write may change neither the file nor the value
 * in memory.
 */
#include "core/cache/key_value_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <limits>
#include <vector>

#include "tests/support/files.h"

namespace oklavo {
namespace {

void writeRaw(const QString& path, const QByteArray& bytes) {
  // ASSERT leaves just this helper, not the test that called it. The QFile destructor flushes and
  // closes, so the bytes are in the file when the store opens it.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

class FileKeyValueStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString path() const { return dir_.filePath(QStringLiteral("settings.json")); }

  std::unique_ptr<FileKeyValueStore> open() {
    return std::make_unique<FileKeyValueStore>(
        path(), [this](const QString& message) { reports_.append(message); });
  }

  QTemporaryDir dir_;
  QStringList reports_;
};

TEST_F(FileKeyValueStoreTest, TypedValuesSurviveReopening) {
  {
    auto store = open();
    EXPECT_TRUE(store->setString(QStringLiteral("name"), QStringLiteral("Çağrı Şükrü ₺")));
    EXPECT_TRUE(store->setInt(QStringLiteral("big"), std::numeric_limits<qint64>::min()));
    EXPECT_TRUE(store->setInt(QStringLiteral("count"), 5));
    EXPECT_TRUE(store->setBool(QStringLiteral("flag"), false));
    EXPECT_TRUE(store->setDouble(QStringLiteral("ratio"), 5.0));
    EXPECT_TRUE(store->setStringList(QStringLiteral("list"),
                                     {QStringLiteral("a"), QString(), QStringLiteral("ı")}));
    EXPECT_TRUE(store->setString(QStringLiteral("gone"), QStringLiteral("x")));
    EXPECT_TRUE(store->remove(QStringLiteral("gone")));
    EXPECT_TRUE(store->remove(QStringLiteral("never-there")));
  }
  auto store = open();
  EXPECT_EQ(store->getString(QStringLiteral("name")), QStringLiteral("Çağrı Şükrü ₺"));
  EXPECT_EQ(store->getInt(QStringLiteral("big")), std::numeric_limits<qint64>::min());
  EXPECT_EQ(store->getInt(QStringLiteral("count")), 5);
  EXPECT_EQ(store->getBool(QStringLiteral("flag")), false);
  EXPECT_EQ(store->getDouble(QStringLiteral("ratio")), 5.0);
  EXPECT_EQ(store->getStringList(QStringLiteral("list")),
            (QStringList{QStringLiteral("a"), QString(), QStringLiteral("ı")}));
  EXPECT_FALSE(store->contains(QStringLiteral("gone")));
  EXPECT_EQ(store->keys().size(), 6);

  // A value read as another type reads as absent; 5 and 5.0 stay apart.
  EXPECT_FALSE(store->getInt(QStringLiteral("ratio")));
  EXPECT_FALSE(store->getDouble(QStringLiteral("count")));
  // count and name are each misread twice, ratio once: five misreads, three keys, three reports.
  EXPECT_FALSE(store->getString(QStringLiteral("count")));
  EXPECT_FALSE(store->getBool(QStringLiteral("name")));
  EXPECT_FALSE(store->getStringList(QStringLiteral("name")));
  // Each key misread is reported once.
  EXPECT_EQ(reports_.size(), 3) << reports_.join(u'\n').toStdString();

  EXPECT_TRUE(store->clear());
  EXPECT_TRUE(open()->keys().isEmpty());
}

// Values of another kind than the till writes (a hand-edited file, one of an
// older build) read as absent, and each key is reported once, by name and
// kind, never with its value.
TEST_F(FileKeyValueStoreTest, ForeignValuesInTheFileReadAsAbsentAndAreReported) {
  writeRaw(path(),
           R"({"list":["a",1],"huge":18446744073709551615,"obj":{"a":"geheim-1"},"pos_token":42,"flag":"yes","n":null})");
  auto store = open();
  EXPECT_TRUE(reports_.isEmpty()) << "the file itself is sound";
  EXPECT_FALSE(store->getStringList(QStringLiteral("list")));
  // The number in the file is 2^64 - 1, beyond what qint64 can hold, and has to read as absent
  // instead of being cut to another number.
  EXPECT_FALSE(store->getInt(QStringLiteral("huge")));
  EXPECT_FALSE(store->getString(QStringLiteral("obj")));
  EXPECT_FALSE(store->getString(QStringLiteral("pos_token")));
  EXPECT_FALSE(store->getBool(QStringLiteral("flag")));
  EXPECT_FALSE(store->getString(QStringLiteral("n")));
  EXPECT_FALSE(store->getString(QStringLiteral("pos_token")));
  EXPECT_FALSE(store->getString(QStringLiteral("missing")));
  // Eight reads, six reports: the second read of pos_token stays silent, and a missing key is no
  // misread. pos_token was the fourth key read, hence index 3 below.
  ASSERT_EQ(reports_.size(), 6) << reports_.join(u'\n').toStdString();
  EXPECT_TRUE(reports_[3].contains(QLatin1String("\"pos_token\" holds a number, not a text"))) << reports_[3].toStdString();
  for (const QString& line : reports_) EXPECT_FALSE(line.contains(QLatin1String("geheim"))) << line.toStdString();
}

TEST_F(FileKeyValueStoreTest, DamagedFileIsReportedSetAsideAndTheStoreStartsEmpty) {
  // The third case needs its length of 10 (3 escaped bytes and 7 letters), because it starts with
  // a zero byte, which would end a plain C string at once.
  const QByteArray cases[] = {
      QByteArray(R"({"token":"abc","count":)"),  // cut off mid-write
      QByteArray(),                               // empty after a crash
      QByteArray("\x00\xff\x13garbage", 10),      // not text at all
      QByteArray(R"(["a","b"])"),                  // JSON, but not an object
      QByteArray("{\"a\":\"\xff\xfe\"}"),         // invalid UTF-8 inside a text
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toHex().toStdString());
    reports_.clear();
    // Clears the last round's copy, so the .corrupt file compared below can come from this round
    // alone.
    QFile::remove(path() + QStringLiteral(".corrupt"));
    writeRaw(path(), bytes);

    auto store = open();
    EXPECT_TRUE(store->keys().isEmpty());
    ASSERT_EQ(reports_.size(), 1);
    EXPECT_TRUE(reports_.first().contains(path()));
    EXPECT_EQ(testing::readFileBytes(path() + QStringLiteral(".corrupt")), bytes);
    EXPECT_FALSE(QFile::exists(path()));

    // The store works normally afterwards.
    EXPECT_TRUE(store->setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(open()->getString(QStringLiteral("k")), QStringLiteral("v"));
  }
}

// Only a regular file of bounded size is read: anything else at the path is
// set aside like a damaged file (never blocking the start) and the store
// starts empty and works.
TEST_F(FileKeyValueStoreTest, WhatIsNotABoundedRegularFileIsSetAsideWithoutBlocking) {
  struct Case {
    const char* name;
    std::function<void(const QString&)> make;
  };
  // Opening a pipe for reading waits for a writer, and /dev/zero has no end, so the store has to
  // look at the kind of file before it reads. The link to nothing is a case of its own, because an
  // existence check follows links and would find no file there.
  const std::vector<Case> cases = {
      {"a pipe", [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }},
      {"a folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + QStringLiteral("/inner"))); }},
      {"a link to nothing", [](const QString& p) { ASSERT_TRUE(QFile::link(p + QStringLiteral(".nowhere"), p)); }},
      {"a link to a device", [](const QString& p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); }},
      {"an oversized file",
       [](const QString& p) {
         QFile file(p);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         // One byte over 16 MiB, 16,777,217 in all; resize sets the length without the test
         // writing the bytes.
         ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reports_.clear();
    // The last round may have left a folder, which QFile::remove cannot delete, or a pipe, link or
    // file, which removeRecursively does not take.
    QDir(path() + QStringLiteral(".corrupt")).removeRecursively();
    QFile::remove(path() + QStringLiteral(".corrupt"));
    c.make(path());
    // An ASSERT inside make returns from the lambda alone, so its failure is asked for here.
    if (::testing::Test::HasFatalFailure()) return;

    auto store = open();
    EXPECT_TRUE(store->keys().isEmpty());
    ASSERT_EQ(reports_.size(), 1);
    EXPECT_TRUE(reports_.first().contains(path())) << reports_.first().toStdString();
    EXPECT_TRUE(reports_.first().contains(QStringLiteral("kept as"))) << reports_.first().toStdString();
    // exists follows links and is false for a dangling one, so isSymLink is needed to prove that
    // the link itself is gone.
    EXPECT_FALSE(QFileInfo(path()).exists() || QFileInfo(path()).isSymLink());
    EXPECT_TRUE(store->setString(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(open()->getString(QStringLiteral("k")), QStringLiteral("v"));
    QFile::remove(path());
  }
}

TEST_F(FileKeyValueStoreTest, LeftoverTemporaryFileOfAnInterruptedSaveIsIgnored) {
  { ASSERT_TRUE(open()->setString(QStringLiteral("token"), QStringLiteral("old"))); }
  // What a save that died before its rename leaves behind.
  writeRaw(path() + QStringLiteral(".Ab12Cd"), R"({"token":"ne)");

  // The leftover has the settings name plus a suffix. The store goes by the exact path, so it
  // neither reads nor reports its neighbour.
  auto store = open();
  EXPECT_EQ(store->getString(QStringLiteral("token")), QStringLiteral("old"));
  EXPECT_TRUE(reports_.isEmpty());
}

TEST_F(FileKeyValueStoreTest, FailedWriteKeepsTheOldFileAndTheOldValue) {
  auto store = open();
  ASSERT_TRUE(store->setString(QStringLiteral("token"), QStringLiteral("old")));
  const QByteArray before = testing::readFileBytes(path());

  // Simulates a disk that fills up during the save: any file write beyond
  // 64 bytes fails (this works for every user, root included).
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Going over the limit raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails instead.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  // Just the soft limit is lowered, since raising the hard one again would need privileges.
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  const bool written = store->setString(QStringLiteral("token"), QString(200, QLatin1Char('n')));
  // The limit holds for the whole process, a test log written to a file included, so it is lifted
  // before the expectations; the result waits in written.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(store->getString(QStringLiteral("token")), QStringLiteral("old"));
  EXPECT_EQ(testing::readFileBytes(path()), before);
  EXPECT_EQ(open()->getString(QStringLiteral("token")), QStringLiteral("old"));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.json")});
  EXPECT_FALSE(reports_.isEmpty());
}

TEST_F(FileKeyValueStoreTest, FileIsReadableByItsOwnerOnly) {
  auto store = open();
  ASSERT_TRUE(store->setString(QStringLiteral("token"), QStringLiteral("secret")));
  // Qt reports the current user's rights next to the owner's, so those two flags are masked out.
  // What is left must match exactly: one group or other bit fails the test.
  EXPECT_EQ(QFile::permissions(path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(FileKeyValueStoreTest, MissingFolderIsCreatedAndAFolderInTheFilesPlaceIsKeptAside) {
  const QString nested = dir_.filePath(QStringLiteral("a/b/settings.json"));
  FileKeyValueStore created(nested);
  EXPECT_TRUE(created.setInt(QStringLiteral("n"), 1));
  EXPECT_TRUE(QFile::exists(nested));

  // Something that exists but is not a file is never replaced: it is kept
  // aside with what it holds, and the store starts empty.
  ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/inner")));
  EXPECT_TRUE(open()->keys().isEmpty());
  // inner is still there, so the folder was moved with its content.
  EXPECT_TRUE(QFileInfo(path() + QStringLiteral(".corrupt/inner")).isDir());
}

TEST(InMemoryKeyValueStore, RejectsUnstorableValuesAndFailedWritesKeepTheOldValue) {
  InMemoryKeyValueStore store;
  EXPECT_TRUE(store.setDouble(QStringLiteral("d"), 1.5));
  // JSON has no notation for NaN or infinity; setDouble refuses them and 1.5 stays.
  EXPECT_FALSE(store.setDouble(QStringLiteral("d"), std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(store.setDouble(QStringLiteral("d"), std::numeric_limits<double>::infinity()));
  EXPECT_EQ(store.getDouble(QStringLiteral("d")), 1.5);

  store.setFailWrites(true);
  EXPECT_FALSE(store.setDouble(QStringLiteral("d"), 2.5));
  EXPECT_FALSE(store.remove(QStringLiteral("d")));
  EXPECT_EQ(store.getDouble(QStringLiteral("d")), 1.5);
}

}  // namespace
}  // namespace oklavo
