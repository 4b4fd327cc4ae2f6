#pragma once
// The account card of one party for both layouts. It owns the screen's
// `CustomerDetailCubit` (a factory instance, closed with the screen) and
// turns its state into what the layouts draw: the header (name, kind badge,
// contact and tax data, the signed balance and the action buttons), the
// open-invoice lines, the history rows (the tablet's page of 10, the phone's
// growing list of pages of 20) and the page bar's numbers. The tablet keeps
// the last page it drew for its header while a page loads or fails.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "feature/customer_detail/cubit/customer_detail_cubit.h"
#include "feature/customer_detail/public/account_card_dialogs.h"

namespace oklavo {

class CustomerDetailViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString customerId READ customerId WRITE setCustomerId NOTIFY changed)
  // "initial", "loading", "loaded" or "error".
  Q_PROPERTY(QString state READ stateName NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  // Whether the header has data (the loaded state or, on the tablet, the last page drawn).
  Q_PROPERTY(bool hasHeader READ hasHeader NOTIFY changed)
  // {name, isCompany, email, phone, address, taxInfo, commercialTitle,
  //  balanceText, phoneBalanceText, balanceNegative, balanceKnown}
  Q_PROPERTY(QVariantMap header READ header NOTIFY changed)
  // By the balance of the loaded state (0 otherwise): "Ödeme Yap" when ≤ 0,
  // "Tahsilat Al" when ≥ 0.
  Q_PROPERTY(bool showPay READ showPay NOTIFY changed)
  Q_PROPERTY(bool showCollect READ showCollect NOTIFY changed)
  // {typeLabel, amountText, dateText, balanceText, isNegative, invoiceNumber, hasButton}
  Q_PROPERTY(QVariantList openInvoices READ openInvoices NOTIFY changed)
  // Tablet rows: {icon, typeLabel, description, dateText, amountText,
  //  breakdownText, balanceText, balanceNegative}; phone rows: {typeLabel,
  //  amountText, dateText, balanceText, balanceNegative, breakdownText}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QVariantList phoneRows READ phoneRows NOTIFY changed)
  Q_PROPERTY(bool hasMore READ hasMore NOTIFY changed)
  Q_PROPERTY(int currentPage READ currentPage NOTIFY changed)
  Q_PROPERTY(int totalPageCount READ totalPageCount NOTIFY changed)
  // The open-invoice lines' "Tahsilat Al": enabled for a POS till; for an
  // external device while the collection hub is connected (standalone).
  Q_PROPERTY(bool collectEnabled READ collectEnabled NOTIFY changed)
  Q_PROPERTY(QString collectDisabledHint READ collectDisabledHint CONSTANT)

 public:
  explicit CustomerDetailViewModel(QObject* parent = nullptr);
  CustomerDetailViewModel(std::shared_ptr<CustomerDetailCubit> cubit, QObject* parent = nullptr);
  ~CustomerDetailViewModel() override;

  QString customerId() const { return customerId_; }
  void setCustomerId(const QString& id);
  QString stateName() const;
  QString errorText() const;
  bool hasHeader() const;
  QVariantMap header() const;
  bool showPay() const { return balanceValue() <= 0; }
  bool showCollect() const { return balanceValue() >= 0; }
  QVariantList openInvoices() const;
  QVariantList rows() const;
  QVariantList phoneRows() const;
  bool hasMore() const;
  int currentPage() const { return currentPage_; }
  int totalPageCount() const { return totalPages_; }
  bool collectEnabled() const;
  static QString collectDisabledHint();
  CustomerDetailCubit* cubit() const { return cubit_.get(); }

  // A layout came up: the tablet loads page 1 of 10, the phone page 1 of 20.
  Q_INVOKABLE void start(bool tablet);
  // The tablet's page bar (raised to at least 1).
  Q_INVOKABLE void loadPage(int page);
  // The phone list came within 200 of its end.
  Q_INVOKABLE void loadMore();
  // "Tahsilat Al" (mode 0) or "Ödeme Yap" (mode 1) of the header; the form
  // reloads page 1 of 20 when it resolves to true.
  Q_INVOKABLE void collect(int mode);
  // An open invoice's "Tahsilat Al".
  Q_INVOKABLE void collectInvoice(int index);
  // A history row: its receipt; the tablet reloads its page, the phone page 1.
  Q_INVOKABLE void openRow(int index);
  // "Düzenle": the customer form (a dialog on the tablet, a page on the
  // phone); the tablet reloads its page after a save, the phone always.
  Q_INVOKABLE void edit();
  // "Yeni Satış Başlat": the party becomes the sale's customer and the sales
  // screen replaces the whole stack.
  Q_INVOKABLE void startSale();
  Q_INVOKABLE void teardown();
  Q_SIGNAL void changed();

  // The amount texts of the back-end's formatted values: tablet header
  // "+₺80,00" / "-₺5,00"; phone header and history "+ ₺80,00" / "- ₺5,00";
  // tablet table "₺80,00" / "-₺5,00"; open invoices "₺80,00" / "- ₺5,00".
  // None gives "₺0,00".
  static QString headerBalance(const std::optional<QString>& formatted);
  static QString phoneBalance(const std::optional<QString>& formatted);
  static QString tableAmount(const std::optional<QString>& formatted);
  static QString openAmount(const std::optional<QString>& formatted);
  // "Nakit ₺100,00 + Kredi Kartı ₺50,00".
  static QString breakdownLine(const ReadOnlyList<CustomerPaymentBreakdown>& breakdowns);
  static QString fullAddress(const CustomerDetail& detail);
  static QString taxText(const CustomerDetail& detail);

 private:
  void onState();
  double balanceValue() const;
  const CustomerDetail* shownDetail() const;
  const CustomerDetail* loadedDetail() const;
  QString partyName() const;
  QCoro::Task<void> openForm(CollectionFormRequest request);
  QCoro::Task<void> openReceipt(CustomerTransaction row);
  QCoro::Task<void> editDetail(CustomerDetail detail);
  void reloadAfterChange();

  std::shared_ptr<CustomerDetailCubit> cubit_;
  QString customerId_;
  bool tablet_ = true;
  bool started_ = false;
  bool shown_ = true;
  int currentPage_ = 1;
  int totalPages_ = 1;
  std::optional<CustomerDetailResult> lastResult_;
  QMetaObject::Connection connection_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
