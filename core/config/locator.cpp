/*
 * Keeps the registrations in a vector in the order they were added, with a map from type to
 * position beside it; every change to the vector must be matched in the map. A lookup finds the
 * position, then either runs the factory for a new object or returns the singleton, built on first
 * need.
 */
#include "core/config/locator.h"

#include <cxxabi.h>

#include <cstdlib>

namespace oklavo {

QString registrationKindName(RegistrationKind kind) {
  switch (kind) {
    case RegistrationKind::EagerSingleton:
      return QStringLiteral("eager");
    case RegistrationKind::LazySingleton:
      return QStringLiteral("lazy");
    case RegistrationKind::Factory:
      return QStringLiteral("factory");
  }
  return {};
}

NotRegisteredError::NotRegisteredError(const QString& name)
    : std::runtime_error(("Type " + name + " is not registered in the locator").toStdString()),
      typeName(name) {}

QString demangledTypeName(const std::type_info& info) {
  int status = 0;
  char* raw = abi::__cxa_demangle(info.name(), nullptr, nullptr, &status);
  QString name = status == 0 && raw ? QString::fromLatin1(raw) : QString::fromLatin1(info.name());
  // __cxa_demangle allocates its result with malloc and leaves freeing to the caller; free accepts
  // the null of a failed call.
  std::free(raw);
  const int cut = name.lastIndexOf(QLatin1String("::"));
  return cut >= 0 ? name.mid(cut + 2) : name;
}

Locator& Locator::instance() {
  static Locator locator;
  return locator;
}

void Locator::addSlot(Slot slot) {
  if (index_.count(slot.type)) {
    throw std::logic_error(("Type " + slot.typeName + " is already registered").toStdString());
  }
  // The size before push_back is the position the new slot will get.
  index_.emplace(slot.type, slots_.size());
  slots_.push_back(std::move(slot));
}

int Locator::indexOf(const std::type_info& type) const {
  auto it = index_.find(std::type_index(type));
  return it == index_.end() ? -1 : int(it->second);
}

size_t Locator::slotOf(const std::type_info& type) const {
  const int i = indexOf(type);
  if (i < 0) throw NotRegisteredError(demangledTypeName(type));
  return size_t(i);
}

void Locator::buildSingleton(size_t index) {
  // The factory may register nothing, but it may ask for other services, which
  // can grow slots_: never hold a reference into the vector across the call.
  auto factory = slots_[index].factory;
  auto made = factory();
  // Stored only after the factory returns, so one that throws leaves the slot unbuilt and the next
  // ask tries again.
  slots_[index].instance = std::move(made);
}

std::shared_ptr<void> Locator::resolve(const std::type_info& type) {
  const size_t i = slotOf(type);
  if (slots_[i].kind == RegistrationKind::Factory) {
    auto factory = slots_[i].factory;
    return factory();
  }
  if (!slots_[i].instance) buildSingleton(i);
  return slots_[i].instance;
}

void Locator::removeAt(int index) {
  if (index < 0) return;
  slots_.erase(slots_.begin() + index);
  index_.clear();
  // Erasing shifts later slots down: with 2 of 0 to 4 removed, 3 and 4 become 2 and 3.
  for (size_t i = 0; i < slots_.size(); ++i) index_.emplace(slots_[i].type, i);
}

QCoro::Task<void> Locator::clear() {
  // The registrations stay in place while the dispose functions run, so a
  // dispose that asks the registry still sees the old instances.
  for (size_t i = slots_.size(); i-- > 0;) {
    // A dispose awaited earlier may have removed slots, so the position is checked again.
    if (i >= slots_.size()) continue;
    auto dispose = slots_[i].dispose;
    auto instance = slots_[i].instance;
    // Unbuilt singletons and factory types have no instance to dispose.
    if (dispose && instance) co_await dispose(instance);
  }
  slots_.clear();
  index_.clear();
}

std::vector<Locator::Entry> Locator::entries() const {
  std::vector<Entry> out;
  out.reserve(slots_.size());
  for (const auto& s : slots_) out.push_back({s.typeName, s.kind, s.instance != nullptr});
  return out;
}

}  // namespace oklavo
