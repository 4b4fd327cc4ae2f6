/*
 * Builds a tiny program file byte by byte and signs it by running command-line tools in a
 * temporary folder. The signing kit makes its keys and certificates once, roots before the leaves
 * they issue, and later signings reuse them through fixed file names in that folder. Check that
 * the kit is ready before signing; unsigned bytes go in and signed bytes come back, where an empty
 * result means failure.
 */
#pragma once
// Windows installers for the self-update tests: a small valid program file
// (PE32+) with a payload of any size, and code signatures made with
// osslsigncode by certificates of a test root made with the openssl tool:
// the publisher the till trusts, another publisher under the same root, and
// the same publisher's name under a foreign root.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>
#include <memory>

namespace oklavo::testing {

// Two leaves carry this name, one under each root, so only the chain tells them apart.
inline constexpr char kTestPublisher[] = "Oklavo Test Publisher";

// One section of code ("ret") followed by `payload`, padded to the file
// alignment.
inline QByteArray minimalProgramFile(const QByteArray& payload) {
  constexpr int kFileAlign = 0x200;
  // Rounds the code byte plus payload up to whole 512-byte blocks: an empty payload gives 512, 511
  // bytes still give 512, and 512 bytes give 1024.
  const int rawSize = ((1 + int(payload.size()) + kFileAlign - 1) / kFileAlign) * kFileAlign;
  QByteArray file(kFileAlign + rawSize, '\0');
  auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, file.data() + at); };
  auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, file.data() + at); };
  auto put64 = [&](int at, quint64 v) { qToLittleEndian(v, file.data() + at); };
  file[0] = 'M';
  file[1] = 'Z';
  put32(0x3C, 0x40);
  const int pe = 0x40;
  file.replace(pe, 4, QByteArray("PE\0\0", 4));
  put16(pe + 4, 0x8664);   // x86-64
  put16(pe + 6, 1);        // sections
  put16(pe + 20, 240);     // optional header size
  put16(pe + 22, 0x0022);  // executable, large-address aware
  // The signature takes 4 bytes and the COFF header 20, so the optional header starts at 0x58.
  const int opt = pe + 24;
  put16(opt, 0x20b);
  put32(opt + 4, quint32(rawSize));  // size of code
  put32(opt + 16, 0x1000);           // entry point
  put32(opt + 20, 0x1000);           // base of code
  put64(opt + 24, 0x140000000ULL);   // image base
  put32(opt + 32, 0x1000);           // section alignment
  put32(opt + 36, kFileAlign);
  put16(opt + 40, 6);                // OS version
  put16(opt + 48, 6);                // subsystem version
  // One page for the headers plus the section rounded up to pages: a raw size of 0x200 gives
  // 0x2000, 0x1200 gives 0x3000.
  const quint32 image = 0x1000 + ((quint32(rawSize) + 0xFFF) / 0x1000) * 0x1000;
  put32(opt + 56, image);            // size of image
  put32(opt + 60, kFileAlign);       // size of headers
  put16(opt + 68, 3);                // console
  put16(opt + 70, 0x8160);           // DLL characteristics
  put64(opt + 72, 0x100000);
  put64(opt + 80, 0x1000);
  put64(opt + 88, 0x100000);
  put64(opt + 96, 0x1000);
  // Sixteen empty entries of 8 bytes after the first 112 bytes make up the 240 declared as
  // optional header size.
  put32(opt + 108, 16);              // data directories
  const int section = opt + 240;
  file.replace(section, 5, QByteArray(".text"));
  put32(section + 8, quint32(1 + payload.size()));
  // File offset 0x200 is mapped at 0x1000, the entry point set above, so the byte written there is
  // the first instruction run.
  put32(section + 12, 0x1000);
  put32(section + 16, quint32(rawSize));
  put32(section + 20, kFileAlign);
  put32(section + 36, 0x60000020);
  file[kFileAlign] = char(0xC3);
  file.replace(kFileAlign + 1, int(payload.size()), payload);
  return file;
}

// Owns the temporary folder with all keys and certificates. sign() works on the same two file
// names each time, so calls must not overlap.
class SigningKit {
 public:
  // Made once per test program; `error()` says why when it could not be.
  static SigningKit& shared() {
    static SigningKit kit;
    return kit;
  }

  bool ready() const { return error_.isEmpty(); }
  const QString& error() const { return error_; }
  QByteArray rootPem() const { return read(QStringLiteral("root.pem")); }

  enum class Signer { publisher, otherPublisher, foreignRoot };

  // `unsigned` signed by `signer`; empty when signing failed.
  QByteArray sign(const QByteArray& unsignedFile, Signer signer) {
    const QString name = signer == Signer::publisher        ? QStringLiteral("publisher")
                         : signer == Signer::otherPublisher ? QStringLiteral("other")
                                                            : QStringLiteral("foreign");
    const QString in = dir_.filePath(QStringLiteral("in.exe"));
    const QString out = dir_.filePath(QStringLiteral("out.exe"));
    // With the old output gone, the read at the end can only return what this call produced.
    QFile::remove(in);
    QFile::remove(out);
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(unsignedFile) != unsignedFile.size()) return {};
    file.close();
    if (!run(QStringLiteral("osslsigncode"),
             {QStringLiteral("sign"), QStringLiteral("-certs"), dir_.filePath(name + QStringLiteral(".pem")),
              QStringLiteral("-key"), dir_.filePath(name + QStringLiteral(".key")), QStringLiteral("-h"),
              QStringLiteral("sha256"), QStringLiteral("-n"), QStringLiteral("Oklavo"), QStringLiteral("-in"), in,
              QStringLiteral("-out"), out})) {
      return {};
    }
    return read(QStringLiteral("out.exe"));
  }

 private:
  SigningKit() {
    if (!dir_.isValid()) {
      error_ = QStringLiteral("no temporary folder");
      return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("osslsigncode")).isEmpty()) {
      error_ = QStringLiteral("openssl or osslsigncode missing (scripts/bootstrap installs them)");
      return;
    }
    writeText(QStringLiteral("ca.ext"), "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
    writeText(QStringLiteral("leaf.ext"),
              "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n");
    // The order matters: leaf() reads the issuer's .pem and .key, so each root comes before its
    // leaves, and the first failure skips the rest.
    const bool ok = selfSigned(QStringLiteral("root"), QStringLiteral("/CN=Oklavo Test Root")) &&
                    selfSigned(QStringLiteral("foreignroot"), QStringLiteral("/CN=Someone Else Root")) &&
                    leaf(QStringLiteral("publisher"), QStringLiteral("root"),
                         QStringLiteral("/CN=") + QString::fromLatin1(kTestPublisher)) &&
                    leaf(QStringLiteral("other"), QStringLiteral("root"), QStringLiteral("/CN=Another Publisher")) &&
                    leaf(QStringLiteral("foreign"), QStringLiteral("foreignroot"),
                         QStringLiteral("/CN=") + QString::fromLatin1(kTestPublisher));
    if (!ok && error_.isEmpty()) error_ = QStringLiteral("the test certificates could not be made");
  }

  // A file that cannot be opened gives an empty array, which sign() passes on as its failure
  // value.
  QByteArray read(const QString& name) const {
    QFile file(dir_.filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  void writeText(const QString& name, const QByteArray& text) {
    QFile file(dir_.filePath(name));
    if (file.open(QIODevice::WriteOnly)) file.write(text);
  }
  // Runs a tool to its end, for at most a minute, inside the temporary folder so that bare file
  // names resolve there. A tool that cannot start, times out, crashes or exits non-zero counts as
  // failed, and error_ gets its output; the channels are merged so that this includes what it
  // wrote to stderr.
  bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(dir_.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
      error_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
      return false;
    }
    return true;
  }
  // The key is left unencrypted (-nodes), so neither this step nor a later signing stops to ask
  // for a passphrase.
  bool selfSigned(const QString& name, const QString& subject) {
    return run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                name + QStringLiteral(".pem"), QStringLiteral("-subj"), subject, QStringLiteral("-days"),
                QStringLiteral("30"), QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
  }
  // Makes a key and a request first, then lets the issuer sign that request. The extensions come
  // from leaf.ext, which has to be written before; -CAcreateserial creates the issuer's serial
  // file when there is none yet.
  bool leaf(const QString& name, const QString& issuer, const QString& subject) {
    return run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                name + QStringLiteral(".csr"), QStringLiteral("-subj"), subject}) &&
           run(QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                QStringLiteral("-CA"), issuer + QStringLiteral(".pem"), QStringLiteral("-CAkey"),
                issuer + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                name + QStringLiteral(".pem"), QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
                QStringLiteral("leaf.ext")});
  }

  // Deletes the folder, private keys included, when the kit is destroyed.
  QTemporaryDir dir_;
  QString error_;
};

}  // namespace oklavo::testing
