#pragma once
// The table bill's line sheet: quantity, a percentage or amount discount or
// a new unit price (within the table's line discount limit and the 1 TL
// minimum of the bill), the complimentary mark, the line note and deleting
// the line; a paid line is read-only. Discounts need the price-change
// right and deleting needs the delete right, as everywhere on the basket
// screen. The sheet closes after an operation only once the server's
// answer is in; a refusal keeps it open with the message.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

class BasketCubit;

class BillLineViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString lineId READ lineId WRITE setLineId NOTIFY changed)
  Q_PROPERTY(bool hasLine READ hasLine NOTIFY changed)
  Q_PROPERTY(bool paid READ paid NOTIFY changed)
  Q_PROPERTY(bool complimentary READ complimentary NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString unit READ unit NOTIFY changed)
  Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(QString noteText READ noteText NOTIFY changed)
  Q_PROPERTY(QString lineTotalText READ lineTotalText NOTIFY changed)
  Q_PROPERTY(QString vatText READ vatText NOTIFY changed)
  Q_PROPERTY(QString quantityText READ quantityText WRITE setQuantityText NOTIFY changed)
  Q_PROPERTY(QString paidSummary READ paidSummary NOTIFY changed)
  // 0 percentage, 1 amount, 2 direct price, 3 complimentary.
  Q_PROPERTY(int mode READ mode NOTIFY changed)
  Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(QString applyLabel READ applyLabel NOTIFY changed)
  Q_PROPERTY(QString noteButtonLabel READ noteButtonLabel NOTIFY changed)
  Q_PROPERTY(QString modeText READ modeText NOTIFY changed)

 public:
  enum Mode { percentage = 0, amount = 1, directPrice = 2, complimentaryMode = 3 };

  explicit BillLineViewModel(QObject* parent = nullptr);
  ~BillLineViewModel() override;

  QString lineId() const { return lineId_; }
  void setLineId(const QString& id);
  bool hasLine() const { return current().has_value(); }
  bool paid() const;
  bool complimentary() const;
  QString name() const;
  QString unit() const;
  QString imageUrl() const;
  QString noteText() const;
  QString lineTotalText() const;
  QString vatText() const;
  QString quantityText() const { return qty_; }
  void setQuantityText(const QString& text);
  QString paidSummary() const;
  int mode() const { return mode_; }
  QString valueText() const { return value_; }
  QString hint() const;
  QString currencySymbol() const;
  bool busy() const;
  bool locked() const;
  QString applyLabel() const;
  QString noteButtonLabel() const;
  QString modeText() const;

  Q_INVOKABLE void setMode(int mode);
  Q_INVOKABLE void keypad(const QString& key);
  Q_INVOKABLE void plus();
  Q_INVOKABLE void minus();
  Q_INVOKABLE void apply();
  Q_INVOKABLE void editNote();
  Q_INVOKABLE void deleteLine();
  // "Vazgeç", the close button, a tap outside: commits a typed quantity.
  Q_INVOKABLE void close();

  bool idle() const { return running_ == 0; }

  Q_SIGNAL void changed();
  Q_SIGNAL void closeRequested();

 private:
  std::optional<BasketItem> current() const;
  void onState();
  void commitQuantity();
  void requestClose();
  QCoro::Task<void> applyFlow();
  QCoro::Task<void> toggleComplimentary();
  QCoro::Task<void> noteFlow();
  QCoro::Task<void> deleteFlow();
  QCoro::Task<void> warn(QString message);
  // Waits until `field` of the basket state is no longer loading.
  QCoro::Task<BasketOperationState> settled(BasketOperationState BasketState::*field);

  std::shared_ptr<BasketCubit> basket_;
  QString lineId_;
  QString qty_;
  QString value_;
  int mode_ = percentage;
  bool closing_ = false;
  int running_ = 0;
};

}  // namespace oklavo
