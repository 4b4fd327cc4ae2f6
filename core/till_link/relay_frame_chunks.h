#pragma once
// Link frames over the cloud relay are cut into chunk frames of bounded size
// and glued together again on the receiving till, below the envelope (the
// LAN web socket sends frames whole). A chunk frame:
//
//   {"id":"<uuid v4>","i":<index>,"n":<count>,"data":"<piece>"}
//
// `id` comes first, so every chunk frame begins with {"id":" and an envelope
// (which begins with {"v":) never does; that is the receiver's test.
//
// The reassembler keeps partial frames per relay pairing and bounds what a
// peer can make it hold, whatever it sends: at most `maxPieces` pieces and
// `maxFrameBytes` bytes per frame, `maxHeldBytes` bytes and
// `maxPartialFrames` frames in all partial frames together; a frame not
// complete `assemblyTimeout` after its first piece is dropped (read on the
// timer source it was given). A chunk it refuses is dropped with one log
// line naming the pairing and the reason, never raised and never delivered
// as a frame.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/utils/clock.h"

namespace oklavo {

struct RelayChunkingLimits {
  static constexpr qint64 maxWholeFrameBytes = 131'072;
  static constexpr qint64 pieceBytes = 65'536;
  static constexpr qint64 maxFrameBytes = 8'388'608;
  static constexpr int maxPieces = 512;
  static constexpr std::chrono::milliseconds assemblyTimeout{30'000};
  // All partial frames of one reassembler together: their bytes, and how
  // many there are (each holds a slot for every piece it expects).
  static constexpr qint64 maxHeldBytes = 8'388'608;
  static constexpr int maxPartialFrames = 64;
};

// A frame too large to be sent over the relay; nothing was sent.
class RelayFrameTooLargeException : public std::runtime_error {
 public:
  RelayFrameTooLargeException(qint64 size, qint64 limit);
  qint64 size() const { return size_; }
  qint64 limit() const { return limit_; }

 private:
  qint64 size_;
  qint64 limit_;
};

enum class RelayChunkRejection { corrupt, tooLarge, memoryCap, duplicate, inconsistent, timeout };
QString relayChunkRejectionName(RelayChunkRejection rejection);

class RelayFrameChunker {
 public:
  // The texts to send, in order: the frame alone when it is at most
  // `maxWholeFrameBytes` UTF-8 bytes, else its chunk frames (pieces cut
  // back to a character start). Throws `RelayFrameTooLargeException` above
  // `maxFrameBytes`.
  static QStringList split(const QString& frame);
  static bool looksLikeChunk(const QString& text);
};

class RelayFrameReassembler {
 public:
  explicit RelayFrameReassembler(TimerSource* timers = nullptr);
  ~RelayFrameReassembler();
  RelayFrameReassembler(const RelayFrameReassembler&) = delete;
  RelayFrameReassembler& operator=(const RelayFrameReassembler&) = delete;

  // The whole frame when this chunk completes it, otherwise none.
  std::optional<QString> accept(const QString& pairingId, const QString& chunkText);
  // Drops every partial frame of the pairing.
  void clearPairing(const QString& pairingId);
  // Drops every partial frame.
  void clear();

  // Partial frames held, and the UTF-8 bytes of their pieces.
  int partialFrames() const { return int(partials_.size()); }
  qint64 heldBytes() const { return heldBytes_; }
  // How many chunks were refused for `rejection` so far (each one also
  // wrote its log line).
  qint64 rejectionCount(RelayChunkRejection rejection) const { return rejectionCounts_[std::size_t(rejection)]; }

 private:
  struct PartialFrame {
    QString pairingId;
    int expected = 0;
    std::vector<std::optional<QByteArray>> slots;
    int filled = 0;
    qint64 bytes = 0;
    std::uint64_t generation = 0;
    TimerHandle timeout;
  };

  void reject(const QString& pairingId, RelayChunkRejection rejection);
  void drop(std::map<QString, PartialFrame>::iterator at);

  TimerSource& timers_;
  std::map<QString, PartialFrame> partials_;
  qint64 heldBytes_ = 0;
  std::uint64_t nextGeneration_ = 0;
  std::array<qint64, 6> rejectionCounts_{};
};

}  // namespace oklavo
