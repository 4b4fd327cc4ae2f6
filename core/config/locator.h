#pragma once
// The process-wide service registry. It owns every long-lived service, REST
// client and most state holders. Three kinds of registration exist: eager
// singletons (built while registering), lazy singletons (built on first get)
// and factories (a new instance on every get). A registration may carry a
// dispose function, which `clear` awaits in reverse registration order.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

namespace oklavo {

enum class RegistrationKind { EagerSingleton, LazySingleton, Factory };

QString registrationKindName(RegistrationKind kind);

// Thrown by `Locator::get` for a type that is not registered.
class NotRegisteredError : public std::runtime_error {
 public:
  explicit NotRegisteredError(const QString& typeName);
  QString typeName;
};

// Turns a C++ type into its bare class name ("oklavo::CacheService" -> "CacheService").
QString demangledTypeName(const std::type_info& info);

class Locator {
 public:
  struct Entry {
    QString typeName;
    RegistrationKind kind;
    bool built;
  };

  // The one registry of the process.
  static Locator& instance();
  Locator() = default;
  Locator(const Locator&) = delete;
  Locator& operator=(const Locator&) = delete;

  template <typename T>
  void registerSingleton(std::function<std::shared_ptr<T>()> factory,
                         std::function<QCoro::Task<void>(T&)> dispose = {}) {
    add<T>(RegistrationKind::EagerSingleton, std::move(factory), std::move(dispose));
    buildSingleton(slotOf(typeid(T)));
  }

  template <typename T>
  void registerLazySingleton(std::function<std::shared_ptr<T>()> factory,
                             std::function<QCoro::Task<void>(T&)> dispose = {}) {
    add<T>(RegistrationKind::LazySingleton, std::move(factory), std::move(dispose));
  }

  template <typename T>
  void registerFactory(std::function<std::shared_ptr<T>()> factory) {
    add<T>(RegistrationKind::Factory, std::move(factory), {});
  }

  template <typename T>
  std::shared_ptr<T> get() {
    return std::static_pointer_cast<T>(resolve(typeid(T)));
  }

  template <typename T>
  bool isRegistered() const {
    return indexOf(typeid(T)) >= 0;
  }

  // The instance `get` gives, or null when `T` is not registered.
  template <typename T>
  std::shared_ptr<T> getIfRegistered() {
    return isRegistered<T>() ? get<T>() : nullptr;
  }

  // True when the type is registered as a singleton whose instance exists.
  template <typename T>
  bool isBuilt() const {
    const int i = indexOf(typeid(T));
    return i >= 0 && slots_[size_t(i)].instance != nullptr;
  }

  // Removes one registration without running its dispose function.
  template <typename T>
  void unregister() {
    removeAt(indexOf(typeid(T)));
  }

  // Empties the registry. Dispose functions run in reverse registration
  // order, each awaited, for singletons whose instance was built.
  QCoro::Task<void> clear();

  // The registrations in order, for diagnostics and tests.
  std::vector<Entry> entries() const;
  size_t size() const { return slots_.size(); }

  // How the registry is filled: the application's composition root names
  // itself here when it configures the registry, and `reset` fills the
  // emptied registry the same way.
  using Configuration = std::function<void(Locator&)>;
  void setConfiguration(Configuration configuration) { configuration_ = std::move(configuration); }

  // Stops the long-lived connections, clears and rebuilds the registry and
  // carries the router over (see locator_reset.cpp).
  static QCoro::Task<void> reset();
  // The first step of `reset`: the hub coordinator stops and each hub
  // service disconnects, so none of them reconnects (or renews the session)
  // by itself afterwards. A hub that fails to close is logged, and the next
  // one is closed all the same.
  static QCoro::Task<void> stopConnections();
  // Completed resets of this process.
  static int resetGeneration();

 private:
  struct Slot {
    std::type_index type;
    QString typeName;
    RegistrationKind kind;
    std::function<std::shared_ptr<void>()> factory;
    std::function<QCoro::Task<void>(std::shared_ptr<void>)> dispose;
    std::shared_ptr<void> instance;
  };

  template <typename T>
  void add(RegistrationKind kind, std::function<std::shared_ptr<T>()> factory,
           std::function<QCoro::Task<void>(T&)> dispose) {
    Slot slot{std::type_index(typeid(T)), demangledTypeName(typeid(T)), kind,
              [f = std::move(factory)]() -> std::shared_ptr<void> { return f(); },
              {}, nullptr};
    if (dispose) {
      slot.dispose = [d = std::move(dispose)](std::shared_ptr<void> p) -> QCoro::Task<void> {
        return d(*std::static_pointer_cast<T>(p));
      };
    }
    addSlot(std::move(slot));
  }

  void addSlot(Slot slot);
  int indexOf(const std::type_info& type) const;
  size_t slotOf(const std::type_info& type) const;
  void buildSingleton(size_t index);
  std::shared_ptr<void> resolve(const std::type_info& type);
  void removeAt(int index);

  std::vector<Slot> slots_;
  std::map<std::type_index, size_t> index_;
  Configuration configuration_;
};

// The process registry's instance of `T`, or null when it has none registered.
template <typename T>
std::shared_ptr<T> registeredOrNull() {
  return Locator::instance().getIfRegistered<T>();
}

}  // namespace oklavo
