#pragma once
// The sales screen's bridge to QML, for both layouts: the catalogue column
// (search field, category bar, product pages), the product cards' taps, the
// barcode feedback (toast or product-not-found dialog), the loading overlay, the phone's bottom bar and the tablet's right panel.
// It reads the catalogue state holder and the basket (through
// `SalesScreenBasket`) from the registry and never owns them.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/barcode/barcode_input_dispatcher.h"
#include "feature/sales/cubit/sales_state.h"
#include "feature/sales/view/sales_product_list_model.h"
#include "feature/sales/view/sales_screen_basket.h"

namespace oklavo {

class SalesCubit;
class SalesErrorRecovery;
class KeyboardCubit;

class SalesScreenViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "initial", "loading", "loaded" or "error".
  Q_PROPERTY(QString catalogueKind READ catalogueKind NOTIFY catalogueChanged)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY catalogueChanged)
  // One map per category: {id, name (as the tab shows it), iconUrl}.
  Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
  Q_PROPERTY(int selectedCategoryIndex READ selectedCategoryIndex NOTIFY categoriesChanged)
  // A search is shown: the category bar hides and the pages do not swipe.
  Q_PROPERTY(bool searchActive READ searchActive NOTIFY catalogueChanged)
  // The search field's keyboard switch (its icon keeps its colours while on).
  Q_PROPERTY(bool keyboardEnabled READ keyboardEnabled NOTIFY keyboardChanged)
  Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY catalogueChanged)
  // "shimmer", "product_loading", "products_loaded" or "error".
  Q_PROPERTY(QString contentKind READ contentKind NOTIFY catalogueChanged)
  Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY catalogueChanged)
  Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY catalogueChanged)
  Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY catalogueChanged)
  Q_PROPERTY(oklavo::SalesProductListModel* products READ products CONSTANT)
  // The width the layout was given; decides rows or grid and the grid shape.
  Q_PROPERTY(double screenWidth READ screenWidth WRITE setScreenWidth NOTIFY screenWidthChanged)
  Q_PROPERTY(bool phone READ phone NOTIFY screenWidthChanged)
  Q_PROPERTY(int gridColumns READ gridColumns NOTIFY screenWidthChanged)
  Q_PROPERTY(double gridRowSpacing READ gridRowSpacing NOTIFY screenWidthChanged)
  Q_PROPERTY(double gridColumnSpacing READ gridColumnSpacing NOTIFY screenWidthChanged)
  Q_PROPERTY(double gridAspect READ gridAspect NOTIFY screenWidthChanged)
  Q_PROPERTY(double placeholderAspect READ placeholderAspect NOTIFY screenWidthChanged)
  // Basket bar of the phone layout and table mode.
  Q_PROPERTY(int basketCount READ basketCount NOTIFY basketChanged)
  Q_PROPERTY(QString bottomBarLabel READ bottomBarLabel NOTIFY basketChanged)
  Q_PROPERTY(bool tableMode READ tableMode NOTIFY basketChanged)
  // Tablet right panel: 0 basket, 1 parked receipts, 2 a line's detail, 3 discount.
  Q_PROPERTY(bool rightPanelReady READ rightPanelReady NOTIFY rightPanelChanged)
  Q_PROPERTY(int rightPanelPage READ rightPanelPage NOTIFY rightPanelChanged)
  Q_PROPERTY(bool parkedReceiptsOpen READ parkedReceiptsOpen NOTIFY rightPanelChanged)
  Q_PROPERTY(QString detailLineProductId READ detailLineProductId NOTIFY rightPanelChanged)
  // The item the loading overlay is shown over.
  Q_PROPERTY(QQuickItem* overlayContext READ overlayContext WRITE setOverlayContext NOTIFY overlayContextChanged)

 public:
  explicit SalesScreenViewModel(QObject* parent = nullptr);
  ~SalesScreenViewModel() override;

  QString catalogueKind() const;
  QString errorMessage() const;
  QVariantList categories() const;
  int selectedCategoryIndex() const;
  bool searchActive() const;
  bool keyboardEnabled() const;
  QString searchQuery() const;
  QString contentKind() const;
  bool isLoadingMore() const;
  QString emptyTitle() const;
  QString emptySubtitle() const;
  SalesProductListModel* products() { return &products_; }
  double screenWidth() const { return screenWidth_; }
  void setScreenWidth(double width);
  bool phone() const;
  int gridColumns() const;
  double gridRowSpacing() const;
  double gridColumnSpacing() const;
  double gridAspect() const;
  double placeholderAspect() const;
  int basketCount() const;
  QString bottomBarLabel() const;
  bool tableMode() const;
  bool rightPanelReady() const { return rightPanelReady_; }
  int rightPanelPage() const { return rightPanelPage_; }
  bool parkedReceiptsOpen() const { return parkedReceiptsOpen_; }
  QString detailLineProductId() const { return detailLineProductId_.value_or(QString()); }
  QQuickItem* overlayContext() const { return overlayContext_; }
  void setOverlayContext(QQuickItem* item);
  QVariantMap texts() const;
  // A fixed text of the screen by its name ("" for an unknown name).
  Q_INVOKABLE QString text(const QString& name) const { return texts().value(name).toString(); }

  // Opening: loads the catalogue and, after it, the initial search (phone
  // only); loads the active basket in the background. Runs once.
  Q_INVOKABLE void start(const QString& initialSearchQuery = QString());
  // Leaving (phone): the search text goes and the on-screen keyboard switches off.
  Q_INVOKABLE void stop();

  // Search field.
  Q_INVOKABLE void searchTextChanged(const QString& text);
  // Enter in the search field. A barcode (typed, or from a scanner that
  // types into the focused field) is searched at once, one after another,
  // and the field empties at once for the next code; a name only ends the
  // typing (its search runs as typed).
  Q_INVOKABLE void searchSubmitted(const QString& text);
  // While the field has the focus it claims the codes a keyboard-wedge
  // scanner types: they reach the basket through the field's own search (as
  // Enter does), not a second time through the screen's fallback.
  Q_INVOKABLE void searchFocusChanged(bool focused);
  Q_INVOKABLE void clearSearch();
  Q_INVOKABLE void applyScannedBarcode(const QString& code);
  // The field's scanner button: the scanner screen in its return-only form on
  // the root navigator; the code it reads becomes the search.
  Q_INVOKABLE void scanPressed();
  Q_INVOKABLE void searchFieldTapped();
  Q_INVOKABLE void keyboardIconPressed(bool fieldHasFocus);

  // The system back: true when the screen took it (a table's bill on the
  // tablet layout: the pop is refused and the bill is left, back to the
  // plan); false when the route pops as usual.
  Q_INVOKABLE bool systemBack();

  // Category bar and pages.
  Q_INVOKABLE void selectCategory(int index);
  Q_INVOKABLE void retry();
  Q_INVOKABLE void refresh();
  // The grid's scroll position: past 80 % of the extent asks for the next
  // page once, until the position goes back below the mark.
  Q_INVOKABLE void gridScrolled(double position, double maxExtent);
  // Follows a grid's scroll position from here (told once, when the grid
  // is made), so that scrolling runs no script per frame; a grid followed
  // before is let go.
  Q_INVOKABLE void followGrid(QQuickItem* grid);

  // Cards: `search` tells the search rows from the grid tiles.
  Q_INVOKABLE void tapProduct(int row, bool search);
  Q_INVOKABLE void incrementProduct(int row, bool search);
  Q_INVOKABLE void decrementProduct(int row, bool search);
  Q_INVOKABLE void quantityTapped(int row);
  Q_INVOKABLE void longPressProduct(int row);
  Q_INVOKABLE void favoriteChanged(const QString& productId, bool isFavorite);

  // Dialogs shown by QML answer here.
  Q_INVOKABLE void productNotFoundClosed(bool addProduct);

  // Navigation.
  Q_INVOKABLE void bottomBarTapped();
  Q_INVOKABLE void logoTapped();

  // Tablet right panel.
  Q_INVOKABLE void parkedReceiptsPressed();
  Q_INVOKABLE void openLineDetail(const QString& productId);
  Q_INVOKABLE void closeLineDetail();
  Q_INVOKABLE void discountRequested();
  Q_INVOKABLE void discountClosed();
  Q_INVOKABLE void receiptActivated();

  // Set before `start` by the layout (and by tests).
  void setPhoneLayout(bool phone) { phoneLayout_ = phone; }
  Q_INVOKABLE void usePhoneLayout(bool phone) { setPhoneLayout(phone); }
  bool overlayShown() const { return overlayShown_; }
  const std::optional<QString>& overlayText() const { return overlayText_; }

  Q_SIGNAL void catalogueChanged();
  Q_SIGNAL void keyboardChanged();
  Q_SIGNAL void categoriesChanged();
  Q_SIGNAL void screenWidthChanged();
  Q_SIGNAL void basketChanged();
  Q_SIGNAL void rightPanelChanged();
  Q_SIGNAL void overlayContextChanged();
  // The search field should show this text.
  Q_SIGNAL void searchTextReset(const QString& text);
  // The search field should select its whole text (a code that was not
  // found: it stays in view, and the next code typed replaces it).
  Q_SIGNAL void searchTextSelectRequested();
  Q_SIGNAL void detailRequested(const QVariantMap& product);
  Q_SIGNAL void weightPickerRequested(const QVariantMap& product);
  Q_SIGNAL void productNotFoundRequested(const QString& title, const QString& message);
  Q_SIGNAL void quickAddRequested(const QString& barcode);
  Q_SIGNAL void customerPickerRequested();
  Q_SIGNAL void toastShown(const QString& text);
  // The screen was started and its first catalogue load has ended.
  Q_SIGNAL void firstLoadEnded();

 private:
  QCoro::Task<void> runStart(QString initialSearchQuery);
  QCoro::Task<void> loadActiveBasket();
  QCoro::Task<void> runRefresh();
  QCoro::Task<void> runScanQueue();
  void onCatalogue();
  void onBasket();
  void handleBarcodeFeedback();
  void showProductNotFoundDialog();
  void handleLoadingOverlay();
  void resetRightPanelIfBasketEmpty();
  void moveRightPanel(int page);
  void addProduct(const Product& product, bool search);
  void openWeightPicker(const Product& product);
  void showSuccess(const QString& text);

  std::shared_ptr<SalesCubit> sales_;
  // Tablet: reloads the catalogue when the connection comes back while it
  // is in error, from start to stop.
  std::unique_ptr<SalesErrorRecovery> errorRecovery_;
  std::shared_ptr<SalesScreenBasket> basket_;
  std::shared_ptr<KeyboardCubit> keyboard_;
  SalesState previousSales_ = SalesState::initial();
  SalesScreenBasketState previousBasket_;
  SalesProductListModel products_;
  double screenWidth_ = 0;
  bool phoneLayout_ = true;
  bool started_ = false;
  bool stopped_ = false;
  bool paginationArmed_ = true;
  // What the search field holds (as last typed or reset).
  QString fieldText_;
  // Codes ended with Enter that wait for their search, oldest first.
  QStringList scanQueue_;
  bool scanRunning_ = false;
  QPointer<QQuickItem> followedGrid_;
  QList<QMetaObject::Connection> gridConnections_;  // to the followed grid
  Q_SLOT void followedGridMoved();
  bool productNotFoundOpenHere_ = false;
  bool rightPanelReady_ = false;
  int rightPanelPage_ = 0;
  bool parkedReceiptsOpen_ = false;
  std::optional<QString> detailLineProductId_;
  QPointer<QQuickItem> overlayContext_;
  bool overlayShown_ = false;
  std::optional<QString> overlayText_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::shared_ptr<BarcodeInputClaim> searchClaim_;
};

}  // namespace oklavo
