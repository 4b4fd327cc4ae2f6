// The installer's signature as the till checks it off Windows: only a file
// signed by the configured publisher under the configured root, and not
// changed since, passes.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/update/authenticode_check.h"
#include "core/update/update_platform.h"
#include "tests/support/signed_installers.h"

namespace oklavo {
namespace {

using testing::SigningKit;

// Signs sample programs with a shared kit and writes them to a temporary directory, since the
// check under test reads its installer from a path.
class InstallerSignatureCheck : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a kit that could not be set up shows
  // its own error and not a string of refused signatures.
  void SetUp() override {
    ASSERT_TRUE(kit().ready()) << kit().error().toStdString();
    ASSERT_TRUE(dir.isValid());
  }
  static SigningKit& kit() { return SigningKit::shared(); }

  // Opening for writing empties an existing file, so a name can be used again. The file is closed
  // on return, before a check reads it.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  QTemporaryDir dir;
};

TEST_F(InstallerSignatureCheck, OnlyTheConfiguredPublisherUnderTheConfiguredRootPasses) {
  // The body is a run of 'x', so the 'y' written below is sure to change it.
  const QByteArray program = testing::minimalProgramFile(QByteArray(5000, 'x'));
  const QByteArray good = kit().sign(program, SigningKit::Signer::publisher);
  ASSERT_FALSE(good.isEmpty()) << kit().error().toStdString();
  QByteArray changedCode = good;
  changedCode[0x200 + 100] = 'y';
  QByteArray changedHeader = good;
  // The PE header starts at 0x40, and 24 bytes of signature and file header precede the optional
  // header. Offset 40 in that gives byte 128.
  changedHeader[0x40 + 24 + 40] = 7;  // the OS version, inside the digest
  QByteArray changedChecksum = good;
  // The checksum sits at 64 + 24 + 64 = byte 152. Authenticode leaves it out of the digest, so
  // changing it must not spoil the signature.
  changedChecksum[0x40 + 24 + 64] = char(changedChecksum[0x40 + 24 + 64] ^ 0x5A);  // outside the digest
  QByteArray appended = good + QByteArray("tail");
  QByteArray brokenSignature = good;
  // The signature lies at the end of the file, so this flips one bit within it and leaves the
  // program as it was.
  brokenSignature[brokenSignature.size() - 300] = char(brokenSignature[brokenSignature.size() - 300] ^ 0x01);

  struct Case {
    const char* name;
    QByteArray bytes;
    bool valid;
  };
  const Case cases[] = {
      {"signed by the publisher", good, true},
      {"checksum changed (not signed)", changedChecksum, true},
      {"code changed after signing", changedCode, false},
      {"header changed after signing", changedHeader, false},
      {"bytes appended after the signature", appended, false},
      {"signature bytes damaged", brokenSignature, false},
      {"not signed", program, false},
      {"another publisher under the root", kit().sign(program, SigningKit::Signer::otherPublisher), false},
      {"the publisher's name under a foreign root", kit().sign(program, SigningKit::Signer::foreignRoot), false},
      {"not a program file", QByteArray("MZ but nothing more than this"), false},
      {"empty", QByteArray(), false},
      {"cut off", good.left(good.size() / 2), false},
  };
  const QString publisher = QString::fromLatin1(testing::kTestPublisher);
  for (const Case& c : cases) {
    const QString path = write(QStringLiteral("case.exe"), c.bytes);
    const AuthenticodeResult result = checkAuthenticode(path, publisher, kit().rootPem());
    EXPECT_EQ(result.valid, c.valid) << c.name << ": " << result.failure.toStdString();
    // A refusal has to give a reason as well.
    if (!c.valid) {
      EXPECT_FALSE(result.failure.isEmpty()) << c.name;
    }
  }
}

TEST_F(InstallerSignatureCheck, NothingPassesWithoutAPublisherOrARoot) {
  const QString path =
      write(QStringLiteral("good.exe"), kit().sign(testing::minimalProgramFile("x"), SigningKit::Signer::publisher));
  const QString publisher = QString::fromLatin1(testing::kTestPublisher);
  // The same file passes with full settings first, so the refusals below come from the one setting
  // changed.
  EXPECT_TRUE(checkAuthenticode(path, publisher, kit().rootPem()).valid);
  EXPECT_FALSE(checkAuthenticode(path, QString(), kit().rootPem()).valid);
  EXPECT_FALSE(checkAuthenticode(path, publisher, QByteArray()).valid);
  // A root that cannot be read counts as no root.
  EXPECT_FALSE(checkAuthenticode(path, publisher, QByteArray("-----BEGIN CERTIFICATE-----\nnope\n")).valid);
  EXPECT_FALSE(checkAuthenticode(path, QStringLiteral("Oklavo Test"), kit().rootPem()).valid);

  // The platform's check is the same one.
  UpdatePlatformSettings settings;
  settings.publisher = publisher;
  settings.trustedRootsPem = kit().rootPem();
  EXPECT_TRUE(makeSystemUpdatePlatform(settings)->verifyInstaller(path).valid);
  settings.publisher = QStringLiteral("Another Publisher");
  // The platform is made anew from the changed settings, and the file that just passed is refused
  // because of the publisher alone.
  EXPECT_FALSE(makeSystemUpdatePlatform(settings)->verifyInstaller(path).valid);
}

}  // namespace
}  // namespace oklavo
