/*
 * Checks each incoming frame against the key, the direction and the counter of the last accepted
 * frame. An accepted frame moves that counter on, and a refused one is logged and changes nothing.
 * Frames must therefore be read in their order of arrival through the same verifier.
 */
#include "core/till_link/link_frame_verifier.h"

#include <openssl/crypto.h>

#include "core/utils/project_logger.h"

namespace oklavo {

QString rejectReasonName(MessageRejectReason reason) {
  switch (reason) {
    case MessageRejectReason::malformed:
      return QStringLiteral("malformed");
    case MessageRejectReason::unsupportedVersion:
      return QStringLiteral("unsupportedVersion");
    case MessageRejectReason::badSignature:
      return QStringLiteral("badSignature");
    case MessageRejectReason::replayedCounter:
      return QStringLiteral("replayedCounter");
  }
  return QStringLiteral("malformed");
}

LinkFrameVerifier::LinkFrameVerifier(QString logPrefix, MessageDirection inbound, const LinkKey& key,
                                     std::int64_t lastInboundCounter)
    : logPrefix_(std::move(logPrefix)), inbound_(inbound), key_(key), lastInbound_(lastInboundCounter) {}

// Wipes this object's key copy. A plain memset just before destruction could be optimised away.
LinkFrameVerifier::~LinkFrameVerifier() { OPENSSL_cleanse(key_.data(), key_.size()); }

MessageVerification LinkFrameVerifier::read(const LinkFrame& frame) {
  const QString* text = std::get_if<QString>(&frame);
  // Starting from a refusal means that a binary frame is turned down as malformed without reaching
  // the codec.
  MessageVerification verdict = MessageRejected{MessageRejectReason::malformed};
  QByteArray utf8;
  if (text) {
    utf8 = text->toUtf8();
    verdict = SignedMessageCodec::verify(inbound_, key_, lastInbound_, std::string_view(utf8.constData(), utf8.size()));
  }
  if (const auto* accepted = std::get_if<MessageAccepted>(&verdict)) {
    // Moved only on acceptance: with 7 stored, a badly signed frame that claims 900 leaves 7 in
    // place, so it cannot shut out the peer's next genuine frames.
    lastInbound_ = accepted->envelope.counter;
    return verdict;
  }
  const MessageRejectReason reason = std::get<MessageRejected>(verdict).reason;
  // Only what the codec recognises of the header: a wire name of the known
  // set, never text of the peer's choosing.
  QString type = QStringLiteral("-");
  if (text) {
    if (const auto header = SignedMessageCodec::peekHeader(std::string_view(utf8.constData(), utf8.size()));
        header && header->type) {
      const std::string_view wire = messageTypeWire(*header->type);
      type = QString::fromLatin1(wire.data(), qsizetype(wire.size()));
    }
  }
  // Text is counted in UTF-16 code units and binary in bytes, so "é" logs as 1 although its UTF-8
  // form has two bytes.
  const qsizetype length = text ? text->size() : std::get<QByteArray>(frame).size();
  ProjectLogger::error(lcTillLink(), logPrefix_ + QStringLiteral("frame refused reason=") + rejectReasonName(reason) +
                                         QStringLiteral(" type=") + type + QStringLiteral(" kind=") +
                                         (text ? QStringLiteral("text") : QStringLiteral("binary")) +
                                         QStringLiteral(" length=") + QString::number(length));
  return verdict;
}

}  // namespace oklavo
