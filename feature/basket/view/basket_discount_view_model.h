#pragma once
// The discount sheet of the whole basket (or, in table mode, of the whole
// bill): percentage, amount off, or the new total; the keypad input, the
// limits, the 1 TL minimum, and the outcome. The sheet closes and reports
// only once the basket engine settled the discount: the REST answer, or the
// basket pushed by the hub (or the engine's confirmation time-out).

#include <QObject>
#include <QString>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/basket/view/basket_line_rules.h"

namespace oklavo {

class BasketCubit;

class BasketDiscountViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // 0 percentage, 1 amount, 2 direct price (the new total).
  Q_PROPERTY(int discountType READ discountType NOTIFY changed)
  Q_PROPERTY(QString input READ input NOTIFY changed)
  Q_PROPERTY(QString displayText READ displayText NOTIFY changed)
  Q_PROPERTY(QString placeholder READ placeholder NOTIFY changed)
  Q_PROPERTY(QString baseText READ baseText NOTIFY changed)
  Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY changed)
  Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY changed)
  Q_PROPERTY(bool applyEnabled READ applyEnabled NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool tableMode READ tableMode NOTIFY changed)

 public:
  explicit BasketDiscountViewModel(QObject* parent = nullptr);
  ~BasketDiscountViewModel() override;

  int discountType() const { return int(type_); }
  QString input() const { return input_; }
  QString displayText() const { return formatBasketDiscountInput(input_); }
  QString placeholder() const;
  double base() const;
  QString baseText() const;
  QString currencySymbol() const;
  QString applyLabel() const;
  bool applyEnabled() const { return !busy_ && base() > 0 && !input_.isEmpty(); }
  bool busy() const { return busy_; }
  bool tableMode() const;

  Q_INVOKABLE void selectType(int type);
  Q_INVOKABLE void keypad(const QString& key);
  Q_INVOKABLE void apply();

  Q_SIGNAL void changed();
  Q_SIGNAL void closeRequested();

 private:
  QCoro::Task<void> applyFlow();
  double maxInput() const;

  std::shared_ptr<BasketCubit> basket_;
  BasketDiscountType type_ = BasketDiscountType::percentage;
  QString input_;
  bool busy_ = false;
};

}  // namespace oklavo
