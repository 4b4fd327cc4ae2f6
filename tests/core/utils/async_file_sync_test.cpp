#include "core/utils/async_file_sync.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <system_error>
#include <vector>

#include "tests/support/async.h"

namespace oklavo {
namespace {

using testing::awaitTask;

// The flush of a written file finishes with the event loop running, a file
// that is not there has nothing to flush, and one that cannot be opened for
// the flush fails the task instead of passing for flushed.
TEST(AsyncFileSync, FlushesAWrittenFileAndFailsOnOneItCannotOpen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString written = dir.filePath(QStringLiteral("log"));
  {
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(64 * 1024, 'x'));
  }
  AsyncFileSync flusher;
  // Several at once: each ends, in whatever order the kernel finishes them.
  std::vector<QCoro::Task<void>> flushes;
  for (int i = 0; i < 4; ++i) flushes.push_back(flusher.dataSync(written));
  for (auto& flush : flushes) EXPECT_NO_THROW(awaitTask(std::move(flush)));
  EXPECT_NO_THROW(awaitTask(flusher.dataSync(dir.filePath(QStringLiteral("missing")))));
  // A name too long for the file system cannot be opened.
  EXPECT_THROW(awaitTask(flusher.dataSync(dir.filePath(QString(300, QLatin1Char('n'))))), std::system_error);
}

// A descriptor the caller keeps is flushed as often as asked and left open
// for the next flush; one that is not open fails the task.
TEST(AsyncFileSync, FlushesADescriptorItIsGivenAndLeavesItOpen) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath(QStringLiteral("log")));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const int fd = file.handle();
  AsyncFileSync flusher;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(file.write(QByteArray(16 * 1024, char('a' + round))), 16 * 1024);
    ASSERT_TRUE(file.flush());
    std::vector<QCoro::Task<void>> flushes;
    for (int i = 0; i < 3; ++i) flushes.push_back(flusher.dataSync(fd));
    for (auto& flush : flushes) EXPECT_NO_THROW(awaitTask(std::move(flush)));
    EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor was closed";
  }
  EXPECT_THROW(awaitTask(flusher.dataSync(-1)), std::system_error);
}

}  // namespace
}  // namespace oklavo
