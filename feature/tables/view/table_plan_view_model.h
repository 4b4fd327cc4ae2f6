#pragma once
// The table plan screen: draws the table plan state holder and forwards the
// user's input (location, view mode, refresh, a tap on a table) to it and to
// the table-opening flow. Cards, rows and chips get their texts and status
// from here, ready to show.

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "feature/tables/model/table_plan_models.h"
#include "feature/tables/view/pull_refresh.h"

namespace oklavo {

class TablePlanCubit;
class TableOpening;
class SalesPointIdentityInfoCubit;
struct SalesPointIdentityInfoState;

// The company's and the sales point's names of a loaded identity, each
// trimmed, the empty ones left out, joined with " · "; empty otherwise.
QString tablePlanIdentityLine(const SalesPointIdentityInfoState& state);
// The same line's parts (the company, then the sales point), the empty ones left out.
QStringList tablePlanIdentityParts(const SalesPointIdentityInfoState& state);

namespace table_views {
// "available", "occupied" or "reserved", and the status's word on cards.
QString statusKey(TableStatus status);
QString statusLabel(TableStatus status);
// The card and row texts of one table.
QVariantMap tableItem(const TablePlanTable& table);
// "SG" for "Salon Garsonu": first letters of the first and the last word.
QString waiterInitials(const QString& name);
// The chips: "Tümü" first, then one per location, with occupied/all counts.
QVariantList locationChips(const std::vector<TablePlanLocation>& locations, const QString& selectedId);
// Tablet grid columns: the width over 260, held between 4 and 9.
int tabletColumns(double width);
// Amounts of the plan: "₺" and two decimals.
QString money(double lira);
}  // namespace table_views

class TablePlanViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "error", "empty" or "loaded".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QVariantList tables READ tables NOTIFY changed)
  Q_PROPERTY(bool listMode READ listMode NOTIFY changed)
  // The tablet bar's line under the title: "<company> · <sales point>",
  // empty until the identity has loaded.
  Q_PROPERTY(QString identityLine READ identityLine NOTIFY changed)
  // Its parts, the company first: the bar cuts the company before the sales point.
  Q_PROPERTY(QStringList identityParts READ identityParts NOTIFY changed)
  // The phone's summary cells (only present values) and the tablet's three.
  Q_PROPERTY(QVariantList phoneSummary READ phoneSummary NOTIFY changed)
  Q_PROPERTY(QVariantList tabletSummary READ tabletSummary NOTIFY changed)
  // A refresh the user started by pulling the plan down is running.
  Q_PROPERTY(bool pullRefreshing READ pullRefreshing NOTIFY pullRefreshingChanged)

 public:
  explicit TablePlanViewModel(QObject* parent = nullptr);

  QString kind() const;
  QString errorMessage() const;
  QVariantList chips() const;
  QVariantList tables() const;
  bool listMode() const;
  QString identityLine() const;
  QStringList identityParts() const;
  QVariantList phoneSummary() const;
  QVariantList tabletSummary() const;
  bool pullRefreshing() const { return pull_.running(); }
  // The screen's fixed texts by key ("title", "reservations", "grid", ...).
  Q_INVOKABLE QString label(const QString& key) const;

  // When the screen opens: leave a bill still open, then load.
  Q_INVOKABLE void start();
  Q_INVOKABLE void load();
  Q_INVOKABLE void refresh();
  // The plan pulled down: refreshes it, `pullRefreshing` until that ends.
  Q_INVOKABLE void pullRefresh();
  Q_INVOKABLE void selectLocation(const QString& id);
  Q_INVOKABLE void showList(bool list);
  // A tap on the table with this id; `phone` is the window's phone class.
  Q_INVOKABLE void tapTable(const QString& tableId, bool phone);
  Q_INVOKABLE int tabletColumns(double width) const { return table_views::tabletColumns(width); }
  // Pushes the reservations screen; on the tablet the plan is read again when it closes.
  Q_INVOKABLE void openReservations(bool refreshAfter);
  Q_INVOKABLE void goHome();

  Q_SIGNAL void changed();
  Q_SIGNAL void pullRefreshingChanged();

 private:
  std::shared_ptr<TablePlanCubit> cubit_;
  std::shared_ptr<SalesPointIdentityInfoCubit> identity_;
  bool started_ = false;
  std::shared_ptr<TableOpening> opening_;
  PullRefresh pull_;
};

}  // namespace oklavo
