#include "feature/history/view/transaction_filter_sheet_view_model.h"

#include <QVariantMap>
#include <algorithm>

#include "core/utils/unawaited.h"
#include "feature/history/view/transaction_view_model.h"
#include "l10n/app_localizations.h"
#include "l10n/history_texts_tr.h"

namespace oklavo {

namespace t = texts::history;

namespace filter_sheet {

QString sectionTitle(const QString& type) {
  if (type == QLatin1String("Staff")) return t::filterGroupStaff();
  if (type == QLatin1String("PaymentType")) return t::filterGroupPaymentType();
  if (type == QLatin1String("SalesPoint")) return t::filterGroupSalesPoint();
  if (type == QLatin1String("SaleStatus")) return t::filterGroupSaleStatus();
  if (type == QLatin1String("HasInvoice")) return t::filterGroupHasInvoice();
  if (type == QLatin1String("InvoiceStatus")) return t::filterGroupInvoiceStatus();
  if (type == QLatin1String("OperationType")) return t::filterGroupOperationType();
  return type;
}

QString valueLabel(const QString& type, const FilterValue& value) {
  const bool known = type == QLatin1String("PaymentType") || type == QLatin1String("SaleStatus") ||
                     type == QLatin1String("OperationType") || type == QLatin1String("InvoiceStatus") ||
                     type == QLatin1String("HasInvoice");
  if (!known) {
    if (value.name && !value.name->isEmpty()) return *value.name;
    if (value.id && !value.id->isEmpty()) return *value.id;
    return t::filterUnnamed();
  }
  // The plain lower-casing: "I" becomes "i", never the dotless one.
  const QString lowered = value.name.value_or(value.id.value_or(QString())).toLower();
  const QString fallback = value.name ? *value.name : value.id.value_or(QString());
  if (type == QLatin1String("HasInvoice")) {
    if (value.id == QLatin1String("true") || lowered == QLatin1String("true") || lowered == t::filterWithInvoice().toLower()) {
      return t::filterWithInvoice();
    }
    if (value.id == QLatin1String("false") || lowered == QLatin1String("false") ||
        lowered == t::filterWithoutInvoice().toLower()) {
      return t::filterWithoutInvoice();
    }
    return fallback;
  }
  if (const char* label = t::filterValueLabelUtf8(type, lowered)) return QString::fromUtf8(label);
  return fallback;
}

QString valueKey(const QString& type, const FilterValue& value) {
  if (type == QLatin1String("PaymentType")) return value.name ? *value.name : value.id.value_or(QString());
  return value.id ? *value.id : value.name.value_or(QString());
}

double heightFraction(double shorterSide, int expanded) {
  const double base = shorterSide >= 600 ? 0.72 : 0.68;
  return std::min(0.92, base + 0.12 * std::max(0, expanded));
}

}  // namespace filter_sheet

namespace {

std::vector<QString> copyOf(const ReadOnlyList<QString>& list) { return std::vector<QString>(list.begin(), list.end()); }

}  // namespace

TransactionFilterSheetViewModel::TransactionFilterSheetViewModel(QObject* parent) : QObject(parent) {}

TransactionFilterSheetViewModel::~TransactionFilterSheetViewModel() { disconnect(connection_); }

QObject* TransactionFilterSheetViewModel::listObject() const { return list_.data(); }

void TransactionFilterSheetViewModel::setList(QObject* list) {
  auto* model = qobject_cast<TransactionViewModel*>(list);
  if (!model || list_ == model) return;
  list_ = model;
  Q_EMIT listChanged();
  adopt(model->list());
}

void TransactionFilterSheetViewModel::setCubit(std::shared_ptr<TransactionCubit> cubit) {
  owned_ = std::move(cubit);
  adopt(owned_.get());
}

void TransactionFilterSheetViewModel::adopt(TransactionCubit* cubit) {
  if (!cubit) return;
  cubit_ = cubit;
  disconnect(connection_);
  connection_ = connect(cubit, &CubitCore::stateChanged, this, &TransactionFilterSheetViewModel::changed);
  // The working lists are copied once, when the sheet opens.
  if (!initialized_) {
    const TransactionState& s = cubit->state();
    employees_ = copyOf(s.selectedEmployeeIds);
    salesPoints_ = copyOf(s.selectedSalesPointIds);
    paymentTypes_ = copyOf(s.selectedPaymentTypes);
    saleStatuses_ = copyOf(s.selectedSaleStatusIds);
    hasInvoice_ = copyOf(s.selectedHasInvoiceIds);
    operationTypes_ = copyOf(s.selectedOperationTypeIds);
    initialized_ = true;
  }
  Q_EMIT changed();
}

std::vector<QString>* TransactionFilterSheetViewModel::workingList(const QString& type) {
  if (type == QLatin1String("Staff")) return &employees_;
  if (type == QLatin1String("PaymentType")) return &paymentTypes_;
  if (type == QLatin1String("SalesPoint")) return &salesPoints_;
  if (type == QLatin1String("SaleStatus")) return &saleStatuses_;
  if (type == QLatin1String("HasInvoice")) return &hasInvoice_;
  if (type == QLatin1String("OperationType")) return &operationTypes_;
  return nullptr;
}

std::vector<QString> TransactionFilterSheetViewModel::selected(const QString& type) const {
  auto* self = const_cast<TransactionFilterSheetViewModel*>(this);
  const std::vector<QString>* list = self->workingList(type);
  return list ? *list : std::vector<QString>{};
}

QVariantList TransactionFilterSheetViewModel::sections() const {
  QVariantList out;
  if (!cubit_) return out;
  for (const TransactionFilter& filter : cubit_->state().filters) {
    const QString type = filter.filterType.value_or(QString());
    const std::vector<QString> keys = selected(type);
    const bool byName = type == QLatin1String("PaymentType");
    QVariantList rows;
    for (const FilterValue& value : filter.filterValues) {
      const QString key = filter_sheet::valueKey(type, value);
      if (key.isEmpty()) continue;
      QVariantMap row;
      row[QStringLiteral("key")] = key;
      row[QStringLiteral("label")] = filter_sheet::valueLabel(type, value);
      row[QStringLiteral("checked")] = std::find(keys.begin(), keys.end(), key) != keys.end();
      rows << row;
    }
    QString header = filter_sheet::sectionTitle(type);
    if (keys.size() == 1) {
      for (const FilterValue& value : filter.filterValues) {
        if ((byName ? value.name : value.id) == keys.front()) {
          header = filter_sheet::valueLabel(type, value);
          break;
        }
      }
    } else if (keys.size() >= 2) {
      header = AppLocalizationsProvider::current().transactionFilterSelectedCount(int(keys.size()));
    }
    const auto open = expanded_.find(type);
    QVariantMap section;
    section[QStringLiteral("filterType")] = type;
    section[QStringLiteral("title")] = filter_sheet::sectionTitle(type);
    section[QStringLiteral("header")] = header;
    section[QStringLiteral("expanded")] = open != expanded_.end() && open->second;
    section[QStringLiteral("rows")] = rows;
    out << section;
  }
  return out;
}

int TransactionFilterSheetViewModel::expandedCount() const {
  return int(std::count_if(expanded_.begin(), expanded_.end(), [](const auto& e) { return e.second; }));
}

double TransactionFilterSheetViewModel::heightFraction(double shorterSide, int expanded) const {
  return filter_sheet::heightFraction(shorterSide, expanded);
}

void TransactionFilterSheetViewModel::setExpanded(const QString& type, bool expanded) {
  expanded_[type] = expanded;
  Q_EMIT changed();
}

void TransactionFilterSheetViewModel::toggle(const QString& type, const QString& key) {
  std::vector<QString>* list = workingList(type);
  if (!list || key.isEmpty()) return;
  const auto at = std::find(list->begin(), list->end(), key);
  if (at != list->end()) {
    list->erase(at);
  } else {
    list->push_back(key);
  }
  Q_EMIT changed();
}

void TransactionFilterSheetViewModel::apply() {
  if (!cubit_) return;
  cubit_->selectEmployeeIds(employees_);
  cubit_->selectSalesPointIds(salesPoints_);
  cubit_->selectPaymentTypes(paymentTypes_);
  cubit_->selectSaleStatusIds(saleStatuses_);
  cubit_->selectHasInvoiceIds(hasInvoice_);
  cubit_->selectOperationTypeIds(operationTypes_);
  // Page 1 over the stored dates, an empty selection as none, no search
  // text; the list shows the result through the cubit.
  unawaited(cubit_->reloadCurrentFilters());
}

}  // namespace oklavo

#include "moc_transaction_filter_sheet_view_model.cpp"
