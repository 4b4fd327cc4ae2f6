/*
 * Serves the products to QML as a flat table, making a cell's text from its product when data() is
 * asked for it. A changed list replaces the rows in one model reset, and the count is announced
 * after that.
 */
#include "feature/scale_setup/view/scale_plu_product_list_model.h"

#include "feature/scale_setup/view/scale_plu_list_view_model.h"
#include "l10n/scale_plu_texts_tr.h"

namespace oklavo {

namespace t = texts::scale_plu;

namespace {

// The empty text doubles as the mark of a ready product, which ReadyRole relies on.
QString reasonOf(const ScalePluProduct& p) {
  switch (p.statusKind()) {
    case ScalePluProductStatus::ready: return {};
    case ScalePluProductStatus::conflict: return t::conflictReason();
    case ScalePluProductStatus::priceMissing: return t::priceMissingReason();
    case ScalePluProductStatus::priceOutOfRange: return t::priceOutOfRangeReason();
  }
  return {};
}

// An empty text counts as missing, so the card shows "-" in both cases.
QString orDash(const std::optional<QString>& v) { return v && !v->isEmpty() ? *v : QStringLiteral("-"); }

}  // namespace

ScalePluProductListModel::ScalePluProductListModel(QObject* parent) : QAbstractListModel(parent) {}

int ScalePluProductListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a row, and the rows of a flat list have no children.
  return parent.isValid() ? 0 : int(products_.size());
}

QVariant ScalePluProductListModel::data(const QModelIndex& index, int role) const {
  // With three rows, row 3 is already past the end and gives an invalid QVariant.
  if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= products_.size()) return {};
  const ScalePluProduct& p = products_[std::size_t(index.row())];
  switch (role) {
    case PluRole: return QString(QStringLiteral("PLU ") + p.plu.value_or(QStringLiteral("-")));
    case NameRole: return p.name.value_or(QString());
    case PriceRole: return p.salesPrice ? ScalePluListViewModel::priceText(*p.salesPrice) : QString();
    case FlagRole: return QString(t::flagLabel() + QStringLiteral(": ") + orDash(p.flag));
    case UnitRole: return QString(t::unitLabel() + QStringLiteral(": ") + orDash(p.unitName));
    case ReasonRole: return reasonOf(p);
    case ReadyRole: return reasonOf(p).isEmpty();
    default: return {};
  }
}

QHash<int, QByteArray> ScalePluProductListModel::roleNames() const {
  return {{PluRole, "plu"},       {NameRole, "name"},     {PriceRole, "price"}, {FlagRole, "flag"},
          {UnitRole, "unit"},     {ReasonRole, "reason"}, {ReadyRole, "ready"}};
}

void ScalePluProductListModel::setProducts(const std::vector<ScalePluProduct>& products) {
  // Skipping the reset spares the view from rebuilding its cards when a state change, such as an
  // edited field, leaves the products alone.
  if (products == products_) return;
  // Has to be taken before the assignment, which makes both sizes equal.
  const bool countChanges = products.size() != products_.size();
  beginResetModel();
  products_ = products;
  endResetModel();
  if (countChanges) Q_EMIT countChanged();
}

}  // namespace oklavo
