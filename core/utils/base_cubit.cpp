/*
 * Tells one process-wide observer when a state holder is created, changed or closed; for the last
 * two, before the Qt signal goes out.
 */
#include "core/utils/base_cubit.h"

#include <QMetaObject>

namespace oklavo {

namespace {
CubitObserver* g_observer = nullptr;
}

CubitCore::CubitCore(QObject* parent) : QObject(parent) {}

CubitCore::~CubitCore() = default;

QString CubitCore::cubitName() const {
  // "oklavo::CartCubit" becomes "CartCubit".
  return QString::fromLatin1(metaObject()->className()).section(QLatin1String("::"), -1);
}

void CubitCore::close() {
  if (closed_) return;
  // Set before onClose(), so a nested close() returns at once.
  closed_ = true;
  onClose();
  if (g_observer) g_observer->onClose(*this);
  Q_EMIT closedChanged();
}

// The pointer is not owned: the observer must outlive its use here or be replaced.
void CubitCore::setObserver(CubitObserver* observer) { g_observer = observer; }

CubitObserver* CubitCore::observer() { return g_observer; }

void CubitCore::notifyCreated() {
  if (g_observer) g_observer->onCreate(*this);
}

void CubitCore::notifyChanged() {
  if (g_observer) g_observer->onChange(*this);
  Q_EMIT stateChanged();
}

}  // namespace oklavo

#include "moc_base_cubit.cpp"
