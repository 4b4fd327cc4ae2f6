/*
 * Rebuilds the panel's state for each link status: refresh keeps the status it was given, awaits
 * the saved pairings and emits both with the active id. Connect, disconnect and switch pass
 * straight to the link, while forgetSaved refreshes by itself once the link is done.
 */
#include "feature/link_slave/cubit/slave_link_cubit.h"

namespace oklavo {

SlaveLinkCubit::SlaveLinkCubit(std::shared_ptr<SlaveLinkControl> link)
    : BaseCubit(SlaveLinkState{link->status(), {}, std::nullopt}), link_(std::move(link)) {}

SlaveLinkCubit::~SlaveLinkCubit() { *alive_ = false; }

void SlaveLinkCubit::initialize() {
  statuses_.reset();
  statuses_ = link_->statuses().listen([this](const SlaveLinkStatus& status) {
    std::erase_if(running_, [](const QCoro::Task<void>& t) { return t.isReady(); });
    running_.push_back(refresh(status));
  });
  running_.push_back(refresh(link_->status()));
}

QCoro::Task<void> SlaveLinkCubit::refresh(SlaveLinkStatus status) {
  // The flag and the link are copied into the coroutine because this object may be destroyed
  // during the await. After it, no member may be touched before the flag is checked.
  const std::shared_ptr<bool> alive = alive_;
  auto link = link_;
  std::vector<SlavePairingRecord> saved = co_await link->savedPairings();
  if (!*alive || isClosed()) co_return;
  emit(SlaveLinkState{status, std::move(saved), link->activeMasterId()});
}

QCoro::Task<void> SlaveLinkCubit::forgetSaved(QString masterId) {
  const std::shared_ptr<bool> alive = alive_;
  auto link = link_;
  co_await link->forgetSaved(masterId);
  if (!*alive) co_return;
  co_await refresh(link->status());
}

QCoro::Task<void> SlaveLinkCubit::connect() { return link_->connect(); }
QCoro::Task<void> SlaveLinkCubit::disconnect() { return link_->disconnect(); }
QCoro::Task<void> SlaveLinkCubit::switchTo(QString masterId) { return link_->switchTo(std::move(masterId)); }

void SlaveLinkCubit::onClose() { statuses_.reset(); }

}  // namespace oklavo

#include "moc_slave_link_cubit.cpp"
