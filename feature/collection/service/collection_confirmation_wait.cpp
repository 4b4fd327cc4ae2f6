/*
 * Races a notifier listener against a one-shot timer and reports whichever ends the wait first.
 * Both callbacks capture this object, so both are detached at the end and again on destruction.
 * The ended_ flag turns away a callback that still arrives afterwards.
 */
#include "feature/collection/service/collection_confirmation_wait.h"

#include "core/diagnostics/log_categories.h"
#include "core/payment_flow/sale_outcome_notifiers.h"
#include "core/utils/project_logger.h"

namespace oklavo::collection {

CollectionConfirmationWait::CollectionConfirmationWait(QString requestMessageId, std::function<void(End)> onEnd,
                                                       TimerSource* timers, std::chrono::milliseconds timeout)
    : requestMessageId_(std::move(requestMessageId)), onEnd_(std::move(onEnd)) {
  listener_ = CollectionConfirmedNotifier::value().addListener([this](const CollectionConfirmedRecord& record) {
    if (!record || ended_) return;
    if (!record->requestMessageId || *record->requestMessageId != requestMessageId_) {
      ProjectLogger::info(lcHubs(), QStringLiteral("Tahsilat onayı başka bir tahsilatın, beklemeye devam: ") +
                                        record->collectionId.value_or(QStringLiteral("-")));
      return;
    }
    finish({true, record->success});
  });
  TimerSource& source = timers ? *timers : defaultTimers();
  timeout_ = source.singleShot(timeout, [this] {
    if (ended_) return;
    ProjectLogger::error(lcHubs(), QStringLiteral("Tahsilat onayı süresinde gelmedi: ") + requestMessageId_);
    finish({false, std::nullopt});
  });
}

CollectionConfirmationWait::~CollectionConfirmationWait() { detach(); }

void CollectionConfirmationWait::detach() {
  // The -1 marks a listener already removed, so the destructor can call this again after finish().
  if (listener_ >= 0) {
    CollectionConfirmedNotifier::value().removeListener(listener_);
    listener_ = -1;
  }
  timeout_.cancel();
}

// The flag and the detaching come first and the handler is moved to a local, so no member is
// touched once the handler runs.
void CollectionConfirmationWait::finish(End end) {
  ended_ = true;
  detach();
  // The handler may destroy this wait.
  auto handler = std::move(onEnd_);
  if (handler) handler(end);
}

}  // namespace oklavo::collection
