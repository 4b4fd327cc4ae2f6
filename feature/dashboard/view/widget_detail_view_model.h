#pragma once
// The drill-down screen behind a KPI figure or a pending task: its own state
// holder (new for each screen), the table's visible columns and cell texts,
// the next-page trigger near the end of the list and the row taps that open
// the transaction behind a row.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "core/router/route_args.h"
#include "feature/dashboard/dashboard_routes.h"

namespace oklavo {

class AppRouter;
class WidgetDetailCubit;
class CancelSaleCubit;

// The table's rows for the list view: a later page is inserted at the end,
// so the list keeps its place while the user scrolls on.
class WidgetDetailRowModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { RowIdRole = Qt::UserRole + 1, CellsRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  // Starts over with these rows, or appends the ones past the current count.
  void reset(const QVariantList& rows);
  void append(const QVariantList& rows, qsizetype from);

 private:
  QVariantList rows_;
};

class WidgetDetailViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "error", "empty" or "loaded".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  // The app bar's title: the reply's, else "Detay".
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  // The shown columns' headers, and per row {id, cells: [text per shown column]}.
  Q_PROPERTY(QStringList headers READ headers NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // The same rows as a list model (roles rowId and cells), for the list view.
  Q_PROPERTY(QAbstractListModel* rowModel READ rowModel CONSTANT)
  Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY changed)
  Q_PROPERTY(bool rowsClickable READ rowsClickable NOTIFY changed)

 public:
  // Scrolling this close to the end asks for the next page.
  static constexpr double kNextPageDistance = 200;

  explicit WidgetDetailViewModel(QObject* parent = nullptr);
  WidgetDetailViewModel(std::shared_ptr<WidgetDetailCubit> cubit, std::function<std::shared_ptr<AppRouter>()> router,
                        QObject* parent = nullptr);
  ~WidgetDetailViewModel() override;

  QString kind() const;
  QString title() const;
  QString message() const;
  QStringList headers() const { return headers_; }
  QVariantList rows() const { return rows_; }
  QAbstractListModel* rowModel() { return &rowModel_; }
  bool loadingMore() const;
  bool rowsClickable() const;
  const WidgetDetailCubit& cubit() const { return *cubit_; }

  // A refund done on this till changes the rows: the list starts over.
  void followRefunds(const std::shared_ptr<CancelSaleCubit>& cancels);

  // The screen opens: the route's arguments, then page 1.
  Q_INVOKABLE void open(const QVariantMap& routeArguments);
  void open(WidgetDetailRouteArgs args);
  // One page for the route's item (page 1 starts over: the error view's retry).
  Q_INVOKABLE void loadPage(int page);
  // The list moved: the distance left to the end of its content.
  Q_INVOKABLE void scrolled(double distanceToEnd);
  // A row was tapped: its transaction, when the item's rows lead there.
  Q_INVOKABLE void tapRow(int index);

  Q_SIGNAL void changed();

 private:
  void rebuild();

  std::shared_ptr<WidgetDetailCubit> cubit_;
  std::function<std::shared_ptr<AppRouter>()> router_;
  WidgetDetailRouteArgs args_;
  QStringList headers_;
  QVariantList rows_;
  WidgetDetailRowModel rowModel_;
  // How many rows `rows_` was built from, so that an appended page only adds.
  size_t builtRows_ = 0;
};

}  // namespace oklavo
