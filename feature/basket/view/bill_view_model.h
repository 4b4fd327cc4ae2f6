#pragma once
// The table bill's views on the basket screen: the title, the compact bar,
// the panel header and summary, the guest count and bill note, the action
// bar's payment button, and the operations sheet (move, merge, discount,
// cancel). The table session and the table plan are reached through
// `TableSessionOps` and `TablePlanOps`; without them no session is open.
//
// Cancelling the bill needs the delete right and discounting it the
// price-change right. A bill cancelled on the server whose table could not
// be closed stays repairable: the operations sheet then offers closing the
// table again instead of cancelling once more.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class BasketCubit;
class TableSessionOps;
class TablePlanOps;

class BillViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool hasSession READ hasSession NOTIFY changed)
  Q_PROPERTY(QString tableName READ tableName NOTIFY changed)
  Q_PROPERTY(QString locationName READ locationName NOTIFY changed)
  Q_PROPERTY(int guests READ guests NOTIFY changed)
  // "3 kişi".
  Q_PROPERTY(QString guestsText READ guestsText NOTIFY changed)
  Q_PROPERTY(QString itemChip READ itemChip NOTIFY changed)
  Q_PROPERTY(QString openTime READ openTime NOTIFY changed)
  Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
  Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
  Q_PROPERTY(QString waiterLine READ waiterLine NOTIFY changed)
  Q_PROPERTY(QString noteLine READ noteLine NOTIFY changed)
  Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY changed)
  Q_PROPERTY(QString paymentLabel READ paymentLabel NOTIFY changed)
  Q_PROPERTY(bool paymentEnabled READ paymentEnabled NOTIFY changed)
  // Operations sheet: "menu", "move" or "merge".
  Q_PROPERTY(QString opsPage READ opsPage NOTIFY changed)
  Q_PROPERTY(QVariantList opsCards READ opsCards NOTIFY changed)
  // The candidate tables of the picker: {id, name, status, guests, sessionId}.
  Q_PROPERTY(QVariantList candidates READ candidates NOTIFY changed)
  // The move and merge pickers' location chips: "Tümü" and each location,
  // with its occupied and all tables, the chosen one marked.
  Q_PROPERTY(QVariantList locationChips READ locationChips NOTIFY changed)
  Q_PROPERTY(bool planLoaded READ planLoaded NOTIFY changed)
  // A cancelled bill whose table is still open.
  Q_PROPERTY(bool closeRetryPending READ closeRetryPending NOTIFY changed)

 public:
  explicit BillViewModel(QObject* parent = nullptr);
  ~BillViewModel() override;

  bool hasSession() const;
  QString tableName() const;
  QString locationName() const;
  int guests() const;
  QString guestsText() const;
  QString itemChip() const;
  QString openTime() const;
  QString totalText() const;
  QString summaryText() const;
  QString waiterLine() const;
  QString noteLine() const;
  bool narrow() const { return narrow_; }
  void setNarrow(bool narrow);
  QString paymentLabel() const;
  bool paymentEnabled() const;
  QString opsPage() const { return opsPage_; }
  QVariantList opsCards() const;
  QVariantList candidates() const;
  QVariantList locationChips() const;
  bool planLoaded() const;
  bool closeRetryPending() const;

  // The action bar's payment button: pays, closes an all-complimentary bill
  // after asking, or goes back to the table plan when everything is paid.
  Q_INVOKABLE void paymentTap();
  Q_INVOKABLE void editGuestCount();
  Q_INVOKABLE void editBillNote();
  // Operations sheet.
  Q_INVOKABLE void showOpsPage(const QString& page);
  Q_INVOKABLE void selectLocation(const QString& locationId);
  Q_INVOKABLE void pickTable(const QString& tableId);
  Q_INVOKABLE void billDiscount();
  Q_INVOKABLE void cancelBill();

  bool idle() const { return running_ == 0; }

  Q_SIGNAL void changed();
  // The bar's payment action (the screen's checkout).
  Q_SIGNAL void paymentRequested();
  Q_SIGNAL void opsCloseRequested();
  // The bill discount dialog opens (after the operations sheet closed).
  Q_SIGNAL void billDiscountRequested();

 private:
  QCoro::Task<void> paymentFlow();
  QCoro::Task<void> guestFlow();
  QCoro::Task<void> noteFlow();
  QCoro::Task<void> moveFlow(QString tableId);
  QCoro::Task<void> mergeFlow(QString tableId);
  QCoro::Task<void> cancelFlow();
  QCoro::Task<bool> confirm(QString title, QString message, QString confirmLabel, QString cancelLabel, bool danger);
  QCoro::Task<void> returnToPlan();

  std::shared_ptr<BasketCubit> basket_;
  std::shared_ptr<TableSessionOps> session_;
  std::shared_ptr<TablePlanOps> plan_;
  bool narrow_ = true;
  QString opsPage_ = QStringLiteral("menu");
  int running_ = 0;
};

}  // namespace oklavo
