#pragma once
// The collection and payment form ("Tahsilat Al" / "Ödeme Yap"): its
// choices, the accounts it offers, the amount and description, the primary
// button's state and the press that hands everything to the submission.
// QML lays it out; every rule is here.

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/customer/customer_detail.h"
#include "core/enum/collection_type.h"
#include "core/utils/clock.h"
#include "feature/collection/model/collection_form_rules.h"
#include "feature/collection/service/financial_account_service.h"

namespace oklavo::collection {

// The form as it stands when the primary button is pressed.
struct CollectionFormSnapshot {
  CollectionFormArgs args;
  PaymentMethod method = PaymentMethod::cash;
  CollectionType collectionType = CollectionType::collection;
  QDateTime selectedDate;
  std::optional<QString> selectedAccountId;
  std::vector<FinancialAccountItem> accounts;
  QString amountText;
  QString description;
};

// How a submission ended for the form: closed with a result, or left open.
struct SubmissionEnd {
  bool close = false;
  bool result = false;
};

// What the form needs of the rest of the till.
struct CollectionFormPorts {
  // GET /App/FinancialAccount/List with the form's "Type".
  std::function<QCoro::Task<std::vector<FinancialAccountItem>>(std::optional<int> type)> listAccounts;
  // An "ExternalDevice" till takes cards through another device.
  std::function<bool()> isExternalDevice;
  // The channel to that device (the collection hub, or the master link of a
  // linked till) is up.
  std::function<bool()> cardChannelConnected;
  // Runs one submission; `setSubmitting` shows and clears the busy state.
  std::function<QCoro::Task<SubmissionEnd>(CollectionFormSnapshot snapshot, std::function<void(bool)> setSubmitting)>
      submit;
  Clock* clock = nullptr;
};

}  // namespace oklavo::collection

namespace oklavo {

class CollectionFormModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the form's opener")
  // The form's fixed texts by key (the QML shows no text of its own).
  Q_PROPERTY(QVariantMap labels READ labels CONSTANT)
  Q_PROPERTY(bool paymentMode READ paymentMode CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(int method READ method WRITE setMethod NOTIFY changed)
  Q_PROPERTY(int collectionType READ collectionType WRITE setCollectionType NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  Q_PROPERTY(bool showAccountSection READ showAccountSection NOTIFY changed)
  Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY changed)
  Q_PROPERTY(bool amountEditable READ amountEditable CONSTANT)
  Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
  Q_PROPERTY(QDate selectedDate READ selectedDate WRITE setSelectedDate NOTIFY changed)
  Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
  Q_PROPERTY(bool accountsLoading READ accountsLoading NOTIFY changed)
  Q_PROPERTY(QString accountsError READ accountsError NOTIFY changed)
  Q_PROPERTY(QString accountFieldText READ accountFieldText NOTIFY changed)
  Q_PROPERTY(bool accountFieldEnabled READ accountFieldEnabled NOTIFY changed)
  Q_PROPERTY(QString accountSearch READ accountSearch WRITE setAccountSearch NOTIFY changed)
  // {id, name, currency, selected} of the accounts the search leaves.
  Q_PROPERTY(QVariantList visibleAccounts READ visibleAccounts NOTIFY changed)
  Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
  Q_PROPERTY(QString primaryLabel READ primaryLabelText NOTIFY changed)
  Q_PROPERTY(bool primaryEnabled READ primaryEnabled NOTIFY changed)
  Q_PROPERTY(QString primaryTooltip READ primaryTooltip NOTIFY changed)

 public:
  CollectionFormModel(collection::CollectionFormArgs args, collection::CollectionFormPorts ports, QObject* parent = nullptr);
  ~CollectionFormModel() override;

  // Reads the accounts; the form does it once it is shown.
  QCoro::Task<void> loadAccounts();
  Q_INVOKABLE void start();

  static QVariantMap labels();
  bool paymentMode() const { return args_.mode == collection::ReceiptTransactionType::payment; }
  QString title() const;
  int method() const { return int(method_); }
  void setMethod(int method);
  int collectionType() const { return int(collectionType_); }
  void setCollectionType(int type);
  QString hint() const { return collection::collectionHint(collectionType_, method_); }
  bool showAccountSection() const { return collection::asksForAccount(args_.mode, method_); }
  QString amountText() const { return amountText_; }
  void setAmountText(const QString& text);
  bool amountEditable() const { return !args_.collectionAmount.has_value(); }
  QString description() const { return description_; }
  void setDescription(const QString& text);
  QDate selectedDate() const { return selectedDate_.date(); }
  void setSelectedDate(const QDate& date);
  QString dateText() const;
  bool accountsLoading() const { return accountsLoading_; }
  QString accountsError() const { return accountsError_; }
  QString accountFieldText() const;
  bool accountFieldEnabled() const { return !accountsLoading_ && accountsError_.isEmpty() && !accounts_.empty(); }
  QString accountSearch() const { return accountSearch_; }
  void setAccountSearch(const QString& text);
  QVariantList visibleAccounts() const;
  Q_INVOKABLE void pickAccount(const QString& id);
  bool submitting() const { return submitting_; }
  QString primaryLabelText() const { return collection::primaryLabel(method_); }
  bool primaryEnabled() const;
  QString primaryTooltip() const;

  // The primary button; the form closes through `closeRequested`.
  Q_INVOKABLE void press();
  QCoro::Task<void> submit();
  // "Vazgeç" and the close button.
  Q_INVOKABLE void cancel();
  // The card channel may have changed: the button is judged again.
  Q_INVOKABLE void refresh() { Q_EMIT changed(); }

  collection::CollectionFormSnapshot snapshot() const;
  std::optional<QString> selectedAccountId() const { return selectedAccountId_; }

  Q_SIGNAL void changed();
  Q_SIGNAL void closeRequested(bool result);

 private:
  collection::CollectionFormArgs args_;
  collection::CollectionFormPorts ports_;
  collection::PaymentMethod method_ = collection::PaymentMethod::cash;
  CollectionType collectionType_ = CollectionType::collection;
  QString amountText_;
  QString description_;
  QDateTime selectedDate_;
  std::vector<collection::FinancialAccountItem> accounts_;
  bool accountsLoading_ = true;
  QString accountsError_;
  std::optional<QString> selectedAccountId_;
  QString accountSearch_;
  bool submitting_ = false;
  bool started_ = false;
  bool closed_ = false;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
