/*
 * Presents products as rows of a flat Qt list, joined with what the basket holds of them. Two
 * vectors run in parallel, the products and their basket-derived values, and must have equal
 * length and order whenever Qt may read a row. A new product list is matched against the current
 * one to find the smallest change to announce: nothing, rows added behind, rows dropped from the
 * front, or a full reset. Basket changes go through a separate pass that signals only the rows
 * whose derived values differ.
 */
#include "feature/sales/view/sales_product_list_model.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <nlohmann/json.hpp>

#include "core/utils/formatters.h"
#include "feature/sales/view/sales_screen_rules.h"

namespace oklavo {

namespace {

// How many rows fell off the front when `next` is `current` without its first
// rows and with rows added behind; 0 when it is anything else.
std::size_t droppedFront(const std::vector<Product>& current, const std::vector<Product>& next) {
  if (current.empty() || next.empty()) return 0;
  // Tries the smallest drop first, so the longest overlap wins. With current A B C D and next C D
  // E F, k=1 compares B C D with C D E and fails; k=2 finds C D at the front and returns 2.
  for (std::size_t k = 1; k < current.size(); ++k) {
    const std::size_t kept = current.size() - k;
    // The whole remaining tail must fit into the new list, otherwise the comparison would read
    // past its end.
    if (next.size() < kept) continue;
    if (std::equal(current.begin() + std::ptrdiff_t(k), current.end(), next.begin())) return k;
  }
  return 0;
}

}  // namespace

SalesProductListModel::SalesProductListModel(QObject* parent) : QAbstractListModel(parent) {}

int SalesProductListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(products_.size());
}

SalesProductListModel::Derived SalesProductListModel::derive(const Product& product,
                                                             const SalesScreenBasketState& basket) {
  const QString id = product.id.value_or(QString());
  Derived out;
  // Without an id the product can't be looked up in the basket, so the row keeps the default
  // values.
  if (id.isEmpty()) return out;
  out.quantity = basket.quantityOf(id);
  out.inBasket = basket.contains(id);
  out.busy = sales_screen::tileBusy(basket, id);
  out.searchBusy = sales_screen::searchRowBusy(basket, id);
  return out;
}

QVariant SalesProductListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(products_.size())) return {};
  const Product& p = products_[std::size_t(index.row())];
  const Derived& d = derived_[std::size_t(index.row())];
  switch (role) {
    case ProductIdRole: return p.id.value_or(QString());
    case NameRole: return p.name.value_or(QString());
    case PriceTextRole: return sales_screen::tilePriceText(p.salesPrice);
    case UnitLabelRole: return sales_screen::localizeUnitName(p.unitName);
    case SearchUnitLabelRole: return p.unitName.value_or(QString());
    case StockTextRole: return QString::number(p.stockQuantity.value_or(0));
    // Missing flags have different defaults: stock is shown unless the product says otherwise,
    // while sold out and favourite need an explicit true.
    case ShowStockRole: return p.requiresStockControl.value_or(true);
    case SoldOutRole: return p.isSoldOut.value_or(false);
    case FavoriteRole: return p.isFavorite.value_or(false);
    case ImageUrlRole: return p.fullImageUrl();
    case QuantityRole: return d.quantity;
    case StepperTextRole: return sales_screen::formatStepperQuantity(d.quantity);
    case SearchQuantityTextRole: return formatDecimalQuantity(d.quantity);
    case InBasketRole: return d.inBasket;
    case BusyRole: return d.busy;
    case SearchBusyRole: return d.searchBusy;
    default: return {};
  }
}

QHash<int, QByteArray> SalesProductListModel::roleNames() const {
  return {{ProductIdRole, "productId"},
          {NameRole, "name"},
          {PriceTextRole, "priceText"},
          {UnitLabelRole, "unitLabel"},
          {SearchUnitLabelRole, "searchUnitLabel"},
          {StockTextRole, "stockText"},
          {ShowStockRole, "showStock"},
          {SoldOutRole, "soldOut"},
          {FavoriteRole, "favorite"},
          {ImageUrlRole, "imageUrl"},
          {QuantityRole, "quantity"},
          {StepperTextRole, "stepperText"},
          {SearchQuantityTextRole, "searchQuantityText"},
          {InBasketRole, "inBasket"},
          {BusyRole, "busy"},
          {SearchBusyRole, "searchBusy"}};
}

void SalesProductListModel::setProducts(std::vector<Product> products, const SalesScreenBasketState& basket) {
  // Same products, so only basket values can differ; the rows stay and no structural signal is
  // sent.
  if (products == products_) {
    setBasket(basket);
    return;
  }
  const bool countChanges = products.size() != products_.size();
  // Pages appended behind the current rows (load more) keep the rows in place.
  const bool appended = products.size() > products_.size() && !products_.empty() &&
                        std::equal(products_.begin(), products_.end(), products.begin());
  if (appended) {
    // Going from 50 to 80 products announces rows 50 to 79; the last index is inclusive.
    const int first = int(products_.size());
    beginInsertRows(QModelIndex(), first, int(products.size()) - 1);
    // Derived from the incoming list, which must happen before it is moved from on the next line.
    for (std::size_t i = products_.size(); i < products.size(); ++i) derived_.push_back(derive(products[i], basket));
    products_ = std::move(products);
    endInsertRows();
    // The new rows already match this basket, so this pass can only signal the older ones.
    setBasket(basket);
  } else if (const std::size_t dropped = droppedFront(products_, products); dropped > 0) {
    // The oldest page left the window as a new one came: remove it, then
    // append, so the rows on screen stay where they are.
    beginRemoveRows(QModelIndex(), 0, int(dropped) - 1);
    products_.erase(products_.begin(), products_.begin() + std::ptrdiff_t(dropped));
    // Both vectors lose the same front rows inside the remove bracket, which keeps row i of one
    // belonging to row i of the other.
    derived_.erase(derived_.begin(), derived_.begin() + std::ptrdiff_t(dropped));
    endRemoveRows();
    // Compared with the shortened list. If the new list is just the remaining tail, there is
    // nothing to insert, and an insert with last before first would be invalid.
    if (products.size() > products_.size()) {
      beginInsertRows(QModelIndex(), int(products_.size()), int(products.size()) - 1);
      for (std::size_t i = products_.size(); i < products.size(); ++i) derived_.push_back(derive(products[i], basket));
      products_ = std::move(products);
      endInsertRows();
    }
    setBasket(basket);
  } else {
    // No usable overlap, for example after a new search or a reorder, so views drop their rows and
    // read everything again.
    beginResetModel();
    products_ = std::move(products);
    derived_.clear();
    derived_.reserve(products_.size());
    for (const Product& p : products_) derived_.push_back(derive(p, basket));
    endResetModel();
  }
  // Compares the sizes from before and after the whole update: dropping 20 rows and adding 20
  // leaves the count alone and sends no signal.
  if (countChanges) Q_EMIT countChanged();
}

void SalesProductListModel::setBasket(const SalesScreenBasketState& basket) {
  for (std::size_t i = 0; i < products_.size(); ++i) {
    Derived next = derive(products_[i], basket);
    // Unchanged rows are skipped, so a quantity change of one product doesn't make views refresh
    // the whole list.
    if (next == derived_[i]) continue;
    derived_[i] = next;
    const QModelIndex at = index(int(i));
    Q_EMIT dataChanged(at, at,
                       {QuantityRole, StepperTextRole, SearchQuantityTextRole, InBasketRole, BusyRole, SearchBusyRole});
  }
}

// Null when the row is out of range. The pointer refers into the model's own vector, so it is
// valid only until the next product update.
const Product* SalesProductListModel::productAt(int row) const {
  if (row < 0 || row >= int(products_.size())) return nullptr;
  return &products_[std::size_t(row)];
}

QVariantMap SalesProductListModel::productMap(const Product& p) {
  // The product's own JSON form (what the quantity dialog reads), with the
  // picture address the detail dialog shows.
  const QByteArray bytes = QByteArray::fromStdString(p.toJson().dump());
  // Goes through JSON text because the product serialises with one JSON library and Qt's variant
  // map comes from another.
  QVariantMap out = QJsonDocument::fromJson(bytes).object().toVariantMap();
  out.insert(QStringLiteral("imageUrl"), p.fullImageUrl());
  // Guarantees the key, so readers get an empty string rather than an undefined value for a
  // product without an id.
  if (!out.contains(QStringLiteral("id"))) out.insert(QStringLiteral("id"), QString());
  return out;
}

QVariantMap SalesProductListModel::productMapAt(int row) const {
  const Product* p = productAt(row);
  return p ? productMap(*p) : QVariantMap();
}

}  // namespace oklavo

#include "moc_sales_product_list_model.cpp"
