#pragma once
// The "Bekleyen Fişler" screen's logic for QML: the search field with its
// 400 ms debounce, the list body (placeholders, error, empty text or cards),
// paging at the list's end, pull-to-refresh, and the two flows behind a
// card: activation (with the choice to park or empty a basket that has
// lines) and deletion. The dialogs are drawn by the screen from
// `dialogKind`; their answers come back through `answerDialog`, the park
// dialog's close through `parkDialogClosed`.
//
// Success toasts follow the outcome: a deletion or activation sent over the
// hub shows its toast once the hub's answer came, never at the send.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/completer.h"
#include "core/utils/debounce_mixin.h"
#include "feature/receipt_park/cubit/parking_baskets_cubit.h"

namespace oklavo {

class AppScaffoldMessenger;

// The cards as a list model (role "card": the card's inputs as a map), so
// that a further page is appended to the list on screen instead of
// replacing it (which would scroll it back to the top).
class ReceiptParkCardModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  // Appends, updates in place or resets, whichever turns the rows into `cards`.
  void update(const QVariantList& cards);

 private:
  static QString idOf(const QVariant& card);
  QVariantList cards_;
};

class ReceiptParkViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // True when embedded in another screen: no app bar, a "Geri Dön" bar instead.
  Q_PROPERTY(bool hideAppBar READ hideAppBar WRITE setHideAppBar NOTIFY hideAppBarChanged)
  // The embedding screen takes the activation over (basketActivated is emitted).
  Q_PROPERTY(bool handlesActivation READ handlesActivation WRITE setHandlesActivation NOTIFY hideAppBarChanged)
  // The router entry of the page, whose arguments the screen takes.
  Q_PROPERTY(QVariant entryId READ entryId WRITE setEntryId NOTIFY hideAppBarChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
  Q_PROPERTY(bool showClear READ showClear NOTIFY searchTextChanged)
  // "loading", "error", "empty" or "list".
  Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY listChanged)
  Q_PROPERTY(QString bodyText READ bodyText NOTIFY listChanged)
  Q_PROPERTY(QVariantList cards READ cards NOTIFY listChanged)
  Q_PROPERTY(QAbstractItemModel* cardModel READ cardModel CONSTANT)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY listChanged)
  Q_PROPERTY(int placeholderCount READ placeholderCount CONSTANT)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
  // "", "activate", "basketChoice" or "delete".
  Q_PROPERTY(QString dialogKind READ dialogKind NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogMessage READ dialogMessage NOTIFY dialogChanged)
  Q_PROPERTY(bool parkDialogOpen READ parkDialogOpen NOTIFY dialogChanged)

 public:
  struct Hooks {
    // Where toasts go; the process-wide messenger when null.
    AppScaffoldMessenger* toasts = nullptr;
    // Replaces the current route with the basket screen; the router's when unset.
    std::function<void()> showBasket;
    TimerSource* timers = nullptr;
  };

  // Over a new ParkingBasketsCubit of the registry; the first page loads at once.
  explicit ReceiptParkViewModel(QObject* parent = nullptr);
  ReceiptParkViewModel(std::shared_ptr<ParkingBasketsCubit> cubit, Hooks hooks, QObject* parent = nullptr);
  ~ReceiptParkViewModel() override;

  static constexpr int kPlaceholders = 20;
  static constexpr std::chrono::milliseconds kSearchDebounce{400};

  ParkingBasketsCubit& cubit() const { return *cubit_; }
  // Called after a successful activation and by "Geri Dön".
  void setOnBasketActivated(std::function<void()> callback) { onBasketActivated_ = std::move(callback); }

  bool hideAppBar() const { return hideAppBar_; }
  void setHideAppBar(bool hide);
  bool handlesActivation() const { return handlesActivation_; }
  void setHandlesActivation(bool handles);
  QVariant entryId() const { return entryId_; }
  void setEntryId(const QVariant& id);
  QString searchText() const { return searchText_; }
  void setSearchText(const QString& text);
  bool showClear() const { return !searchText_.isEmpty(); }
  QString bodyKind() const;
  QString bodyText() const;
  QVariantList cards() const;
  QAbstractItemModel* cardModel() const { return cardModel_; }
  bool loadingMore() const { return cubit_->state().isLoadingMore; }
  int placeholderCount() const { return kPlaceholders; }
  bool refreshing() const { return refreshing_; }
  QString dialogKind() const { return dialogKind_; }
  QString dialogMessage() const { return dialogMessage_; }
  bool parkDialogOpen() const { return parkDialogOpen_; }

  // Loads the first page.
  Q_INVOKABLE void start();
  Q_INVOKABLE void clearSearch();
  Q_INVOKABLE void refresh();
  // The list passed 80 % of its scroll extent.
  Q_INVOKABLE void reachedListEnd();
  Q_INVOKABLE void activate(int index);
  Q_INVOKABLE void requestDelete(int index);
  // true / false for the confirmations, "park" / "cancel" / undefined for the basket choice.
  Q_INVOKABLE void answerDialog(const QVariant& answer);
  Q_INVOKABLE void parkDialogClosed();
  // "Geri Dön" of the embedded form.
  Q_INVOKABLE void bottomBack();
  // The app bar's back button: the basket screen in place of this one.
  Q_INVOKABLE void appBarBack();

  // The flows, for tests that await them.
  QCoro::Task<void> runActivation(int index);
  QCoro::Task<void> runDelete(int index);
  QCoro::Task<void> runRefresh();

  Q_SIGNAL void hideAppBarChanged();
  Q_SIGNAL void searchTextChanged();
  Q_SIGNAL void listChanged();
  Q_SIGNAL void refreshingChanged();
  Q_SIGNAL void dialogChanged();
  // The embedding screen takes over after a successful activation or "Geri Dön".
  Q_SIGNAL void basketActivated();

 private:
  QCoro::Task<QVariant> ask(QString kind, QString message = {});
  QCoro::Task<void> activateReceipt(ParkingBasket receipt);
  void applyCustomer(const ParkingBasket& receipt);
  void navigateBackToBasket();
  bool listOnScreen() const;
  std::optional<ParkingBasket> receiptAt(int index) const;
  AppScaffoldMessenger& toasts() const;

  std::shared_ptr<ParkingBasketsCubit> cubit_;
  ReceiptParkCardModel* cardModel_ = nullptr;
  Hooks hooks_;
  DebounceMixin debounce_;
  std::function<void()> onBasketActivated_;
  bool hideAppBar_ = false;
  bool handlesActivation_ = false;
  QVariant entryId_;
  QString searchText_;
  bool refreshing_ = false;
  bool flowRunning_ = false;
  QString dialogKind_;
  QString dialogMessage_;
  std::optional<Completer<QVariant>> dialogAnswer_;
  bool parkDialogOpen_ = false;
  std::optional<Completer<bool>> parkClosed_;
};

}  // namespace oklavo
