/*
 * Shows a receipt as a page and turns the word the page closed with into a decision. The
 * dependencies the caller left unset are filled in first, then the payload and paper width are
 * packed once into properties that each showing reuses.
 */
#include <nlohmann/json.hpp>

#include "kit/widgets/dialog_layer.h"
#include "core/config/locator.h"
#include "core/printer/receipt_payload_wire.h"
#include "core/router/app_router.h"
#include "feature/receipt_preview/public/receipt_preview.h"

namespace oklavo::receipt_preview {

namespace {

const char* kPage = "qrc:/Oklavo/Feature/ReceiptPreview/ReceiptPreviewScreen.qml";

QCoro::Task<QVariant> openPage(QVariantMap properties) {
  co_return co_await DialogLayer::openAndWait(QUrl(QString::fromLatin1(kPage)), std::move(properties), "open");
}

}  // namespace

QCoro::Task<std::optional<ReceiptPreviewDecision>> present(Json payload, SunmiPaperWidth width, PresenterDeps deps) {
  if (!deps.hasRouter) deps.hasRouter = [] { return Locator::instance().isRegistered<AppRouter>(); };
  if (!deps.hasNavigator) deps.hasNavigator = [] { return DialogLayer::pagesHost() != nullptr; };
  if (!deps.open) deps.open = &openPage;
  TimerSource& timers = timersOr(deps.timers);

  QVariantMap properties;
  // The replace handler writes U+FFFD for invalid UTF-8; with the default handler dump would throw
  // and no page would be shown.
  properties.insert(QStringLiteral("payload"), QString::fromStdString(receipt_payload_wire::toWire(payload).dump(-1, ' ', false, Json::error_handler_t::replace)));
  properties.insert(QStringLiteral("paperMillimetres"), width.millimetres());
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    // Asked again before every showing, since the router or the window may have gone during the
    // last page or the pause.
    if (!deps.hasRouter() || !deps.hasNavigator()) co_return std::nullopt;
    const QVariant closedWith = co_await deps.open(properties);
    const QString decision = closedWith.toString();
    if (decision == QLatin1String("print")) co_return ReceiptPreviewDecision::print;
    if (decision == QLatin1String("skip")) co_return ReceiptPreviewDecision::skip;
    // Reached when the page closed with no value or any other word. The pause follows the last
    // attempt too, before none is returned.
    co_await sleepFor(timers, kRetryPauseMs);
  }
  co_return std::nullopt;
}

}  // namespace oklavo::receipt_preview
