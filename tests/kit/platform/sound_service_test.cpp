/*
 * Plays the beep through the real service, with and without the media module, loads good and bad
 * module files, and reads the header of the shipped WAV. A beep that cannot be played still
 * completes its task, so the tests learn of it from failureLogged(), lastFailure() and started().
 * The module that mediaModule() hands out is shared: its path also tells the loading test where to
 * find a library without the entry.
 */
#include "kit/platform/sound_service.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtEndian>

#include "core/media/media_module.h"
#include "tests/support/async.h"
#include "tests/support/barcode_images.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::awaitTask;

TEST(SoundService, BeepNeitherFailsNorWaitsAndAMissingOutputIsLoggedOnce) {
  // The real player, through the media module found next to the library.
  MultimediaSoundService sound;
  for (int i = 0; i < 3; ++i) awaitTask(sound.playBeep(), 2s);
  if (QMediaDevices::defaultAudioOutput().isNull()) {
    // A machine without audio (CI): given up on quietly, once.
    EXPECT_TRUE(sound.failureLogged());
    EXPECT_EQ(sound.lastFailure(), QStringLiteral("no audio output"));
    EXPECT_EQ(sound.started(), 0);
  } else {
    EXPECT_EQ(sound.started(), 3);
  }
  ASSERT_NE(mediaModule(), nullptr) << mediaModuleError().toStdString();
  EXPECT_EQ(QFileInfo(mediaModulePath()).fileName(), QString::fromLatin1(media::kMediaModuleFile));
}

TEST(SoundService, WithoutTheMediaModuleTheBeepIsGivenUpOnAndLoggedOnce) {
  int asked = 0;
  // This loader stands where the real one would and returns null. It must be asked for each of the
  // three beeps, so asked ends at 3 although started() stays 0.
  MultimediaSoundService sound(QUrl(QString::fromLatin1(MultimediaSoundService::kBeepAsset)), [&asked] {
    ++asked;
    return static_cast<media::MediaFunctions*>(nullptr);
  });
  for (int i = 0; i < 3; ++i) awaitTask(sound.playBeep(), 2s);
  EXPECT_TRUE(sound.failureLogged());
  EXPECT_EQ(sound.lastFailure(), QStringLiteral("the media module cannot be loaded"));
  EXPECT_EQ(sound.started(), 0);
  EXPECT_EQ(asked, 3);
}

// A module that is missing, not a library, or a library without the entry is
// refused with its reason; the built one is loaded and reads a code.
TEST(MediaModule, LoadsOnlyALibraryWithTheEntry) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString notALibrary = dir.filePath(QStringLiteral("liboklavo_media.so"));
  {
    // The inner scope closes the file, which flushes the text to disk before the loader opens it.
    QFile file(notALibrary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
  }
  const QString besideIt = QFileInfo(mediaModulePath()).absolutePath();
  const QString withoutEntry = QFileInfo(besideIt + QStringLiteral("/libapp.so")).absoluteFilePath();
  ASSERT_TRUE(QFileInfo::exists(withoutEntry)) << withoutEntry.toStdString();
  for (const QString& path : {dir.filePath(QStringLiteral("missing.so")), notALibrary, withoutEntry}) {
    // A fresh string for each path, so that the reason left by one refusal cannot satisfy the
    // check of the next.
    QString error;
    EXPECT_EQ(loadMediaModule(path, &error), nullptr) << path.toStdString();
    EXPECT_FALSE(error.isEmpty()) << path.toStdString();
  }
  QString error;
  media::MediaFunctions* module = loadMediaModule(mediaModulePath(), &error);
  ASSERT_NE(module, nullptr) << error.toStdString();
  // Loading the same path again must give the very table mediaModule() returns, not a second one.
  EXPECT_EQ(module, mediaModule());
  // The last digit is the EAN-13 check digit: 8 + 8 = 16 from the odd places, 3 * (6 + 1) = 21
  // from the even ones, and 37 needs 3 to reach 40.
  const QString code = QStringLiteral("8680000000013");
  const BarcodeCapture read = module->decodeBarcodes(testing::ean13Image(code), {ScanBarcodeFormat::ean13});
  ASSERT_EQ(read.barcodes.size(), 1u);
  EXPECT_EQ(read.barcodes[0].rawValue, code);
}

// The shipped beep: 16-bit PCM WAV, mono, shorter than a third of a second.
TEST(SoundService, ShippedBeepIsAShortPcmWav) {
  QFile file(QStringLiteral(":/assets/voice/beep_voice.wav"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray data = file.readAll();
  // 44 bytes is a plain PCM header: 12 for RIFF, 24 for the format chunk, 8 for the data chunk's
  // head. The fixed offsets below rely on that layout.
  ASSERT_GE(data.size(), 44);
  EXPECT_EQ(data.left(4), QByteArray("RIFF"));
  EXPECT_EQ(data.mid(8, 4), QByteArray("WAVE"));
  const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(data.constData() + at); };
  const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(data.constData() + at); };
  EXPECT_EQ(u16(20), 1) << "PCM";
  EXPECT_EQ(u16(22), 1) << "mono";
  EXPECT_EQ(u16(34), 16) << "16-bit";
  // Data bytes divided by bytes per second. At 88200 bytes per second, 17640 bytes of data would
  // last 0.2 s and pass.
  const double seconds = double(u32(40)) / double(u32(28));
  EXPECT_GT(seconds, 0.05);
  EXPECT_LT(seconds, 0.3);
}

}  // namespace
}  // namespace oklavo
