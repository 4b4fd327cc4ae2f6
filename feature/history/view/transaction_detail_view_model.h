#pragma once
// The detail page of one activity: its header, products, payments and total,
// and the actions the detail allows: the invoice document ("Fiş Görüntüle",
// https only), the refund ("İade Oluştur", through the shared
// `CancelSaleCubit` after a confirmation) and, for a draft, "Sepete Döndür"
// (the park-or-cancel choice first when the basket holds lines). The page
// closes after a finished refund or conversion.

#include <QCoroTask>
#include <QObject>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariantMap>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/utils/clock.h"

namespace oklavo {

class SlaveSalesRelay;

class TransactionDetailCubit;
class CancelSaleCubit;
class ConvertDraftInvoiceToBasketCubit;
struct TransactionDetailResult;

// The detail's action rules.
namespace detail_actions {
bool hasInvoiceUrl(const TransactionDetailResult& d);
bool canConvertToBasket(const TransactionDetailResult& d, std::optional<int> activityType);
bool canRefund(const TransactionDetailResult& d, std::optional<int> activityType, std::optional<int> activityStatus,
               bool refundRunningOrDone);
// Only an https address is opened.
bool isOpenableInvoiceUrl(const QString& url);
// True when the activity falls on the same day as `now` in the shop's zone,
// and when it has no date: a draft of an earlier day is asked about before
// it becomes today's basket.
bool isSameShopDay(const std::optional<QDateTime>& operationDate, const QDateTime& now, const QTimeZone& zone);
}  // namespace detail_actions

class TransactionDetailViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "loaded" or "error".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  // "sale" or "collection": which content the page shows.
  Q_PROPERTY(QString viewType READ viewType NOTIFY changed)
  // The loaded detail in each layout (transaction_detail_content.h).
  Q_PROPERTY(QVariantMap saleCard READ saleCard NOTIFY changed)
  Q_PROPERTY(QVariantMap collection READ collection NOTIFY changed)
  Q_PROPERTY(QVariantMap plainSection READ plainSection NOTIFY changed)
  Q_PROPERTY(QVariantMap tabletPanel READ tabletPanel NOTIFY changed)
  // The sale's lines in the list and in the table.
  Q_PROPERTY(QVariantList products READ products NOTIFY changed)
  Q_PROPERTY(QVariantList productTable READ productTable NOTIFY changed)
  Q_PROPERTY(bool canRefund READ canRefund NOTIFY changed)
  Q_PROPERTY(bool canConvert READ canConvert NOTIFY changed)
  Q_PROPERTY(bool hasInvoiceUrl READ hasInvoiceUrl NOTIFY changed)
  // The actions the detail allows, in order: [{action, label}] with action
  // "receipt", "refund", "refundStatus" (a refund asked for earlier whose
  // outcome has not come: the back-end is asked again) or "convertToBasket".
  Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
  Q_PROPERTY(QString refundPermission READ refundPermission CONSTANT)
  // Shown in a dialog over the list (tablets): closing asks the dialog to
  // close rather than going back in the router.
  Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)

 public:
  static constexpr qint64 kSuccessDelayMs = 300;
  // How long the refund's waiting dialog stays before the cashier is told
  // that its outcome has not come (on the injectable timers).
  static constexpr qint64 kRefundWaitMs = 90 * 1000;
  // The right a refund needs.
  static constexpr const char* kRefundPermission = "SalesModule.Transaction.Sales";

  explicit TransactionDetailViewModel(QObject* parent = nullptr);
  ~TransactionDetailViewModel() override;

  QString state() const;
  QString errorText() const;
  QString viewType() const;
  QVariantMap saleCard() const;
  QVariantMap collection() const;
  QVariantMap plainSection() const;
  QVariantMap tabletPanel() const;
  QVariantList products() const;
  QVariantList productTable() const;
  bool canRefund() const;
  bool canConvert() const;
  bool hasInvoiceUrl() const;
  QVariantList actions() const;
  bool embedded() const { return embedded_; }
  QString refundPermission() const { return QString::fromLatin1(kRefundPermission); }
  void setEmbedded(bool embedded);

  // The route's arguments: the activity id, and the list row's type and status.
  Q_INVOKABLE void load(const QVariantMap& routeArguments);
  Q_INVOKABLE void openInvoice();
  Q_INVOKABLE void refund();
  // Asks the back-end where the open refund request of the shown sale
  // stands: a done refund ends the page as any refund does, an open one is
  // said so.
  Q_INVOKABLE void checkRefundRequest();
  // `tablet`: the sales screen follows, else the basket page. A draft of an
  // earlier day is converted only after the cashier confirmed that it will
  // be invoiced with today's date.
  Q_INVOKABLE void convertToBasket(bool tablet);
  // One of `actions`, chosen from a menu or a button.
  Q_INVOKABLE void runAction(const QString& action, bool tablet);
  Q_INVOKABLE void back();
  Q_INVOKABLE void teardown();

  // The text of a failed refund: a message about the POS device in any
  // words reads as the till's own.
  static QString refundErrorText(const QString& message);
  // Why a refund cannot start, before the cashier is asked: an
  // ExternalDevice till that cannot reach its POS device refunds only what
  // needs no device. None when the refund may go on.
  static QCoro::Task<std::optional<QString>> refundPreconditionError(std::shared_ptr<CancelSaleCubit> cancels,
                                                                     QString saleId, std::optional<QString> originalId);
  // The till's POS device answers: over the collection hub, or for a linked
  // till through its master.
  static bool canReachPosDevice();
  // A linked till's side of that: its relay is there and its link is up.
  static bool linkedTillReachesPosDevice(const SlaveSalesRelay* relay);

  Q_SIGNAL void changed();
  Q_SIGNAL void embeddedChanged();
  // The dialog is to close (after an outcome, or the close button).
  Q_SIGNAL void closeRequested();

 private:
  void onConvertState();
  void onCancelState();
  void onDetailState();
  // Whether a sale reference names the shown sale.
  bool namesShownSale(const QString& saleRef) const;
  // This till's refund request for the shown sale.
  int refundRequestStatus() const;
  // The loading alert of a running refund or conversion, closed only when
  // nothing was shown above it meanwhile.
  void showLoading(std::optional<QString> message);
  void closeLoading();
  // The refund's waiting dialog: "Beklemeyi Bırak" on it, closed after
  // `kRefundWaitMs`; either way the cashier is told the outcome has not
  // come, and a later outcome is still shown.
  void showRefundWait();
  void stopRefundWait();
  // The success alert, once the page has closed.
  static void showSuccessSoon(QString message);

  std::shared_ptr<TransactionDetailCubit> detail_;
  std::shared_ptr<CancelSaleCubit> cancels_;
  std::shared_ptr<ConvertDraftInvoiceToBasketCubit> convert_;
  std::optional<int> activityType_;
  std::optional<int> activityStatus_;
  // The activity last asked for.
  QString requestedId_;
  bool shown_ = true;
  bool refundStarted_ = false;
  // The open request of the loaded sale was asked about once.
  bool requestChecked_ = false;
  bool checkingRequest_ = false;
  bool tablet_ = false;
  bool embedded_ = false;
  std::optional<int> loadingShown_;
  TimerHandle refundWait_;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace oklavo
