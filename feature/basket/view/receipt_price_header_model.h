#pragma once
// The header of the basket screens and of the tablet payment page's basket
// panel: the basket total (a PriceDisplayButton), the "Fiş Beklet" button
// that opens the park dialog, and below them a product search field with a
// scanner button. It follows the registry's BasketCubit: the total on every
// basket state, the layout by (basket empty, table mode).

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

class BasketCubit;

// The basket total as the price display shows it.
struct ReceiptHeaderTotal {
  QString amount;
  QString currencySymbol;
  bool isActive = false;
  std::optional<QString> undiscountedAmount;
  std::optional<QString> discountLabel;
  bool operator==(const ReceiptHeaderTotal&) const = default;
};
// Two decimals and a decimal comma: 1234.5 -> "1234,50".
QString formatBasketAmount(double amount);
ReceiptHeaderTotal receiptHeaderTotal(const BasketState& state);

struct ReceiptHeaderInputs {
  bool isTablet = false;
  bool hasPageController = false;
  bool isOnPaymentScreen = false;
  int currentPageIndex = 0;
  bool hasSearchController = false;
  bool hasSearchFocusNode = false;
  bool tableMode = false;
};

struct ReceiptHeaderLayout {
  bool onPaymentScreen = false;
  bool searchVisible = false;
  // An editable field on the caller's text and focus; otherwise a read-only
  // field whose tap opens the sales screen.
  bool searchEditable = false;
  bool scannerVisible = false;
  bool parkVisible = false;
  int horizontalPadding = 17;
  int verticalPadding = 0;
  bool operator==(const ReceiptHeaderLayout&) const = default;
};
ReceiptHeaderLayout receiptHeaderLayout(const ReceiptHeaderInputs& inputs);

class ReceiptPriceHeaderModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Settings of the view.
  Q_PROPERTY(bool isTablet READ isTablet WRITE setIsTablet NOTIFY changed)
  Q_PROPERTY(bool hasPageController READ hasPageController WRITE setHasPageController NOTIFY changed)
  Q_PROPERTY(bool isOnPaymentScreen READ isOnPaymentScreen WRITE setIsOnPaymentScreen NOTIFY changed)
  Q_PROPERTY(int currentPageIndex READ currentPageIndex WRITE setCurrentPageIndex NOTIFY changed)
  Q_PROPERTY(bool hasSearchController READ hasSearchController WRITE setHasSearchController NOTIFY changed)
  Q_PROPERTY(bool hasSearchFocusNode READ hasSearchFocusNode WRITE setHasSearchFocusNode NOTIFY changed)
  // From the basket.
  Q_PROPERTY(bool basketEmpty READ basketEmpty NOTIFY changed)
  Q_PROPERTY(bool tableMode READ tableMode NOTIFY changed)
  Q_PROPERTY(QString amount READ amount NOTIFY changed)
  Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY changed)
  Q_PROPERTY(QVariant undiscountedAmount READ undiscountedAmount NOTIFY changed)
  Q_PROPERTY(QVariant discountLabel READ discountLabel NOTIFY changed)
  // The layout.
  Q_PROPERTY(bool onPaymentScreen READ onPaymentScreen NOTIFY changed)
  Q_PROPERTY(bool searchVisible READ searchVisible NOTIFY changed)
  Q_PROPERTY(bool searchEditable READ searchEditable NOTIFY changed)
  Q_PROPERTY(bool scannerVisible READ scannerVisible NOTIFY changed)
  Q_PROPERTY(bool parkVisible READ parkVisible NOTIFY changed)
  Q_PROPERTY(int horizontalPadding READ horizontalPadding NOTIFY changed)
  Q_PROPERTY(int verticalPadding READ verticalPadding NOTIFY changed)
  Q_PROPERTY(bool parking READ parking NOTIFY changed)

 public:
  // Over the registry's BasketCubit (none registered: an empty basket).
  explicit ReceiptPriceHeaderModel(QObject* parent = nullptr);
  ReceiptPriceHeaderModel(std::shared_ptr<BasketCubit> basket, QObject* parent = nullptr);
  ~ReceiptPriceHeaderModel() override;

  bool isTablet() const { return inputs_.isTablet; }
  void setIsTablet(bool value);
  bool hasPageController() const { return inputs_.hasPageController; }
  void setHasPageController(bool value);
  bool isOnPaymentScreen() const { return inputs_.isOnPaymentScreen; }
  void setIsOnPaymentScreen(bool value);
  int currentPageIndex() const { return inputs_.currentPageIndex; }
  void setCurrentPageIndex(int value);
  bool hasSearchController() const { return inputs_.hasSearchController; }
  void setHasSearchController(bool value);
  bool hasSearchFocusNode() const { return inputs_.hasSearchFocusNode; }
  void setHasSearchFocusNode(bool value);

  bool basketEmpty() const { return basketEmpty_; }
  bool tableMode() const { return inputs_.tableMode; }
  const ReceiptHeaderTotal& total() const { return total_; }
  const ReceiptHeaderLayout& layout() const { return layout_; }
  QString amount() const { return total_.amount; }
  QString currencySymbol() const { return total_.currencySymbol; }
  QVariant undiscountedAmount() const;
  QVariant discountLabel() const;
  bool onPaymentScreen() const { return layout_.onPaymentScreen; }
  bool searchVisible() const { return layout_.searchVisible; }
  bool searchEditable() const { return layout_.searchEditable; }
  bool scannerVisible() const { return layout_.scannerVisible; }
  bool parkVisible() const { return layout_.parkVisible; }
  int horizontalPadding() const { return layout_.horizontalPadding; }
  int verticalPadding() const { return layout_.verticalPadding; }
  bool parking() const { return parking_; }

  // The park button: with lines in the basket, shows the park dialog and,
  // once it has closed, emits `receiptParked`. Ignored with an empty basket,
  // while a dialog is open, or when no park dialog is registered.
  Q_INVOKABLE void parkPressed(QQuickItem* context);
  // Replaces the current route by the sales screen with the trimmed text as
  // its search (none when it is blank). False without a router.
  Q_INVOKABLE bool openSalesWithSearch(const QString& text);

  Q_SIGNAL void changed();
  Q_SIGNAL void receiptParked();

 private:
  void readBasket();
  void relayout();
  template <typename T>
  void assign(T& field, T value) {
    if (field == value) return;
    field = value;
    relayout();
  }
  QCoro::Task<void> runPark(QPointer<QQuickItem> context);

  std::shared_ptr<BasketCubit> basket_;
  ReceiptHeaderInputs inputs_;
  ReceiptHeaderLayout layout_;
  ReceiptHeaderTotal total_;
  bool basketEmpty_ = true;
  bool parking_ = false;
};

}  // namespace oklavo
