#include "core/barcode/barcode_input_dispatcher.h"

#include <algorithm>

#include "core/barcode/hid_barcode_key_listener.h"
#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"

namespace oklavo {

BarcodeInputDispatcher::BarcodeInputDispatcher() = default;
BarcodeInputDispatcher::~BarcodeInputDispatcher() = default;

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

void BarcodeInputDispatcher::registerFallback(std::function<bool()> isActive, BarcodeHandler handler) {
  fallbackActive_ = std::move(isActive);
  fallback_ = std::move(handler);
}

void BarcodeInputDispatcher::ensureListening(Clock* clock) {
  if (listener_) return;
  listener_ = std::make_unique<HidBarcodeKeyListener>([this](const QString& code) { dispatch(code); }, clock);
  listener_->start();
  ProjectLogger::info(lcSales(), QStringLiteral("⌨️ BarcodeInputDispatcher: HID klavye-wedge tarayıcı dinleniyor"));
}

void BarcodeInputDispatcher::dispatch(const QString& code) {
  struct BusyScope {
    BarcodeBusyFlag& flag;
    explicit BusyScope(BarcodeBusyFlag& f) : flag(f) { flag.set(true); }
    ~BusyScope() { flag.set(false); }
  } scope(busy_);
  // The code came from a device: keep the log line short and printable.
  QString shown;
  for (const QChar c : code.left(64)) {
    shown += c.isPrint() ? QString(c) : QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
  }
  try {
    if (!claims_.empty()) {
      ProjectLogger::info(lcSales(), QStringLiteral("🎯 BarcodeInputDispatcher: aktif claim → ") + shown);
      // The handler may release its claim: hold it while it runs.
      const std::shared_ptr<BarcodeInputClaim> newest = claims_.back();
      newest->deliver(code);
      return;
    }
    if (fallback_ && fallbackActive_ && fallbackActive_()) {
      ProjectLogger::info(lcSales(), QStringLiteral("🛒 BarcodeInputDispatcher: varsayılan akış → ") + shown);
      fallback_(code);
      return;
    }
    // Nobody asked for a code: this may well be a password typed fast
    // into a field, so only its length is written, and on a sign-in or PIN
    // screen nothing.
    if (quietWhile_ && quietWhile_()) return;
    ProjectLogger::info(lcSales(), QStringLiteral("⤼ BarcodeInputDispatcher: uygun tüketici yok, yok sayıldı → (%1 karakter)")
                                       .arg(code.size()));
  } catch (const std::exception&) {
    ProjectLogger::error(lcSales(), QStringLiteral("BarcodeInputDispatcher: barkod işlenemedi"));
  }
}

}  // namespace oklavo

#include "moc_barcode_input_dispatcher.cpp"
