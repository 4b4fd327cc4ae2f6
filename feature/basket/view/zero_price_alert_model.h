#pragma once
// The dialog of products without a sales price: one row per product with a
// price field and a send button; it can be left only with every product
// priced ("Kapat", the close action) or by the header's close button, which
// hands the products still without a price to the discard action. At most
// one is open in the process.
//
// `ZeroPriceAlertWatcher` opens it for a screen: whenever the basket's alert
// list changes and is not empty (and no dialog is open), with the screens'
// actions: discard removes the unpriced products from the basket, then clears
// the alert; close clears the alert.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <QtQml/qqmlregistration.h>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

class AppScaffoldMessenger;
class BasketCubit;

// A typed price: the first comma becomes a point; a positive number with at
// most two decimals and at most 15 characters, else none.
std::optional<double> parseZeroPriceEntry(const QString& text);

class ZeroPriceAlertDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by ZeroPriceAlertWatcher")
  // One map per item, in list order: {productId, productName, text, priced, updating}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  // Items in the list (rows), and a counter that moves on every row change,
  // for views that read one row at a time (rowAt).
  Q_PROPERTY(int itemCount READ itemCount CONSTANT)
  Q_PROPERTY(int revision READ revision NOTIFY rowsChanged)
  Q_PROPERTY(int pricedCount READ pricedCount NOTIFY rowsChanged)
  Q_PROPERTY(int productCount READ productCount CONSTANT)
  Q_PROPERTY(bool canClose READ canClose NOTIFY rowsChanged)
  Q_PROPERTY(QString footerLabel READ footerLabel NOTIFY rowsChanged)

 public:
  using CloseAction = std::function<void()>;
  using DiscardAction = std::function<void(const QStringList& productIds)>;

  // `toasts` null: the process-wide toasts.
  ZeroPriceAlertDialogModel(std::vector<ZeroPriceAlertItem> items, std::shared_ptr<BasketCubit> basket,
                            CloseAction close, DiscardAction discard, AppScaffoldMessenger* toasts = nullptr,
                            QObject* parent = nullptr);
  ~ZeroPriceAlertDialogModel() override;

  // Process-wide: a zero-price dialog is open.
  static bool isOpen();

  const std::vector<ZeroPriceAlertItem>& items() const { return items_; }
  QVariantList rows() const;
  Q_INVOKABLE QVariantMap rowAt(int index) const;
  int itemCount() const { return int(items_.size()); }
  int revision() const { return revision_; }
  int pricedCount() const { return int(priced_.size()); }
  // Distinct products among the items.
  int productCount() const { return int(order_.size()); }
  bool canClose() const;
  QString footerLabel() const;
  QString text(const QString& productId) const;
  bool isPriced(const QString& productId) const { return priced_.contains(productId); }
  bool isUpdating(const QString& productId) const;

  // The typed text; the field shows it itself, so no row change is told.
  Q_INVOKABLE void setText(const QString& productId, const QString& text);
  // The row's button: sends the typed price (a refused entry shows the
  // warning and sends nothing).
  Q_INVOKABLE void updatePrice(const QString& productId);
  QCoro::Task<void> updatePriceTask(QString productId);
  // The footer: only when every product is priced.
  Q_INVOKABLE void closePressed();
  // The header's close: the dialog goes and the unpriced products, in list
  // order, go to the discard action.
  Q_INVOKABLE void discardPressed();
  // The dialog left the screen (in whatever way).
  void markGone();
  bool gone() const { return gone_; }

  Q_SIGNAL void rowsChanged();
  // The view closes the dialog.
  Q_SIGNAL void finished();

 private:
  struct Entry {
    QString text;
    bool updating = false;
  };
  AppScaffoldMessenger& toasts() const;
  Entry* entry(const QString& productId);
  const Entry* entry(const QString& productId) const;
  void onBasketState();

  std::vector<ZeroPriceAlertItem> items_;
  std::vector<QString> order_;
  std::vector<Entry> entries_;
  QSet<QString> priced_;
  std::shared_ptr<BasketCubit> basket_;
  CloseAction close_;
  DiscardAction discard_;
  AppScaffoldMessenger* toasts_;
  BasketOperationState lastUpdatePriceState_;
  bool gone_ = false;
  int revision_ = 0;
};

// Opens the zero-price dialog for the screen it sits on.
class ZeroPriceAlertWatcher : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The dialog this watcher shows; null when none.
  Q_PROPERTY(oklavo::ZeroPriceAlertDialogModel* dialog READ dialog NOTIFY dialogChanged)
  // False keeps the watcher from opening (a screen that is not on top).
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)

 public:
  // Over the registry's BasketCubit.
  explicit ZeroPriceAlertWatcher(QObject* parent = nullptr);
  ZeroPriceAlertWatcher(std::shared_ptr<BasketCubit> basket, AppScaffoldMessenger* toasts, QObject* parent = nullptr);
  ~ZeroPriceAlertWatcher() override;

  ZeroPriceAlertDialogModel* dialog() const { return dialog_; }
  bool active() const { return active_; }
  void setActive(bool active);

  // The view has closed the dialog: it is gone, another may open.
  Q_INVOKABLE void dialogClosed();

  Q_SIGNAL void dialogChanged();
  Q_SIGNAL void activeChanged();

 private:
  void onBasketState();
  void open(std::vector<ZeroPriceAlertItem> items);

  std::shared_ptr<BasketCubit> basket_;
  AppScaffoldMessenger* toasts_;
  QPointer<ZeroPriceAlertDialogModel> dialog_;
  std::optional<ReadOnlyList<ZeroPriceAlertItem>> lastAlerts_;
  bool active_ = true;
};

}  // namespace oklavo
