#pragma once
// The basket screen's bridge to QML, for both layouts: the lines (all, or
// those matching the header search), the summary, the empty and loading
// bodies, the phone pager's page, the bottom bars, the actions menu with
// its dialogs, the reactions to the basket's operation states (loading
// overlay, error toasts, the stale table bill, product not found), system
// back and the payment buttons.
//
// Every change goes to `BasketCubit`; the rows show the basket the server
// answered with. A payment button starts at most one payment: further taps
// while one is being started are ignored.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "feature/basket/model/basket_state.h"

namespace oklavo {

class BasketCubit;

class BasketScreenViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Up to 600 logical pixels: the phone layout and its rules.
  Q_PROPERTY(bool narrow READ narrow WRITE setNarrow NOTIFY narrowChanged)
  // The item the loading overlay opens over.
  Q_PROPERTY(QQuickItem* overlayContext READ overlayContext WRITE setOverlayContext NOTIFY narrowChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)
  Q_PROPERTY(bool searchActive READ searchActive NOTIFY searchChanged)
  Q_PROPERTY(bool tableMode READ tableMode NOTIFY basketChanged)
  // One map per shown line (see rowFor).
  Q_PROPERTY(QVariantList rows READ rows NOTIFY basketChanged)
  Q_PROPERTY(QString summaryText READ summaryText NOTIFY basketChanged)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY basketChanged)
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY basketChanged)
  Q_PROPERTY(bool noMatch READ noMatch NOTIFY basketChanged)
  Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY basketChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY basketChanged)
  Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY basketChanged)
  Q_PROPERTY(int pageIndex READ pageIndex NOTIFY basketChanged)
  Q_PROPERTY(QString totalText READ totalText NOTIFY basketChanged)
  Q_PROPERTY(double totalAmount READ totalAmount NOTIFY basketChanged)
  Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY basketChanged)
  Q_PROPERTY(int lineCount READ lineCount NOTIFY basketChanged)
  // The loading overlay's message now, or "".
  Q_PROPERTY(QString overlayMessage READ overlayMessage NOTIFY basketChanged)
  Q_PROPERTY(bool checkoutBusy READ checkoutBusy NOTIFY checkoutBusyChanged)
  Q_PROPERTY(bool menuOpen READ menuOpen NOTIFY menuChanged)
  // The entries of the open menu: {result, label, enabled}.
  Q_PROPERTY(QVariantList menuEntries READ menuEntries NOTIFY menuChanged)
  Q_PROPERTY(bool deleteAllowed READ deleteAllowed NOTIFY permissionsChanged)
  // The phone pager's payment page, from the screens around the basket.
  Q_PROPERTY(QUrl paymentPage READ paymentPage CONSTANT)

 public:
  explicit BasketScreenViewModel(QObject* parent = nullptr);
  ~BasketScreenViewModel() override;

  bool narrow() const { return narrow_; }
  void setNarrow(bool narrow);
  QQuickItem* overlayContext() const { return overlayContext_; }
  void setOverlayContext(QQuickItem* item);
  QString searchText() const { return search_; }
  void setSearchText(const QString& text);
  bool searchActive() const { return !search_.trimmed().isEmpty(); }
  bool tableMode() const;
  QVariantList rows() const;
  QString summaryText() const;
  bool isEmpty() const { return state().items.empty(); }
  bool isLoading() const { return !isEmpty() && state().loadBasketState.isLoading(); }
  bool noMatch() const;
  QString noMatchText() const;
  QString emptyTitle() const;
  QString emptySubtitle() const;
  int pageIndex() const { return state().mobileScreenPageIndex; }
  QString totalText() const;
  double totalAmount() const { return state().totalAmount(); }
  QString currencySymbol() const { return state().currencySymbol(); }
  int lineCount() const { return int(state().items.size()); }
  QString overlayMessage() const;
  bool checkoutBusy() const { return checkoutBusy_; }
  bool menuOpen() const { return menuOpen_; }
  QVariantList menuEntries() const;
  bool deleteAllowed() const;
  QUrl paymentPage() const;

  // The layout is shown: the basket owns the price display; on a phone the
  // pager goes to the basket page and the active basket is checked.
  Q_INVOKABLE void start();

  // ---- rows
  Q_INVOKABLE void increment(const QString& lineId);
  Q_INVOKABLE void decrement(const QString& lineId);
  // The swipe delete; without the right the no-permission notice.
  Q_INVOKABLE void removeLine(const QString& lineId);
  // A tap on a row: the bill line sheet in table mode, else the line detail.
  Q_INVOKABLE void openLine(const QString& lineId);
  // The product of a line of the current basket, empty when it is gone.
  Q_INVOKABLE QString lineProductId(const QString& lineId) const;

  // ---- pager and header (phone)
  Q_INVOKABLE void setPage(int index);
  Q_INVOKABLE void priceButtonTap();
  Q_INVOKABLE void goBackFromPayment();
  // The header's back button on the basket page.
  Q_INVOKABLE void backFromBasket();
  // After the header's park dialog closed.
  Q_INVOKABLE void afterPark();
  // "Ürün Seç".
  Q_INVOKABLE void selectProduct();
  // The header's scan result.
  Q_INVOKABLE void addScannedBarcode(const QString& barcode);
  // Opens parked receipts (the header's receipts button).
  Q_INVOKABLE void openParkedReceipts();

  // ---- payment buttons
  // "Ödeme Al" of the phone bar, the tablet bar or the bill action bar.
  Q_INVOKABLE void checkout();

  // ---- system back: "allowPop" (the route may pop) or the action run.
  Q_INVOKABLE QString systemBack();

  // ---- actions menu
  Q_INVOKABLE void openMenu(bool withDiscount);
  // The menu closed with "discount", "clear", "convertToDraft" or "".
  Q_INVOKABLE void chooseMenu(const QString& result);

  // ---- zero-price dialog answers
  Q_INVOKABLE void zeroPriceDiscarded(const QStringList& productIds);
  Q_INVOKABLE void zeroPriceClosed();

  // For tests: the running flows are done.
  bool idle() const { return running_ == 0; }

  Q_SIGNAL void narrowChanged();
  Q_SIGNAL void searchChanged();
  Q_SIGNAL void basketChanged();
  Q_SIGNAL void checkoutBusyChanged();
  Q_SIGNAL void menuChanged();
  Q_SIGNAL void permissionsChanged();
  // The line detail sheet (outside table mode) for this line.
  Q_SIGNAL void lineDetailRequested(const QString& lineId);
  // The bill line sheet for this line.
  Q_SIGNAL void billLineRequested(const QString& lineId);
  Q_SIGNAL void basketDiscountRequested();
  // The zero-price dialog with the product names waiting for a price.
  Q_SIGNAL void zeroPriceRequested(const QStringList& names, const QStringList& productIds);
  // The quick-add product dialog with this barcode.
  Q_SIGNAL void quickAddRequested(const QString& barcode);
  // The pager moves to this page (animated unless `jump`).
  Q_SIGNAL void pageRequested(int index, bool jump);

 private:
  const BasketState& state() const;
  void onState();
  void handleLoadingStates(const BasketState& previous, const BasketState& next);
  void handleStaleTable(const QString& message);
  QCoro::Task<void> showBarcodeNotFound();
  QCoro::Task<void> activeBasketCheck();
  QCoro::Task<void> checkoutFlow();
  QCoro::Task<void> checkoutAction(bool phone);
  QCoro::Task<void> clearFlow();
  QCoro::Task<void> draftFlow();
  QCoro::Task<void> backFromBasketFlow();
  QVariantMap rowFor(int index, const BasketItem& line) const;
  std::optional<BasketItem> line(const QString& lineId) const;
  // A sold-out product's line cannot grow past its current whole quantity.
  qint64 maxQuantity(const BasketItem& item) const;

  std::shared_ptr<BasketCubit> basket_;
  BasketState previous_;
  QPointer<QQuickItem> overlayContext_;
  QString search_;
  bool narrow_ = true;
  bool checkoutBusy_ = false;
  bool menuOpen_ = false;
  bool menuWithDiscount_ = false;
  bool menuPriceChange_ = false;
  bool menuDelete_ = false;
  // The error toast last shown; a state with the same first error shows none.
  std::optional<QString> shownError_;
  int phoneClicks_ = 0;
  int running_ = 0;
};

}  // namespace oklavo
