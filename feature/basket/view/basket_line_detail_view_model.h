#pragma once
// The line detail sheet of a basket line: its quantity (stepper and keypad)
// and a line discount as a percentage, an amount or a new unit price, with a
// live price preview and the 1 TL minimum of the basket total. The sheet
// works on the first line of its product in the current basket.
//
// An applied discount closes the sheet only when the basket engine has the
// server's answer (the REST answer or the basket pushed by the hub); a
// refusal keeps the sheet open with the message and the entered value.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "feature/basket/model/basket_state.h"
#include "feature/basket/view/basket_line_rules.h"

namespace oklavo {

class BasketCubit;

class BasketLineDetailViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString productId READ productId WRITE setProductId NOTIFY changed)
  // True for the bottom sheet (closing commits a typed quantity), false for the page.
  Q_PROPERTY(bool sheetForm READ sheetForm WRITE setSheetForm NOTIFY changed)
  Q_PROPERTY(bool hasLine READ hasLine NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString unit READ unit NOTIFY changed)
  Q_PROPERTY(QString initials READ initials NOTIFY changed)
  Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(QString quantityText READ quantityText WRITE setQuantityText NOTIFY changed)
  Q_PROPERTY(QString lineQuantityText READ lineQuantityText NOTIFY changed)
  Q_PROPERTY(QString discountText READ discountText NOTIFY changed)
  // 0 percentage, 1 amount, 2 direct price.
  Q_PROPERTY(int discountType READ discountType NOTIFY changed)
  Q_PROPERTY(QString activeInput READ activeInput NOTIFY changed)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
  Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY changed)
  Q_PROPERTY(bool priceChangeAllowed READ priceChangeAllowed NOTIFY changed)
  Q_PROPERTY(bool quantityBusy READ quantityBusy NOTIFY changed)
  Q_PROPERTY(bool applying READ applying NOTIFY changed)
  Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
  Q_PROPERTY(QString struckText READ struckText NOTIFY changed)
  Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
  Q_PROPERTY(QString vatText READ vatText NOTIFY changed)

 public:
  explicit BasketLineDetailViewModel(QObject* parent = nullptr);
  ~BasketLineDetailViewModel() override;

  QString productId() const { return productId_; }
  void setProductId(const QString& id);
  bool sheetForm() const { return sheetForm_; }
  void setSheetForm(bool sheet);
  bool hasLine() const { return current().has_value(); }
  QString name() const;
  QString unit() const;
  QString initials() const;
  QString imageUrl() const;
  QString quantityText() const { return quantityText_; }
  void setQuantityText(const QString& text);
  QString lineQuantityText() const;
  QString discountText() const { return discountText_; }
  int discountType() const { return int(type_); }
  QString activeInput() const { return quantityActive_ ? QStringLiteral("quantity") : QStringLiteral("discount"); }
  QString placeholder() const;
  QString currencySymbol() const;
  bool priceChangeAllowed() const;
  bool quantityBusy() const;
  bool applying() const;
  QString priceText() const;
  QString struckText() const;
  QString percentText() const;
  QString vatText() const;

  // Opens the sheet for the product of this line.
  Q_INVOKABLE void openForLine(const QString& lineId);
  // The keypad: "0"-"9", "." and "BACKSPACE".
  Q_INVOKABLE void keypad(const QString& key);
  Q_INVOKABLE void focusQuantity();
  Q_INVOKABLE void focusDiscount();
  // 0 percentage, 1 amount, 2 direct price; empties the discount text.
  Q_INVOKABLE void selectType(int type);
  Q_INVOKABLE void plus();
  Q_INVOKABLE void minus();
  // Enter on the quantity field.
  Q_INVOKABLE void submitQuantity();
  // "İndirimi Uygula" / "İşlemi Uygula".
  Q_INVOKABLE void apply();
  // The sheet is being closed (any way): a typed quantity is committed in
  // the sheet form.
  Q_INVOKABLE void closing();

  bool waitingForDiscount() const { return waitingDiscount_; }

  Q_SIGNAL void changed();
  // The sheet closes itself (discount applied, product left the basket).
  Q_SIGNAL void closeRequested();

 private:
  std::optional<BasketItem> current() const;
  void onState();
  void updateQuantityIfNeeded();
  // A typed quantity above 0 that differs goes to the basket; anything else
  // puts the line's quantity back in the field.
  void applyQuantity(const BasketItem& line, std::optional<double> value);
  QCoro::Task<void> applyFlow();
  QCoro::Task<void> showMinimumWarning();
  std::optional<double> validPreviewValue() const;

  std::shared_ptr<BasketCubit> basket_;
  QString productId_;
  bool sheetForm_ = true;
  QString quantityText_;
  QString discountText_;
  LineDiscountType type_ = LineDiscountType::directPrice;
  bool quantityActive_ = false;
  double lastQuantity_ = 0.0;
  bool waitingDiscount_ = false;
  bool closeSent_ = false;
  BasketOperationState lastDiscountState_;
};

}  // namespace oklavo
