#include "core/barcode/barcode_input_dispatcher.h"

#include <algorithm>

namespace oklavo {

BarcodeInputDispatcher& BarcodeInputDispatcher::instance() {
  static BarcodeInputDispatcher dispatcher;
  return dispatcher;
}

std::shared_ptr<BarcodeInputClaim> BarcodeInputDispatcher::claim(BarcodeHandler handler) {
  auto claim = std::make_shared<BarcodeInputClaim>(std::move(handler));
  claims_.push_back(claim);
  return claim;
}

void BarcodeInputDispatcher::release(const std::shared_ptr<BarcodeInputClaim>& claim) {
  claims_.erase(std::remove(claims_.begin(), claims_.end(), claim), claims_.end());
}

void BarcodeInputDispatcher::dispatch(const QString& code) {
  if (!claims_.empty()) {
    // The handler may release its claim: hold it while it runs.
    const std::shared_ptr<BarcodeInputClaim> newest = claims_.back();
    newest->deliver(code);
    return;
  }
  if (fallback_) fallback_(code);
}

}  // namespace oklavo
