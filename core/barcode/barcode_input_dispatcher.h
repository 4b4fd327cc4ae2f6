#pragma once
// The one process-wide dispatcher of scanned barcodes. A screen or dialog
// that wants the codes claims them; the most recently added claim that is
// still held receives every code; with no claim the fallback (the sales and
// basket screens' handler) gets it, and without one the code is dropped.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace oklavo {

using BarcodeHandler = std::function<void(const QString& code)>;

// One holder's claim on scanned barcodes.
class BarcodeInputClaim {
 public:
  explicit BarcodeInputClaim(BarcodeHandler handler) : handler_(std::move(handler)) {}
  void deliver(const QString& code) const {
    if (handler_) handler_(code);
  }

 private:
  BarcodeHandler handler_;
};

class BarcodeInputDispatcher {
 public:
  static BarcodeInputDispatcher& instance();

  // A new claim, appended to the claim list.
  std::shared_ptr<BarcodeInputClaim> claim(BarcodeHandler handler);
  // Removes that claim (nothing when it is not there).
  void release(const std::shared_ptr<BarcodeInputClaim>& claim);
  void setFallback(BarcodeHandler fallback) { fallback_ = std::move(fallback); }

  // A scanned code: to the newest claim, else the fallback.
  void dispatch(const QString& code);
  std::size_t claimCount() const { return claims_.size(); }

 private:
  std::vector<std::shared_ptr<BarcodeInputClaim>> claims_;
  BarcodeHandler fallback_;
};

}  // namespace oklavo
