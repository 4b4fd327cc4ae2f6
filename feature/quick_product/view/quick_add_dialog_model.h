#pragma once
// The quick-add product dialog: a new product on the back-end from a
// barcode (optional), a name, a unit, a VAT rate and a sales price that
// includes VAT, without leaving the sale. One model per opened dialog: it
// takes new VAT, unit and creation state holders, asks for the two lists
// once, holds the typed texts, and claims scanned barcodes while it lives.
// The form's state (errors, the VAT and unit chosen) starts again when the
// layout switches between the phone and the tablet form.

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "feature/quick_product/cubit/quick_product_cubit.h"
#include "feature/tax/public/vat_list.h"
#include "feature/unit/public/unit_list.h"

namespace oklavo {

class AppScaffoldMessenger;
class BarcodeInputClaim;
class BarcodeInputDispatcher;

// A typed price in any of the usual ways: "₺" and blanks dropped, the
// Arabic separators read as point and comma; with only one kind of
// separator it is the decimal mark, with both the one standing last is.
// None when the rest is not a number, and when more than two decimals
// remain: a lira price carries two at most, and "1.234" is far more likely
// a thousands group than a price of one lira and 234 thousandths.
std::optional<double> parseFlexibleDecimal(const QString& text);

// The entry of a VAT rate: its name, else "%" and the rate (absent as 0).
QString vatEntryLabel(const VatItem& vat);

// The permission to create products.
inline constexpr const char* kWriteProductPermission = "ProductModule.Product.WriteProductModule";

class QuickAddDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY textsChanged)
  Q_PROPERTY(QString barcode READ barcode WRITE setBarcode NOTIFY textsChanged)
  Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY textsChanged)
  // The barcode field's suffix: "clear" while it holds text, else "scan".
  Q_PROPERTY(QString barcodeSuffix READ barcodeSuffix NOTIFY textsChanged)
  Q_PROPERTY(bool tablet READ tablet WRITE setTablet NOTIFY formChanged)
  Q_PROPERTY(QString productNameError READ productNameError NOTIFY formChanged)
  Q_PROPERTY(QString priceError READ priceError NOTIFY formChanged)
  Q_PROPERTY(QString vatError READ vatError NOTIFY formChanged)
  // "loading", "error", "empty" or "list".
  Q_PROPERTY(QString vatArea READ vatArea NOTIFY listsChanged)
  Q_PROPERTY(QString vatFailureText READ vatFailureText NOTIFY listsChanged)
  Q_PROPERTY(QStringList vatEntries READ vatEntries NOTIFY listsChanged)
  // The entry the drop-down shows (-1: none).
  Q_PROPERTY(int vatIndex READ vatIndex NOTIFY formChanged)
  // [{id, name}]
  Q_PROPERTY(QVariantList units READ units NOTIFY listsChanged)
  Q_PROPERTY(QStringList unitNames READ unitNames NOTIFY listsChanged)
  Q_PROPERTY(QString selectedUnitId READ selectedUnitId NOTIFY formChanged)
  Q_PROPERTY(int unitIndex READ unitIndex NOTIFY formChanged)
  Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
  // The camera scanner is open: the page it is on lies under the dialog,
  // which steps aside meanwhile (its form kept).
  Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)

 public:
  struct Deps {
    std::shared_ptr<VatListCubit> vats;
    std::shared_ptr<UnitListCubit> units;
    std::shared_ptr<QuickProductCubit> creation;
    // Null: the process-wide toasts / dispatcher.
    AppScaffoldMessenger* toasts = nullptr;
    BarcodeInputDispatcher* barcodes = nullptr;
    // The camera scanner: completes with the scanned code, or none.
    std::function<QCoro::Task<std::optional<QString>>()> scanWithCamera;
  };

  // New state holders from the registry; the camera through the router's
  // scanner screen.
  explicit QuickAddDialogModel(QObject* parent = nullptr);
  explicit QuickAddDialogModel(Deps deps, QObject* parent = nullptr);
  ~QuickAddDialogModel() override;

  // Before a dialog opens: the permission (its notice when refused) and the
  // sales search keyboard switched off. False: do not open.
  static bool mayOpen();

  QString name() const { return name_; }
  // Cut to 100 characters; a blank name sets its error.
  void setName(const QString& text);
  QString barcode() const { return barcode_; }
  void setBarcode(const QString& text);
  Q_INVOKABLE void clearBarcode() { setBarcode(QString()); }
  QString price() const { return price_; }
  // Only digits, ".", ",", "٫" and "٬", at most 15 characters: other input
  // is refused and the text stays as it was.
  void setPrice(const QString& text);
  QString barcodeSuffix() const;
  bool tablet() const { return tablet_; }
  void setTablet(bool tablet);

  QString productNameError() const { return nameError_.value_or(QString()); }
  QString priceError() const { return priceError_.value_or(QString()); }
  QString vatError() const { return vatError_.value_or(QString()); }
  QString vatArea() const;
  QString vatFailureText() const;
  QStringList vatEntries() const;
  int vatIndex() const { return vatIndex_; }
  const std::optional<VatItem>& selectedVat() const { return selectedVat_; }
  QVariantList units() const;
  QStringList unitNames() const;
  QString selectedUnitId() const { return selectedUnitId_.value_or(QString()); }
  int unitIndex() const;
  bool submitting() const;

  Q_INVOKABLE void selectVat(int index);
  Q_INVOKABLE void selectUnit(const QString& unitId);
  Q_INVOKABLE void selectUnitAt(int index);
  // The add button.
  Q_INVOKABLE void submit();
  // The scan button: the camera scanner; its code replaces the barcode.
  // Once at a time.
  Q_INVOKABLE void scanPressed();
  bool scanning() const { return scanning_; }
  QCoro::Task<void> scanTask();
  // The close box.
  Q_INVOKABLE void close();

  QuickProductCubit& creation() const { return *deps_.creation; }

  Q_SIGNAL void textsChanged();
  Q_SIGNAL void formChanged();
  Q_SIGNAL void listsChanged();
  Q_SIGNAL void submittingChanged();
  Q_SIGNAL void scanningChanged();
  // The view closes the dialog.
  Q_SIGNAL void closeRequested();

 private:
  AppScaffoldMessenger& toasts() const;
  void resetForm();
  void preselect();
  void validateName();
  void validatePrice();
  void handleSubmit();
  void onCreationState();

  Deps deps_;
  QString name_;
  QString barcode_;
  QString price_;
  QString stockQuantity_ = QStringLiteral("0");
  QString minStockLevel_ = QStringLiteral("0");
  bool tablet_ = false;
  std::optional<QString> nameError_;
  std::optional<QString> priceError_;
  std::optional<QString> vatError_;
  std::optional<VatItem> selectedVat_;
  int vatIndex_ = -1;
  std::optional<QString> selectedUnitId_;
  std::shared_ptr<BarcodeInputClaim> claim_;
  bool closed_ = false;
  bool scanning_ = false;
};

// The check before a quick-add dialog opens, for QML (`QuickAddDialogGate`).
class QuickAddDialogGate : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
 public:
  using QObject::QObject;
  Q_INVOKABLE bool mayOpen() const { return QuickAddDialogModel::mayOpen(); }
};

}  // namespace oklavo
