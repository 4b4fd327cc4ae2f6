#pragma once
// The park receipt dialog ("Fiş Beklet"), for any screen that parks the
// current basket. QML: `ReceiptParkDialog { mode: "full" }` from module
// Oklavo.Feature.ReceiptPark, opened with `open()`; it emits
// `finished(result)` when it closes: nothing (undefined) for the full form
// and for the close button, true after a successful park and false after
// the basket was emptied in the save-to-pending form.
//
// The model behind it (`ParkReceiptDialogModel`) is what a test or a C++
// view model drives without a window.
//
// Mode full: customer, receipt name, category (picker, and the add-category
// dialog), "Kaydet" / "Vazgeç". Mode saveToPending: "Fiş Beklet" parks with
// an empty name and category, "Sepeti Boşalt" empties the basket. Parking
// needs "SalesModule.Transaction.PriceChange", emptying
// "SalesModule.Transaction.DeleteBasketItem" (as the basket's own menu).

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"

namespace oklavo {

class AddReceiptCubit;
class AppScaffoldMessenger;

enum class AddReceiptDialogMode { full, saveToPending };
// "AddReceiptDialogMode.full", "AddReceiptDialogMode.saveToPending".
QString addReceiptDialogModeText(AddReceiptDialogMode mode);

class ParkReceiptDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "full" or "saveToPending".
  Q_PROPERTY(QString mode READ modeName WRITE setModeName NOTIFY modeChanged)
  Q_PROPERTY(QString receiptName READ receiptName WRITE setReceiptName NOTIFY formChanged)
  // A park request or the emptying of the basket runs: the buttons are disabled.
  Q_PROPERTY(bool parking READ parking NOTIFY formChanged)
  Q_PROPERTY(bool emptying READ emptying NOTIFY formChanged)
  // The category list's failure, shown in the banner.
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY formChanged)
  Q_PROPERTY(bool loadingCategories READ loadingCategories NOTIFY formChanged)
  Q_PROPERTY(bool hasCategory READ hasCategory NOTIFY formChanged)
  Q_PROPERTY(QString categoryText READ categoryText NOTIFY formChanged)
  // The picker's rows: the back-end's list, last first; {id, name, selected}.
  Q_PROPERTY(QVariantList categoryRows READ categoryRows NOTIFY formChanged)
  Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY formChanged)
  Q_PROPERTY(bool categoryDialogOpen READ categoryDialogOpen NOTIFY formChanged)
  Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY formChanged)
  Q_PROPERTY(QString customerText READ customerText NOTIFY formChanged)

 public:
  struct Hooks {
    AppScaffoldMessenger* toasts = nullptr;
    // True while the app-wide loading overlay shows.
    std::function<bool()> overlayShowing;
    TimerSource* timers = nullptr;
    std::chrono::milliseconds cancelSettle{10000};
    std::chrono::milliseconds overlayWait{2000};
  };

  // Over a new AddReceiptCubit of the registry.
  explicit ParkReceiptDialogModel(QObject* parent = nullptr);
  ParkReceiptDialogModel(std::shared_ptr<AddReceiptCubit> cubit, Hooks hooks, QObject* parent = nullptr);
  ~ParkReceiptDialogModel() override;

  AddReceiptDialogMode mode() const { return mode_; }
  void setMode(AddReceiptDialogMode mode);
  QString modeName() const;
  void setModeName(const QString& name);
  QString receiptName() const { return receiptName_; }
  void setReceiptName(const QString& name);
  bool parking() const;
  bool emptying() const { return emptying_; }
  QString errorMessage() const;
  bool loadingCategories() const;
  bool hasCategory() const;
  QString categoryText() const;
  QVariantList categoryRows() const;
  bool pickerOpen() const { return pickerOpen_; }
  bool categoryDialogOpen() const { return categoryDialogOpen_; }
  bool hasCustomer() const;
  QString customerText() const;
  AddReceiptCubit& cubit() const { return *cubit_; }

  // Starts the dialog: the full form loads its categories.
  Q_INVOKABLE void open();
  // "Kaydet" of the full form.
  Q_INVOKABLE void save();
  // "Fiş Beklet" of the save-to-pending form.
  Q_INVOKABLE void parkWithoutName();
  // "Sepeti Boşalt" of the save-to-pending form.
  Q_INVOKABLE void emptyBasket();
  // "Vazgeç" and the close button: closes without a result.
  Q_INVOKABLE void dismiss();
  // A tap on the category selector: nothing while loading, a new load for an
  // empty list, else the picker.
  Q_INVOKABLE void categorySelectorTapped();
  Q_INVOKABLE void pickCategory(int row);
  Q_INVOKABLE void closePicker();
  Q_INVOKABLE void openCategoryDialog();
  // The add-category dialog closed, however it closed: the list reloads.
  Q_INVOKABLE void categoryDialogClosed();
  // The customer picker closed: {id, name, ...} of the picked customer, or
  // nothing. A pick becomes the sale's customer.
  Q_INVOKABLE void customerPicked(const QVariant& customer);

  QCoro::Task<void> runEmptyBasket();

  Q_SIGNAL void modeChanged();
  Q_SIGNAL void formChanged();
  // The dialog closes with this result (undefined, true or false).
  Q_SIGNAL void finished(const QVariant& result);

 private:
  void onCubitState();
  // Parks the basket under `name` in `categoryId`, with the selected
  // customer: after the right's check and with a basket.
  void park(const QString& name, const QString& categoryId);
  void finish(const QVariant& result);
  AppScaffoldMessenger& toasts() const;

  std::shared_ptr<AddReceiptCubit> cubit_;
  Hooks hooks_;
  AddReceiptDialogMode mode_ = AddReceiptDialogMode::full;
  QString receiptName_;
  bool started_ = false;
  bool finished_ = false;
  bool emptying_ = false;
  bool pickerOpen_ = false;
  bool categoryDialogOpen_ = false;
  int parkStateKind_ = 0;
};

// The add-category dialog ("Hızlı Kategori Ekle"): creates a category with
// the trimmed name and closes itself once the list has reloaded.
class BasketCategoryCubit;

class AddCategoryDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(bool creating READ creating NOTIFY stateChanged)
  // The field's error: the back-end's refusal.
  Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)

 public:
  explicit AddCategoryDialogModel(QObject* parent = nullptr);
  AddCategoryDialogModel(std::shared_ptr<BasketCategoryCubit> cubit, AppScaffoldMessenger* toasts,
                         QObject* parent = nullptr);
  ~AddCategoryDialogModel() override;

  QString name() const { return name_; }
  void setName(const QString& name);
  bool creating() const;
  QString errorText() const;
  BasketCategoryCubit& cubit() const { return *cubit_; }

  // "Kaydet": a blank name shows "Kategori adı boş olamaz" and sends nothing.
  Q_INVOKABLE void save();
  Q_INVOKABLE void dismiss();

  Q_SIGNAL void nameChanged();
  Q_SIGNAL void stateChanged();
  Q_SIGNAL void finished();

 private:
  AppScaffoldMessenger& toasts() const;

  std::shared_ptr<BasketCategoryCubit> cubit_;
  AppScaffoldMessenger* toasts_ = nullptr;
  QString name_;
  bool closed_ = false;
};

}  // namespace oklavo
