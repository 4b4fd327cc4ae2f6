#pragma once
// The quantity dialog of a product: a weight for gram and kilogram products
// (following the scale when one is connected), an amount for other measured
// units, a piece count otherwise. "Sepete Ekle" closes the dialog, then adds
// the product with that quantity or, when the basket already has an editable
// line of it, sets that line's quantity.
//
// The view only lays out what this model gives and forwards the numpad's
// keys and the buttons; `closeRequested` tells it to close.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>
#include <optional>

#include "core/model/product.h"
#include "feature/sales/util/weight_dialog_policy.h"

namespace oklavo {

class ScaleCubit;
class SalesBasketPort;
class WeightCaptureCubit;
class ScaleLiveWeightBarModel;
struct WeightCaptureState;

// Where the dialog's quantity goes and where the scale comes from.
struct WeightPickerServices {
  std::shared_ptr<ScaleCubit> scale;        // none: no scale on this till
  std::shared_ptr<SalesBasketPort> basket;  // none: no line is ever edited
  // Adds the product of the sales catalogue with that quantity.
  std::function<QCoro::Task<bool>(QString productId, double quantity)> addToBasketById;

  // The registry's scale, basket and sales catalogue, those registered.
  static WeightPickerServices fromRegistry();
};

// Sizes of the two layouts, in logical pixels.
namespace weight_picker_layout {
// Phone layout: the numpad's height for the dialog's width and height.
double phoneNumpadHeight(double width, double height, bool scaleConnected);
// Tablet layout: the dialog's size for a screen size.
double tabletWidth(double screenWidth);
double tabletHeight(double screenHeight);
}  // namespace weight_picker_layout

class ProductWeightPickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The product as the catalogue sends it (JSON object); set once.
  Q_PROPERTY(QVariantMap product READ productMap WRITE setProductMap NOTIFY changed)
  Q_PROPERTY(QString productName READ productName NOTIFY changed)
  Q_PROPERTY(QString imageUrl READ imageUrl NOTIFY changed)
  Q_PROPERTY(QString priceText READ priceText NOTIFY changed)
  Q_PROPERTY(QString stockText READ stockText NOTIFY changed)
  Q_PROPERTY(QString headerUnitLabel READ headerUnitLabel NOTIFY changed)
  Q_PROPERTY(QString quantityTitle READ quantityTitle NOTIFY changed)
  Q_PROPERTY(QString unitLabel READ unitLabel NOTIFY changed)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QString addLabel READ addLabel CONSTANT)
  Q_PROPERTY(QString reweighLabel READ reweighLabel CONSTANT)
  Q_PROPERTY(QString fieldText READ fieldText NOTIFY changed)
  Q_PROPERTY(QString rawQuantity READ rawQuantity NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(bool scaleSectionShown READ scaleSectionShown NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(QString captureStatusText READ captureStatusText NOTIFY changed)
  Q_PROPERTY(QString captureStatusColor READ captureStatusColor NOTIFY changed)
  // "lock" while a stable weight is taken, else "hourglass".
  Q_PROPERTY(QString captureStatusIcon READ captureStatusIcon NOTIFY changed)
  // The live weight bar (a ScaleLiveWeightBarModel of the kit).
  Q_PROPERTY(QObject* scaleBar READ scaleBarObject CONSTANT)
 public:
  // Services come from the registry when the product is set, unless given.
  explicit ProductWeightPickerModel(QObject* parent = nullptr);
  ProductWeightPickerModel(Product product, WeightPickerServices services, QObject* parent = nullptr);
  ~ProductWeightPickerModel() override;

  QVariantMap productMap() const { return productMap_; }
  void setProductMap(const QVariantMap& product);

  QString productName() const { return product_.name.value_or(QString()); }
  QString imageUrl() const;
  QString priceText() const;
  QString stockText() const;
  QString headerUnitLabel() const;
  QString quantityTitle() const;
  QString unitLabel() const;
  QString hint() const;
  QString addLabel() const;
  QString reweighLabel() const;
  QString fieldText() const { return fieldText_; }
  QString rawQuantity() const { return raw_; }
  QString errorText() const { return errorText_; }
  bool scaleSectionShown() const;
  bool canAdd() const;
  QString captureStatusText() const;
  QString captureStatusColor() const;
  QString captureStatusIcon() const;
  ScaleLiveWeightBarModel* scaleBar() const { return scaleBar_; }
  QObject* scaleBarObject() const;
  // Whether a weight capture follows the scale (gram and kilogram products
  // on a till with a scale).
  bool scaleBound() const { return capture_ != nullptr; }
  bool isPiece() const { return !unit_.has_value(); }

  // A numpad key: "0" to "9", "." or "BACKSPACE".
  Q_INVOKABLE void keyTapped(const QString& key);
  // "Sepete Ekle".
  Q_INVOKABLE void submit();
  // "Yeniden tart".
  Q_INVOKABLE void reweigh();
  // The dialog goes (submit, close icon, back): stops following the scale.
  Q_INVOKABLE void teardown();

  Q_INVOKABLE double phoneNumpadHeight(double width, double height) const;
  Q_INVOKABLE double tabletWidth(double screenWidth) const { return weight_picker_layout::tabletWidth(screenWidth); }
  Q_INVOKABLE double tabletHeight(double screenHeight) const {
    return weight_picker_layout::tabletHeight(screenHeight);
  }

  Q_SIGNAL void changed();
  // The view closes the dialog (`added`: closed by "Sepete Ekle").
  Q_SIGNAL void closeRequested(bool added);

 private:
  void setProduct(Product product);
  void bindScale();
  void syncFromCapture(const WeightCaptureState& state);

  Product product_;
  QVariantMap productMap_;
  std::optional<WeightPickerServices> services_;
  std::optional<MeasuredUnit> unit_;
  QString raw_ = QStringLiteral("0");
  QString fieldText_;
  QString errorText_;
  bool shown_ = true;
  std::unique_ptr<WeightCaptureCubit> capture_;
  QMetaObject::Connection captureSubscription_;
  ScaleLiveWeightBarModel* scaleBar_ = nullptr;
};

}  // namespace oklavo
