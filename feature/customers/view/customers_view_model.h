#pragma once
// The customer list screen: one customer list for both layouts (the phone
// list that grows while scrolling, 20 a page; the tablet table, one page of
// 15 with its page bar), the search, the row tap (the account card), and the
// add action (a page on phones, a dialog on tablets) behind the
// write-customer permission.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

#include "core/customer/customer_model.h"

namespace oklavo {

class CustomersCubit;

namespace customer_list {
// "+ ₺1234,50" / "- ₺150,00" (the phone row); without the blank for the
// tablet table. The sign comes from the text, `isPositive` from the value.
QString balanceText(const CustomerModel& customer, bool withBlank);
bool isPositive(const CustomerModel& customer);
// Page numbers of the tablet page bar; -1 stands for "...".
QVariantList pageNumbers(int currentPage, int totalPageCount);
}  // namespace customer_list

class CustomersViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading" (placeholders), "error", "empty" or "loaded".
  Q_PROPERTY(QString listState READ listState NOTIFY changed)
  // {id, name, balanceText, tabletBalanceText, isPositive, isCompany, taxNumber}
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  // The tablet page bar.
  Q_PROPERTY(int barPage READ barPage NOTIFY changed)
  Q_PROPERTY(int barPageCount READ barPageCount NOTIFY changed)
  Q_PROPERTY(bool canWrite READ canWrite NOTIFY changed)

 public:
  static constexpr int kPhonePageSize = 20;
  static inline const QString kWritePermission = QStringLiteral("AccountingModule.Customer.WriteCustomer");

  explicit CustomersViewModel(QObject* parent = nullptr);
  explicit CustomersViewModel(std::shared_ptr<CustomersCubit> list, QObject* parent = nullptr);
  ~CustomersViewModel() override;

  QString listState() const;
  QVariantList rows() const;
  bool isLoadingMore() const;
  QString errorText() const;
  int barPage() const;
  int barPageCount() const;
  bool canWrite() const;
  CustomersCubit* list() const { return list_.get(); }

  // The first load of a layout: nothing when rows are loaded already.
  Q_INVOKABLE void start(bool tablet);
  Q_INVOKABLE void searchChanged(const QString& text, bool tablet);
  // Pull to refresh (phone).
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void retry(bool tablet);
  // The phone list scrolled past 80 %.
  Q_INVOKABLE void loadMore();
  Q_INVOKABLE void loadPage(int page);
  Q_INVOKABLE void openCustomer(int index, bool tablet);
  // False without the permission (the notice is shown). On tablets the view
  // opens the add dialog on `addDialogRequested`.
  Q_INVOKABLE bool addCustomer(bool tablet);
  // The tablet add dialog closed.
  Q_INVOKABLE void addDialogClosed(bool saved);
  Q_INVOKABLE void teardown();
  // The logo and the section buttons.
  Q_INVOKABLE void replaceRoute(const QString& name);

  Q_SIGNAL void changed();
  Q_SIGNAL void addDialogRequested();

 private:
  std::optional<QString> term() const;
  void reloadPhone();
  QCoro::Task<void> pushAndReload(bool tablet, int kind, QString customerId);

  std::shared_ptr<CustomersCubit> list_;
  QString search_;
  int currentPage_ = 1;
  int totalPageCount_ = 1;
  bool shown_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace oklavo
