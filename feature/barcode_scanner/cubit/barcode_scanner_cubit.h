#pragma once
// The scanner screen's state: whether a scanned code is being added to the
// basket, and the last code sent there.

#include <QString>
#include <optional>

#include "core/utils/base_cubit.h"

namespace oklavo {

struct BarcodeScannerState {
  bool isAdding = false;
  std::optional<QString> lastScannedValue;
  bool operator==(const BarcodeScannerState&) const = default;
  QString toString() const;
};

class BarcodeScannerCubit : public BaseCubit<BarcodeScannerState> {
  Q_OBJECT
 public:
  explicit BarcodeScannerCubit(QObject* parent = nullptr) : BaseCubit(BarcodeScannerState{}, parent) {}
  void startAdding(const QString& code) { emit(BarcodeScannerState{true, code}); }
  void finishAdding() { emit(BarcodeScannerState{false, state().lastScannedValue}); }
};

}  // namespace oklavo
