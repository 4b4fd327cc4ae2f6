#pragma once
// The products the sales screen shows (the category's products or the search
// hits), one row each, with what their cards draw. Every row follows the
// basket on its own: a basket change notifies only the rows whose quantity or
// busy flag changed.

#include <QAbstractListModel>
#include <vector>
#include <QtQml/qqmlregistration.h>

#include "core/model/product.h"
#include "feature/sales/view/sales_screen_basket.h"

namespace oklavo {

class SalesProductListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Given by the sales screen's view model")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    ProductIdRole = Qt::UserRole + 1,
    NameRole,
    PriceTextRole,
    UnitLabelRole,        // grid tile: "piece" reads "Adet"
    SearchUnitLabelRole,  // search row: the unit as received
    StockTextRole,
    ShowStockRole,
    SoldOutRole,
    FavoriteRole,
    ImageUrlRole,
    QuantityRole,
    StepperTextRole,      // grid tile's stepper value
    SearchQuantityTextRole,
    InBasketRole,
    BusyRole,             // grid tile
    SearchBusyRole,       // search row
  };

  explicit SalesProductListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(products_.size()); }

  // Replaces the rows (a full reset, unless the products are the same).
  void setProducts(std::vector<Product> products, const SalesScreenBasketState& basket);
  // Notifies the rows whose basket-derived values changed.
  void setBasket(const SalesScreenBasketState& basket);

  const Product* productAt(int row) const;
  // A product's fields for QML (the detail dialog, the weight picker).
  static QVariantMap productMap(const Product& product);
  QVariantMap productMapAt(int row) const;

  Q_SIGNAL void countChanged();

 private:
  struct Derived {
    double quantity = 0.0;
    bool busy = false;
    bool searchBusy = false;
    bool inBasket = false;
    bool operator==(const Derived&) const = default;
  };
  static Derived derive(const Product& product, const SalesScreenBasketState& basket);

  std::vector<Product> products_;
  std::vector<Derived> derived_;
};

}  // namespace oklavo
