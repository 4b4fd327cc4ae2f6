#pragma once
// The scale products of the "Terazi PLU Listesi" screen, one row each, with
// the texts their cards draw. The rows' texts are made when a card asks for
// them, so a list of 100,000 products costs no script objects: the QML engine
// holds nothing of the list, and its collections stay short while the list
// scrolls.

#include <QAbstractListModel>
#include <vector>
#include <QtQml/qqmlregistration.h>

#include "feature/scale_setup/model/scale_plu_models.h"

namespace oklavo {

class ScalePluProductListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Given by the PLU list's view model")
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  // plu ("PLU 101"), name, price (empty when none), flag, unit, reason
  // (empty for a ready one), ready.
  enum Role {
    PluRole = Qt::UserRole + 1,
    NameRole,
    PriceRole,
    FlagRole,
    UnitRole,
    ReasonRole,
    ReadyRole,
  };

  explicit ScalePluProductListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  int count() const { return int(products_.size()); }

  // Replaces the rows; nothing happens when they are the same products.
  void setProducts(const std::vector<ScalePluProduct>& products);

  Q_SIGNAL void countChanged();

 private:
  std::vector<ScalePluProduct> products_;
};

}  // namespace oklavo
