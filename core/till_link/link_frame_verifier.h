#pragma once
// Reads one peer's envelopes off a link transport: each received frame is
// verified with the session's key and direction against the last counter
// accepted from that peer, and an accepted counter becomes the new last one
// (verification itself never stores it). A refused frame is dropped with one
// error line that names the reason, the type it claimed and its length,
// never the frame, its payload or its signature; a binary frame counts as
// malformed.
//
// What the session does with a refusal (the master closes with the
// reason's code, the linked till ends its session) is the caller's.

#include <QString>
#include <cstdint>

#include "core/till_link/link_transport.h"
#include "core/till_link/signed_message_codec.h"

namespace oklavo {

// The reason's name as log lines write it ("badSignature", ...).
QString rejectReasonName(MessageRejectReason reason);

class LinkFrameVerifier {
 public:
  // `logPrefix` opens each line ("SlaveLink: ", "MasterSession: ").
  LinkFrameVerifier(QString logPrefix, MessageDirection inbound, const LinkKey& key,
                    std::int64_t lastInboundCounter = 0);
  ~LinkFrameVerifier();
  LinkFrameVerifier(const LinkFrameVerifier&) = delete;
  LinkFrameVerifier& operator=(const LinkFrameVerifier&) = delete;

  MessageVerification read(const LinkFrame& frame);
  std::int64_t lastInboundCounter() const { return lastInbound_; }

 private:
  QString logPrefix_;
  MessageDirection inbound_;
  LinkKey key_;
  std::int64_t lastInbound_;
};

}  // namespace oklavo
