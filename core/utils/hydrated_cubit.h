#pragma once
// A state holder whose state survives restarts. It is stored in the
// persisted-state store under its storage name (the concrete class name).
// On construction the stored entry becomes the state when `fromJson` can read
// it; a missing or unreadable entry leaves the initial state. The current state
// is then written back at once (so an unreadable entry is replaced), and again
// after every published change. The storage name is passed in by the
// concrete holder: while this base is constructed the concrete class name is
// not yet known.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/utils/base_cubit.h"
#include "core/utils/persisted_state_store.h"

namespace oklavo {

template <typename State>
class HydratedCubit : public BaseCubit<State> {
 public:
  // None (or an exception) means the entry cannot be read.
  using FromJson = std::function<std::optional<State>(const Json&)>;
  // None (or an exception) means there is nothing to store.
  using ToJson = std::function<std::optional<Json>(const State&)>;

  const QString& storageName() const { return storageName_; }

 protected:
  // Throws std::logic_error when there is no store (start-up sets the global
  // store before any persisted holder is created).
  HydratedCubit(QString storageName, State initial, FromJson fromJson, ToJson toJson,
                std::shared_ptr<PersistedStateStore> store = PersistedStateStore::global(),
                QObject* parent = nullptr)
      : BaseCubit<State>(restore(store, storageName, std::move(initial), fromJson), parent),
        storageName_(std::move(storageName)),
        toJson_(std::move(toJson)),
        store_(std::move(store)) {
    persist();
    QObject::connect(this, &CubitCore::stateChanged, this, [this] { persist(); });
  }

 private:
  static State restore(const std::shared_ptr<PersistedStateStore>& store, const QString& name,
                       State initial, const FromJson& fromJson) {
    if (!store) throw std::logic_error("The persisted-state store is not set");
    const std::optional<Json> entry = store->read(name);
    if (!entry) return initial;
    try {
      std::optional<State> restored = fromJson(*entry);
      if (restored) return std::move(*restored);
    } catch (...) {
    }
    return initial;
  }

  void persist() {
    std::optional<Json> json;
    try {
      json = toJson_(this->state());
    } catch (...) {
      return;
    }
    if (json) store_->write(storageName_, std::move(*json));
  }

  QString storageName_;
  ToJson toJson_;
  std::shared_ptr<PersistedStateStore> store_;
};

}  // namespace oklavo
