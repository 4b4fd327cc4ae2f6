// Fuzz target: chunk frames as a relay client receives them. The input is
// read as lines, each one chunk text for one of two pairings (an empty line
// lets the assembly time-out pass). Every text goes to two reassemblers:
// as it is, and with a blank after its opening brace, which is the same JSON
// but never the exact form the quick reader takes, so both readers must
// reach the same verdict. Neither may crash or throw, and both must stay
// within their bounds of bytes and frames held.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "core/till_link/relay_frame_chunks.h"
#include "core/utils/project_logger.h"

// The logger's routing is not under test here: its lines are dropped.
void oklavo::ProjectLogger::info(const QLoggingCategory&, const QString&) {}

// core/utils/clock.cpp also holds coroutines, which clang 14 cannot compile
// with these sanitizers; the one function of it the reassembler needs, as
// it is there.
void oklavo::TimerHandle::cancel() {
  if (!state_) return;
  const auto state = std::move(state_);
  if (!state->active) return;
  state->active = false;
  if (state->stop) state->stop();
}
// Every reassembler here is given its timers.
oklavo::TimerSource& oklavo::defaultTimers() { std::abort(); }

namespace {

// Timers that fire only when the input says so.
class StepTimers final : public oklavo::TimerSource {
 public:
  using TimerSource::repeating;
  using TimerSource::singleShot;
  oklavo::TimerHandle singleShot(qint64, std::function<void()> fire) override {
    auto state = std::make_shared<oklavo::TimerHandle::State>();
    pending_.push_back({state, std::move(fire)});
    return oklavo::TimerHandle(state);
  }
  oklavo::TimerHandle repeating(qint64 ms, std::function<void()> fire) override { return singleShot(ms, std::move(fire)); }
  void fireAll() {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& [state, fire] : due) {
      if (!state->active) continue;
      state->active = false;
      fire();
    }
  }

 private:
  std::vector<std::pair<std::shared_ptr<oklavo::TimerHandle::State>, std::function<void()>>> pending_;
};

void checkBounds(const oklavo::RelayFrameReassembler& reassembler) {
  using Limits = oklavo::RelayChunkingLimits;
  if (reassembler.heldBytes() < 0 || reassembler.heldBytes() > Limits::maxHeldBytes) std::abort();
  if (reassembler.partialFrames() > Limits::maxPartialFrames) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace oklavo;
  StepTimers timers;
  RelayFrameReassembler quick(&timers);
  RelayFrameReassembler general(&timers);
  const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
  int line = 0;
  for (const QByteArray& bytes : input.split('\n')) {
    ++line;
    if (bytes.isEmpty()) {
      timers.fireAll();
      continue;
    }
    const QString pairing = line % 3 == 0 ? QStringLiteral("p-2") : QStringLiteral("p-1");
    const QString text = QString::fromUtf8(bytes);
    QString spaced = text;
    if (spaced.startsWith(QLatin1Char('{'))) spaced.insert(1, QLatin1Char(' '));
    const auto a = quick.accept(pairing, text);
    const auto b = general.accept(pairing, spaced);
    if (a != b) std::abort();
    checkBounds(quick);
    checkBounds(general);
    // The receiver's test never takes an envelope for a chunk.
    if (text.startsWith(QLatin1String("{\"v\":")) && RelayFrameChunker::looksLikeChunk(text)) std::abort();
  }
  for (const auto reason : {RelayChunkRejection::corrupt, RelayChunkRejection::tooLarge, RelayChunkRejection::memoryCap,
                            RelayChunkRejection::duplicate, RelayChunkRejection::inconsistent,
                            RelayChunkRejection::timeout}) {
    if (quick.rejectionCount(reason) != general.rejectionCount(reason)) std::abort();
  }
  quick.clearPairing(QStringLiteral("p-1"));
  checkBounds(quick);
  return 0;
}
