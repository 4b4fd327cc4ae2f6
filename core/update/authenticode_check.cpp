/*
 * Decides whether a PE file is unchanged since signing and comes from a given publisher, with
 * OpenSSL doing the cryptography. checkAuthenticode maps the file, readLayout finds the byte
 * ranges that the digest skips, and the PKCS#7 data in the certificate table is parsed for the
 * digest it declares. Comparing that value with imageDigest ties the mapped bytes to the signed
 * content, and PKCS7_verify then ties the content to a signer and a trusted root. Both links are
 * needed, as neither alone shows that these bytes were signed. Refusals come back as a result with
 * a failure text.
 */
#include "core/update/authenticode_check.h"

#include <QFile>
#include <cstring>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace oklavo {

namespace {

// OpenSSL objects freed with their owner.
template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* p) const { Free(p); }
};
using Bio = std::unique_ptr<BIO, Freer<BIO, BIO_free_all>>;
using Pkcs7 = std::unique_ptr<PKCS7, Freer<PKCS7, PKCS7_free>>;
using Store = std::unique_ptr<X509_STORE, Freer<X509_STORE, X509_STORE_free>>;
using Md = std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX, EVP_MD_CTX_free>>;
// Frees the stack but not the certificates in it: PKCS7_get0_signers returns pointers that the
// PKCS7 still owns, so freeing the elements here would free them twice.
void freeCertStack(STACK_OF(X509)* s) { sk_X509_free(s); }
using Signers = std::unique_ptr<STACK_OF(X509), Freer<STACK_OF(X509), freeCertStack>>;

// Compared as dotted text, so OpenSSL needs no NID for it.
constexpr char kIndirectDataOid[] = "1.3.6.1.4.1.311.2.1.4";
constexpr quint16 kCertRevision2 = 0x0200;
constexpr quint16 kCertTypePkcsSignedData = 0x0002;

// Assembling byte by byte works at any alignment and on any host byte order: the bytes 0B 02 give
// 0x020B.
quint16 le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int.
quint32 le32(const uchar* p) { return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24); }

AuthenticodeResult refused(QString why) { return AuthenticodeResult{false, std::move(why), {}}; }

// Where the parts of the file that the image digest leaves out lie.
struct PeLayout {
  // Offsets count from the start of the file. The checksum takes 4 bytes and the security entry 8,
  // which imageDigest relies on when it steps over them.
  qint64 checksumOffset = 0;
  qint64 securityEntryOffset = 0;
  qint64 tableOffset = 0;
  qint64 tableSize = 0;
};

// Follows the headers from the DOS stub to the certificate-table entry. Every refusal fills `why`,
// which the caller passes on as the failure text.
std::optional<PeLayout> readLayout(const uchar* data, qint64 size, QString& why) {
  if (size < 0x40 || data[0] != 'M' || data[1] != 'Z') {
    why = QStringLiteral("not a program file");
    return std::nullopt;
  }
  // Held in 64 bits, so adding to a 32-bit offset from the file cannot wrap around.
  const qint64 pe = le32(data + 0x3C);
  // The 24 bytes are the 4-byte signature and the 20-byte COFF header, which must both fit before
  // the end of the file.
  if (pe < 0x40 || pe > size - 24 || std::memcmp(data + pe, "PE\0\0", 4) != 0) {
    why = QStringLiteral("no PE header");
    return std::nullopt;
  }
  const qint64 optional = pe + 24;
  const qint64 optionalSize = le16(data + pe + 20);
  if (optional + optionalSize > size || optionalSize < 96) {
    why = QStringLiteral("optional header cut off");
    return std::nullopt;
  }
  const quint16 magic = le16(data + optional);
  // PE32 and PE32+ have fields of different widths, so the directory count lies 16 bytes further
  // on in the second.
  qint64 countOffset = 0;
  if (magic == 0x10b) {
    countOffset = optional + 92;
  } else if (magic == 0x20b) {
    countOffset = optional + 108;
  } else {
    why = QStringLiteral("unknown optional header");
    return std::nullopt;
  }
  const qint64 directories = countOffset + 4;
  if (le32(data + countOffset) < 5 || directories + 5 * 8 > optional + optionalSize) {
    why = QStringLiteral("no certificate-table entry");
    return std::nullopt;
  }
  PeLayout layout;
  layout.checksumOffset = optional + 64;
  // The certificate table is directory entry 4, and entries are 8 bytes long. In a PE32 file with
  // pe = 128, optional is 152, the count is at 244, the directories start at 248 and this entry is
  // at 280.
  layout.securityEntryOffset = directories + 4 * 8;
  // Unlike the other directory entries, this one holds a file offset and not a memory address, so
  // it can be used on the mapped file directly.
  layout.tableOffset = le32(data + layout.securityEntryOffset);
  layout.tableSize = le32(data + layout.securityEntryOffset + 4);
  if (layout.tableOffset == 0 || layout.tableSize == 0) {
    why = QStringLiteral("not signed");
    return std::nullopt;
  }
  // The table is the file's tail: nothing outside the digest may follow it.
  if (layout.tableOffset < optional + optionalSize || layout.tableOffset + layout.tableSize != size ||
      layout.tableSize < 8) {
    why = QStringLiteral("certificate table out of place");
    return std::nullopt;
  }
  return layout;
}

// The DER contents (after tag and length) of the element at `p`, and the
// position after it.
struct Der {
  const uchar* contents = nullptr;
  long length = 0;
  int tag = 0;
  int cls = 0;
  const uchar* next = nullptr;
};

// ASN1_get_object moves q past the tag and length and sets bit 0x80 in its result on an error. The
// returned pointers lie in the caller's buffer and must not outlive it.
std::optional<Der> readDer(const uchar* p, long available) {
  Der der;
  const uchar* q = p;
  const int flags = ASN1_get_object(&q, &der.length, &der.tag, &der.cls, available);
  if (flags & 0x80) return std::nullopt;
  // q - p is the header size: with 10 bytes available and a 2-byte header, at most 8 content bytes
  // are accepted.
  if (der.length > available - (q - p)) return std::nullopt;
  der.contents = q;
  der.next = q + der.length;
  return der;
}

// The digest algorithm and value of an SpcIndirectDataContent (given whole).
bool readIndirectDigest(const uchar* p, long length, const EVP_MD*& md, QByteArray& digest) {
  // The shape walked is SEQUENCE { data, info SEQUENCE { algorithm SEQUENCE { OID, ... }, OCTET
  // STRING } }. The data element is only stepped over, through its `next`.
  const auto outer = readDer(p, length);
  if (!outer || outer->tag != V_ASN1_SEQUENCE) return false;
  const auto data = readDer(outer->contents, outer->length);
  if (!data || data->tag != V_ASN1_SEQUENCE) return false;
  // The limit is what remains of the parent, so a sibling cannot reach past the element that holds
  // it.
  const auto info = readDer(data->next, long(outer->next - data->next));
  if (!info || info->tag != V_ASN1_SEQUENCE) return false;
  const auto algorithm = readDer(info->contents, info->length);
  if (!algorithm || algorithm->tag != V_ASN1_SEQUENCE) return false;
  // d2i_ASN1_OBJECT advances the pointer it is given, hence the separate copy.
  const uchar* oidStart = algorithm->contents;
  ASN1_OBJECT* oid = d2i_ASN1_OBJECT(nullptr, &oidStart, algorithm->length);
  if (!oid) return false;
  const int nid = OBJ_obj2nid(oid);
  ASN1_OBJECT_free(oid);
  // SHA-1 no longer counts.
  if (nid == NID_sha256) md = EVP_sha256();
  else if (nid == NID_sha384) md = EVP_sha384();
  else if (nid == NID_sha512) md = EVP_sha512();
  else return false;
  const auto value = readDer(algorithm->next, long(info->next - algorithm->next));
  if (!value || value->tag != V_ASN1_OCTET_STRING) return false;
  digest = QByteArray(reinterpret_cast<const char*>(value->contents), int(value->length));
  return true;
}

// Hashes three runs around the fields that signing itself changes. With the checksum at 216 and
// the entry at 280 they are [0, 216), [220, 280) and [288, tableOffset). Gives an empty array when
// OpenSSL fails or a run is out of order.
QByteArray imageDigest(const uchar* data, qint64 size, const PeLayout& layout, const EVP_MD* md) {
  Md ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
  const std::pair<qint64, qint64> parts[] = {
      {0, layout.checksumOffset},
      {layout.checksumOffset + 4, layout.securityEntryOffset},
      {layout.securityEntryOffset + 8, layout.tableOffset},
  };
  for (const auto& [from, to] : parts) {
    // A negative run length would become a huge size_t in the update call.
    if (to < from || to > size) return {};
    if (EVP_DigestUpdate(ctx.get(), data + from, size_t(to - from)) != 1) return {};
  }
  QByteArray out(EVP_MD_size(md), '\0');
  unsigned int written = 0;
  if (EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<uchar*>(out.data()), &written) != 1) return {};
  out.truncate(int(written));
  (void)size;
  return out;
}

QString commonName(X509* certificate) {
  X509_NAME* subject = X509_get_subject_name(certificate);
  // Starting from -1 searches the whole subject and takes its first common name.
  const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
  if (index < 0) return {};
  ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, value);
  if (length < 0) return {};
  // The explicit length keeps a zero byte inside the name instead of ending the name there. The
  // buffer is OpenSSL's and can go once QString has its copy.
  const QString name = QString::fromUtf8(reinterpret_cast<const char*>(utf8), length);
  OPENSSL_free(utf8);
  return name;
}

// Reads certificates until one cannot be read, which is also how the end of the data shows.
// Returns null when none was added, so the caller can tell a missing root from a failed chain.
Store storeOf(const QByteArray& pem) {
  Store store(X509_STORE_new());
  Bio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())));
  int added = 0;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    // The store takes its own reference, so the X509_free below drops only the local one.
    if (X509_STORE_add_cert(store.get(), certificate) == 1) ++added;
    X509_free(certificate);
  }
  if (added == 0) return nullptr;
  // The code-signing use is checked on the signer itself below.
  X509_STORE_set_purpose(store.get(), X509_PURPOSE_ANY);
  return store;
}

}  // namespace

AuthenticodeResult checkAuthenticode(const QString& path, const QString& publisher, const QByteArray& trustedRootsPem) {
  // A signer without a common name yields an empty string, which would equal an empty publisher in
  // the last comparison.
  if (publisher.isEmpty()) return refused(QStringLiteral("no publisher configured"));
  Store store = storeOf(trustedRootsPem);
  if (!store) return refused(QStringLiteral("no trusted root configured"));
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return refused(QStringLiteral("file cannot be read"));
  const qint64 size = file.size();
  if (size <= 0) return refused(QStringLiteral("empty file"));
  // The mapping lasts as long as `file`, and so do all pointers derived from `data`.
  const uchar* data = file.map(0, size);
  if (!data) return refused(QStringLiteral("file cannot be mapped"));
  QString why;
  const std::optional<PeLayout> layout = readLayout(data, size, why);
  if (!layout) return refused(why);

  // The first WIN_CERTIFICATE of the table: PKCS#7 signed data.
  const uchar* table = data + layout->tableOffset;
  // The length includes the 8-byte header: an entry of 4664 bytes holds 4656 bytes of PKCS#7 data.
  const qint64 certLength = le32(table);
  if (certLength < 8 || certLength > layout->tableSize || le16(table + 4) != kCertRevision2 ||
      le16(table + 6) != kCertTypePkcsSignedData) {
    return refused(QStringLiteral("no PKCS#7 signature in the certificate table"));
  }
  const uchar* der = table + 8;
  Pkcs7 p7(d2i_PKCS7(nullptr, &der, long(certLength - 8)));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign || !p7->d.sign->contents) {
    return refused(QStringLiteral("signature unreadable"));
  }
  PKCS7* content = p7->d.sign->contents;
  char oid[64] = {};
  OBJ_obj2txt(oid, sizeof oid, content->type, 1);
  if (std::strcmp(oid, kIndirectDataOid) != 0 || !content->d.other || content->d.other->type != V_ASN1_SEQUENCE) {
    return refused(QStringLiteral("signature holds no program digest"));
  }
  // For a SEQUENCE, OpenSSL keeps the whole encoding including tag and length, so both parses of
  // it start at the outer tag.
  const ASN1_STRING* indirect = content->d.other->value.sequence;
  const EVP_MD* md = nullptr;
  QByteArray signedDigest;
  if (!readIndirectDigest(indirect->data, indirect->length, md, signedDigest)) {
    return refused(QStringLiteral("signed digest unreadable or of a weak algorithm"));
  }
  // Until PKCS7_verify succeeds below, the signed digest is only a claim made by the file.
  if (imageDigest(data, size, *layout, md) != signedDigest) return refused(QStringLiteral("file does not match its signature"));

  // What the signature covers is the content of the SEQUENCE, without its
  // tag and length.
  const auto seq = readDer(indirect->data, indirect->length);
  if (!seq) return refused(QStringLiteral("signed content unreadable"));
  // The BIO reads straight from memory owned by p7 and makes no copy, so p7 has to outlive it.
  Bio signedContent(BIO_new_mem_buf(seq->contents, int(seq->length)));
  // Requiring a single signer means that the certificate checked for name and use is the one whose
  // signature was verified.
  Signers signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
  if (!signers || sk_X509_num(signers.get()) != 1) return refused(QStringLiteral("not exactly one signer"));
  X509* signer = sk_X509_value(signers.get(), 0);
  AuthenticodeResult result;
  // Set before verification so that the refusals below can name the signer too. The name is
  // unproven while `valid` is false.
  result.signer = commonName(signer);
  if (PKCS7_verify(p7.get(), nullptr, store.get(), signedContent.get(), nullptr, PKCS7_BINARY) != 1) {
    result.failure = QStringLiteral("signature or chain not valid");
    return result;
  }
  // The flag is tested first because OpenSSL reports all usage bits as set when the certificate
  // has no extended key usage extension.
  if (!(X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) || !(X509_get_extended_key_usage(signer) & XKU_CODE_SIGN)) {
    result.failure = QStringLiteral("signer is not for code signing");
    return result;
  }
  if (result.signer != publisher) {
    result.failure = QStringLiteral("signed by another publisher");
    return result;
  }
  result.valid = true;
  return result;
}

}  // namespace oklavo
