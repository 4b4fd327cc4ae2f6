#pragma once
// The filter sheet ("Filtrele") of the activity list: one expandable section
// per filter group of the list's state, with a check box per value. Ticks
// are made on working copies taken from the list's selections when the
// sheet opens; "Kaydet" stores the six selections in the list's
// `TransactionCubit` and reloads page 1 (with the stored date range, without
// the search text); "İptal Et" or closing the sheet changes nothing.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <memory>
#include <vector>

#include "feature/history/cubit/transaction_cubit.h"
#include "feature/history/model/transaction_model.h"

namespace oklavo {

class TransactionViewModel;

namespace filter_sheet {
// The section title of a filter group ("Staff" "Çalışan" ...; an unknown
// group is its own title).
QString sectionTitle(const QString& filterType);
// The label of a value of a group.
QString valueLabel(const QString& filterType, const FilterValue& value);
// The text a value is stored under (its name in "PaymentType", else its
// id), empty when it has none: such a value has no row.
QString valueKey(const QString& filterType, const FilterValue& value);
// The part of the screen height the sheet takes with `expanded` groups open.
double heightFraction(double shorterSide, int expanded);
}  // namespace filter_sheet

class TransactionFilterSheetViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The list screen's view model whose cubit the sheet works on; set once.
  Q_PROPERTY(QObject* list READ listObject WRITE setList NOTIFY listChanged)
  // {filterType, title, header, expanded, rows: [{key, label, checked}]}
  Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)
  Q_PROPERTY(int expandedCount READ expandedCount NOTIFY changed)

 public:
  explicit TransactionFilterSheetViewModel(QObject* parent = nullptr);
  ~TransactionFilterSheetViewModel() override;

  QObject* listObject() const;
  void setList(QObject* list);
  // The same over a cubit directly.
  void setCubit(std::shared_ptr<TransactionCubit> cubit);
  QVariantList sections() const;
  int expandedCount() const;

  Q_INVOKABLE void setExpanded(const QString& filterType, bool expanded);
  Q_INVOKABLE void toggle(const QString& filterType, const QString& key);
  // "Kaydet": the selections to the cubit and page 1 again.
  Q_INVOKABLE void apply();
  // Of `expanded` open groups (the QML binding passes `expandedCount`).
  Q_INVOKABLE double heightFraction(double shorterSide, int expanded) const;

  // The working list of a group; empty for a group without one.
  std::vector<QString> selected(const QString& filterType) const;

  Q_SIGNAL void listChanged();
  Q_SIGNAL void changed();

 private:
  void adopt(TransactionCubit* cubit);
  std::vector<QString>* workingList(const QString& filterType);

  QPointer<TransactionViewModel> list_;
  QPointer<TransactionCubit> cubit_;
  std::shared_ptr<TransactionCubit> owned_;
  QMetaObject::Connection connection_;
  std::vector<QString> employees_, paymentTypes_, salesPoints_, saleStatuses_, hasInvoice_, operationTypes_;
  std::map<QString, bool> expanded_;
  bool initialized_ = false;
};

}  // namespace oklavo
