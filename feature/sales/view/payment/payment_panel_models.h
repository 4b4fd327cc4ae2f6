#pragma once
// The split payment panel and the per-line payment panel as QML sees them:
// each holds (or is handed) its planner and shows its state; the finished
// plan goes to the owner's submit action. The owner runs the customer
// checks and the payment.

#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/sales/cubit/partial_payment_plan_cubit.h"
#include "feature/sales/cubit/product_payment_plan_cubit.h"
#include "feature/sales/view/payment/payment_screen_ports.h"

namespace oklavo {

class SplitPaymentPanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the payment screens")
  Q_PROPERTY(int selectedMethod READ selectedMethod NOTIFY changed)
  Q_PROPERTY(QString entryText READ entryText NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
  Q_PROPERTY(QString processedText READ processedText NOTIFY changed)
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
  Q_PROPERTY(double ratio READ ratio NOTIFY changed)
  Q_PROPERTY(QVariantList parts READ parts NOTIFY changed)
  Q_PROPERTY(QString remainderHint READ remainderHint NOTIFY changed)
  Q_PROPERTY(QVariantList shares READ shares CONSTANT)
  Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
  Q_PROPERTY(bool submitting READ submitting NOTIFY changed)

 public:
  using Submit = std::function<QCoro::Task<void>(PartialPaymentPlanState)>;

  SplitPaymentPanelModel(double totalAmount, std::shared_ptr<PaymentCustomerPort> customers, Submit submit,
                         QObject* parent = nullptr);

  PartialPaymentPlanCubit& cubit() { return cubit_; }
  const PartialPaymentPlanState& state() const { return cubit_.state(); }

  int selectedMethod() const { return int(state().selectedMethod); }
  QString entryText() const { return state().entry.text(); }
  bool canAdd() const { return state().canAddEntry(); }
  bool canSubmit() const { return state().canSubmit() && !submitting_; }
  QString processedText() const;
  QString remainingText() const;
  double ratio() const { return state().plannedRatio(); }
  QVariantList parts() const;
  QString remainderHint() const;
  QVariantList shares() const;
  bool expanded() const { return expanded_; }
  bool submitting() const { return submitting_; }

  // The basket total changed: the plan starts again when its kuruş differ.
  void updateTotal(double totalAmount) { cubit_.updateTotal(totalAmount); }

  Q_INVOKABLE void selectMethod(int paymentType);
  Q_INVOKABLE void pressKey(const QString& key) { cubit_.pressKey(key); }
  Q_INVOKABLE void typeText(const QString& text) { cubit_.updateEntryText(text); }
  Q_INVOKABLE void applyShare(int share) { cubit_.applyShare(PartialAmountShare(share)); }
  Q_INVOKABLE void add();
  Q_INVOKABLE void removePart(int id) { cubit_.removePart(id); }
  Q_INVOKABLE void toggleExpanded();
  Q_INVOKABLE void submit();

  // An open-account part needs a customer first; the picker may be cancelled.
  QCoro::Task<void> addPart();
  // One submit at a time: a second press while one runs does nothing.
  QCoro::Task<void> submitPlan();

  Q_SIGNAL void changed();

 private:
  PartialPaymentPlanCubit cubit_;
  std::shared_ptr<PaymentCustomerPort> customers_;
  Submit submit_;
  bool expanded_ = false;
  bool submitting_ = false;
  bool adding_ = false;
};

class LinePaymentPanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the payment screens")
  Q_PROPERTY(int selectedMethod READ selectedMethod NOTIFY changed)
  Q_PROPERTY(QVariantList items READ items NOTIFY changed)
  Q_PROPERTY(QVariantList selectedItems READ selectedItems NOTIFY changed)
  Q_PROPERTY(QString selectedText READ selectedText NOTIFY changed)
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
  Q_PROPERTY(double ratio READ ratio NOTIFY changed)
  Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)

 public:
  using Submit = std::function<QCoro::Task<void>(ProductPaymentPlanState)>;

  // Over `cubit` when given (the owner keeps and feeds it), else over a
  // planner of its own made from `items`.
  LinePaymentPanelModel(std::vector<ProductPaymentSelectableItem> items, std::shared_ptr<ProductPaymentPlanCubit> cubit,
                        Submit submit, QObject* parent = nullptr);

  ProductPaymentPlanCubit& cubit() { return *cubit_; }
  const ProductPaymentPlanState& state() const { return cubit_->state(); }

  int selectedMethod() const { return int(state().selectedMethod); }
  QVariantList items() const;
  QVariantList selectedItems() const;
  QString selectedText() const;
  QString remainingText() const;
  double ratio() const { return state().selectedRatio(); }
  bool canSubmit() const { return state().canSubmit() && !submitting_; }

  // New rows (own planner only; ticks of rows that are gone drop out).
  void updateItems(std::vector<ProductPaymentSelectableItem> items);

  Q_INVOKABLE void toggle(const QString& lineId) { cubit_->toggleItemSelection(lineId); }
  Q_INVOKABLE void selectMethod(int paymentType);
  Q_INVOKABLE void submit();
  // Nothing without a selection; one submit at a time.
  QCoro::Task<void> submitSelection();

  Q_SIGNAL void changed();

 private:
  std::shared_ptr<ProductPaymentPlanCubit> cubit_;
  bool ownCubit_ = false;
  Submit submit_;
  bool submitting_ = false;
};

}  // namespace oklavo
