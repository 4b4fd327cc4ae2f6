#pragma once
// The code signature of a Windows program file checked without Windows: the
// PKCS#7 signed data in the file's certificate table must be valid, its
// signer must chain to one of the given roots, carry the code-signing use
// and name the expected publisher (its subject's common name), and the
// digest it signs must be the file's own image digest (the file without its
// checksum, its certificate-table entry and the table itself).

#include <QByteArray>
#include <QString>

namespace oklavo {

struct AuthenticodeResult {
  bool valid = false;
  // Why it is not, for a log line.
  QString failure;
  // The signer's common name, when a signer was found.
  QString signer;
};

// `trustedRootsPem`: one or more PEM certificates.
AuthenticodeResult checkAuthenticode(const QString& path, const QString& publisher, const QByteArray& trustedRootsPem);

}  // namespace oklavo
