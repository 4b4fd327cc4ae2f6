#pragma once
// The receipt of one account transaction over the account card: its kind,
// the party, the date, the amount and how a split payment was made; when
// the back-end allows, "Tahsilat Makbuzu Yazdır" (the receipt document is
// shown in the till's document screen, over https only) and "Sil". Deleting a statement line changes the
// party's balance: it needs the right to write customers and the cashier's
// confirmation, and the dialog answers true only after the back-end deleted
// it.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

#include "core/customer/customer_detail_service.h"
#include "core/customer/party_account.h"

namespace oklavo::collection {

struct PaymentReceiptPorts {
  std::shared_ptr<CustomerDetailService> details;
  std::function<bool(const QString& right)> guard;
  std::function<QCoro::Task<bool>(QString title, QString message)> confirm;
  std::function<void(QString)> warningToast;
  // Shows the receipt document; false when it could not.
  std::function<bool(QString url)> openDocument;
};

// "5 Mart 2024" from an ISO-8601 text (its own calendar day); "-" for none;
// an unreadable text as it came.
QString receiptDateText(const std::optional<QString>& iso);
// A document address the till opens: https with a host, or http to this
// machine (the simulated back-end).
bool isOpenableDocumentUrl(const QString& url);

}  // namespace oklavo::collection

namespace oklavo {

class PaymentReceiptModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the account card's receipt")
  Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString customerName READ customerName CONSTANT)
  Q_PROPERTY(QString dateText READ dateText CONSTANT)
  Q_PROPERTY(QString amountText READ amountText CONSTANT)
  // {label, value} per payment when it was split.
  Q_PROPERTY(QVariantList breakdownRows READ breakdownRows CONSTANT)
  Q_PROPERTY(bool canPrint READ canPrint CONSTANT)
  Q_PROPERTY(bool canDelete READ canDelete CONSTANT)
  Q_PROPERTY(bool printing READ printing NOTIFY changed)
  Q_PROPERTY(bool deleting READ deleting NOTIFY changed)

 public:
  PaymentReceiptModel(QString customerName, CustomerTransaction transaction, collection::PaymentReceiptPorts ports,
                      QObject* parent = nullptr);
  ~PaymentReceiptModel() override;

  static QVariantMap labels();
  QString title() const;
  QString customerName() const { return customerName_; }
  QString dateText() const;
  QString amountText() const;
  QVariantList breakdownRows() const;
  bool canPrint() const { return transaction_.printable.value_or(false); }
  bool canDelete() const { return transaction_.deletable.value_or(false); }
  bool printing() const { return printing_; }
  bool deleting() const { return deleting_; }

  Q_INVOKABLE void print();
  Q_INVOKABLE void remove();
  QCoro::Task<void> printReceipt();
  QCoro::Task<void> deleteTransaction();
  // The dialog went away: late answers are dropped.
  Q_INVOKABLE void dismissed() { dismissed_ = true; }

  Q_SIGNAL void changed();
  // Closes the dialog: true after a deletion, false otherwise.
  Q_SIGNAL void closeRequested(bool deleted);

 private:
  QString customerName_;
  CustomerTransaction transaction_;
  collection::PaymentReceiptPorts ports_;
  bool printing_ = false;
  bool deleting_ = false;
  bool dismissed_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
