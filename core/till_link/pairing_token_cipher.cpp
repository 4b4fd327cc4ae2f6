/*
 * Seals a device token for the pairing answer and opens it again. encrypt draws a nonce and hands
 * over to encryptWithNonce, which builds nonce, ciphertext and tag in one buffer and encodes it;
 * decryptNow decodes the text and cuts it at the same fixed lengths. Both directions build their
 * additional data with tokenAdditionalData, so a change there has to reach both tills together.
 * Sealing reports failure by throwing, opening by returning none.
 */
#include "core/till_link/pairing_token_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QStringDecoder>
#include <memory>
#include <stdexcept>

#include "core/till_link/link_protocol_words.h"

namespace oklavo {

namespace {

constexpr std::size_t tokenTagBytes = 16;

// Label, device id and request id joined by '|', for example <label>|till-7|r1. Without a request
// id the text ends in the second '|', so none and an empty id give the same bytes.
std::string tokenAdditionalData(std::string_view slaveDeviceId, std::optional<std::string_view> requestId) {
  std::string aad(link_words::tokenAdditionalDataLabel);
  aad.push_back('|');
  aad.append(slaveDeviceId);
  aad.push_back('|');
  if (requestId) aad.append(*requestId);
  return aad;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

const unsigned char* bytePointer(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

bool validUtf8(std::string_view bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder works lazily: only the conversion to QString runs it, so hasError means something
  // only after this line. Stateless makes a sequence cut off at the end count as an error too.
  const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !decoder.hasError();
}

}  // namespace

namespace link_crypto {

std::optional<std::string> base64UrlDecode(std::string_view text) {
  std::string standard(text);
  while (!standard.empty() && standard.back() == '=') standard.pop_back();
  for (char& c : standard) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (c == '-') {
      c = '+';
    } else if (c == '_') {
      c = '/';
    } else if (!plain) {
      // This also refuses '+' and '/' of the ordinary alphabet, and a '=' anywhere but at the end.
      return std::nullopt;
    }
  }
  // One character left over carries 6 bits, too few for a byte, so no encoder yields such a
  // length.
  if (standard.size() % 4 == 1) return std::nullopt;
  // For 22 characters, 22 % 4 is 2, so 2 fill characters make 24.
  const std::size_t fill = (4 - standard.size() % 4) % 4;
  standard.append(fill, '=');
  std::string out(standard.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytePointer(standard),
                                     static_cast<int>(standard.size()));
  if (length < 0) return std::nullopt;
  // EVP_DecodeBlock counts the fill as zero bytes: 24 characters report 18 bytes, and taking off
  // the fill of 2 leaves the real 16.
  out.resize(static_cast<std::size_t>(length) - fill);
  return out;
}

}  // namespace link_crypto

// The nonce must not repeat under the same key: GCM would then give away the XOR of the two tokens
// and lose its protection against forged texts.
std::string PairingTokenCipher::encryptWithNonce(std::string_view slaveDeviceId, const LinkKey& key,
                                                 std::optional<std::string_view> requestId,
                                                 std::string_view deviceToken, const Nonce& nonce) {
  const std::string aad = tokenAdditionalData(slaveDeviceId, requestId);
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string out(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  // GCM ciphertext is as long as its plaintext, so a 43-character token takes 12 + 43 + 16 = 71
  // bytes. The pointer below is taken after this resize, which may move the buffer.
  out.resize(nonce.size() + deviceToken.size() + tokenTagBytes);
  auto* cipherText = reinterpret_cast<unsigned char*>(out.data() + nonce.size());
  int length = 0;
  int finalLength = 0;
  // The order is fixed by GCM: additional data first (the update without an output buffer), then
  // the token, and the tag can be read only after the final step. The 12-byte nonce is the
  // cipher's default length, so none is set.
  if (!context || EVP_EncryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1 ||
      EVP_EncryptUpdate(context.get(), nullptr, &length, bytePointer(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_EncryptUpdate(context.get(), cipherText, &length, bytePointer(deviceToken),
                        static_cast<int>(deviceToken.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), cipherText + length, &finalLength) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tokenTagBytes),
                          cipherText + deviceToken.size()) != 1) {
    throw std::runtime_error("AES-256-GCM unavailable");
  }
  return link_crypto::base64UrlNoFill(out);
}

std::optional<std::string> PairingTokenCipher::decryptNow(std::string_view slaveDeviceId, std::string_view tokenEnc,
                                                          const LinkKey& key,
                                                          std::optional<std::string_view> requestId) {
  const std::optional<std::string> raw = link_crypto::base64UrlDecode(tokenEnc);
  // At least 12 + 1 + 16 = 29 bytes, which keeps the subtractions below from wrapping and refuses
  // an empty token.
  if (!raw || raw->size() < std::tuple_size_v<Nonce> + 1 + tokenTagBytes) return std::nullopt;
  const std::string aad = tokenAdditionalData(slaveDeviceId, requestId);
  const std::string_view all(*raw);
  const std::string_view nonce = all.substr(0, std::tuple_size_v<Nonce>);
  const std::string_view tag = all.substr(all.size() - tokenTagBytes);
  const std::string_view cipherText = all.substr(nonce.size(), all.size() - nonce.size() - tokenTagBytes);
  CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  std::string plain(cipherText.size(), '\0');
  int length = 0;
  int finalLength = 0;
  // The update already writes plaintext before anything is proved; only the final step compares
  // the tag, which must be set before it. Hence plain leaves this function only after the whole
  // chain has succeeded.
  if (!context ||
      EVP_DecryptInit_ex2(context.get(), EVP_aes_256_gcm(), key.data(), bytePointer(nonce), nullptr) != 1 ||
      EVP_DecryptUpdate(context.get(), nullptr, &length, bytePointer(aad), static_cast<int>(aad.size())) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, bytePointer(cipherText),
                        static_cast<int>(cipherText.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tokenTagBytes),
                          const_cast<char*>(tag.data())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength) != 1) {
    return std::nullopt;
  }
  if (!validUtf8(plain)) return std::nullopt;
  return plain;
}

// The parameters are taken by value so that the coroutine owns the texts its views point into.
QCoro::Task<std::string> PairingTokenCipher::encrypt(std::string slaveDeviceId, LinkKey key,
                                                     std::optional<std::string> requestId, std::string deviceToken) {
  Nonce nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
    throw std::runtime_error("secure random source unavailable");
  }
  co_return encryptWithNonce(slaveDeviceId, key, requestId ? std::optional<std::string_view>(*requestId) : std::nullopt,
                             deviceToken, nonce);
}

QCoro::Task<std::optional<std::string>> PairingTokenCipher::decrypt(std::string slaveDeviceId, std::string tokenEnc,
                                                                    LinkKey key,
                                                                    std::optional<std::string> requestId) {
  co_return decryptNow(slaveDeviceId, tokenEnc, key,
                       requestId ? std::optional<std::string_view>(*requestId) : std::nullopt);
}

}  // namespace oklavo
