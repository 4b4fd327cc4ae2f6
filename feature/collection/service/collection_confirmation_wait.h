#pragma once
// The wait of a card collection started over the collection hub for the
// back-end's confirmation of that very collection. It ends once: on the
// first confirmation that names the start (the message id of the hub
// message that started it), or when the time limit passes without one. A
// confirmation of any other collection (another till's, or an earlier one of
// this till that comes late) does not end it, and one that comes after the
// end changes nothing.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo::collection {

class CollectionConfirmationWait {
 public:
  // As long as a card payment on the POS till may take.
  static constexpr std::chrono::milliseconds kDefaultTimeout{std::chrono::minutes(5)};

  struct End {
    bool confirmed = false;  // false: the time limit passed
    std::optional<bool> success;
  };

  CollectionConfirmationWait(QString requestMessageId, std::function<void(End)> onEnd, TimerSource* timers = nullptr,
                             std::chrono::milliseconds timeout = kDefaultTimeout);
  ~CollectionConfirmationWait();
  CollectionConfirmationWait(const CollectionConfirmationWait&) = delete;
  CollectionConfirmationWait& operator=(const CollectionConfirmationWait&) = delete;

  bool ended() const { return ended_; }

 private:
  void finish(End end);
  void detach();

  QString requestMessageId_;
  std::function<void(End)> onEnd_;
  TimerHandle timeout_;
  int listener_ = -1;
  bool ended_ = false;
};

}  // namespace oklavo::collection
