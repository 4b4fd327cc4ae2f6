#pragma once
// The dashboard screen: the holder's state as rows of cards on the 12-column
// grid of the window's screen class, the global and per-widget period
// controls, and the app bar's navigation.

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;
class DashboardCubit;
class CancelSaleCubit;
struct DashboardState;

class DashboardViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "error", "empty" or "loaded".
  Q_PROPERTY(QString kind READ kind NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  // One map per row: {items: [card...]}; a card is {id, type, view, span,
  // title, subTitle, updating, periodOptions, selectedPeriod, ...the view's
  // data}. view is "kpi", a chart or list kind of widgetContentView
  // (chart_views.h), "broken" for a payload that cannot be read, or "unknown".
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // {text, value, hint} per option, and the code shown.
  Q_PROPERTY(QVariantList globalPeriodOptions READ globalPeriodOptions NOTIFY changed)
  Q_PROPERTY(int selectedGlobalPeriod READ selectedGlobalPeriod NOTIFY changed)
  // The kit's width class and whether the window is wider than high.
  Q_PROPERTY(QString widthClass READ widthClass WRITE setWidthClass NOTIFY changed)
  Q_PROPERTY(bool landscape READ landscape WRITE setLandscape NOTIFY changed)
  // Tiles per row of the KPI cards, 0 for the phone's list.
  Q_PROPERTY(int kpiColumns READ kpiColumns NOTIFY changed)

 public:
  explicit DashboardViewModel(QObject* parent = nullptr);
  DashboardViewModel(std::shared_ptr<DashboardCubit> cubit, std::function<std::shared_ptr<AppRouter>()> router,
                     Clock& clock, QObject* parent = nullptr);
  ~DashboardViewModel() override;

  QString kind() const;
  QString message() const;
  QVariantList rows() const { return rows_; }
  QVariantList globalPeriodOptions() const;
  int selectedGlobalPeriod() const;
  QString widthClass() const { return widthClass_; }
  void setWidthClass(const QString& widthClass);
  bool landscape() const { return landscape_; }
  void setLandscape(bool landscape);
  int kpiColumns() const;

  // The first load (the screen calls it when it opens) and its retry.
  Q_INVOKABLE void load();
  Q_INVOKABLE void chooseGlobalPeriod(int code);
  // A widget's own period; the code it already shows sends nothing.
  Q_INVOKABLE void chooseWidgetPeriod(const QString& widgetId, int code);
  // The metric a ranking-by-metric card shows ("amount" or "qty"): kept for
  // the card while this screen lives, whatever its data does.
  Q_INVOKABLE void chooseMetric(const QString& widgetId, const QString& metric);
  // The app bar: home, the dashboard afresh, history and customers.
  Q_INVOKABLE void openRoute(const QString& routeName);
  // The drill-down of a KPI card's figure (only the four that have one), for
  // the card's period or today.
  Q_INVOKABLE void openKpiDetail(const QString& widgetId, const QString& itemKey, const QString& label);
  // The drill-down of a pending task whose key is known: for the range the
  // task list covers when it names one, else for the card's period or today.
  Q_INVOKABLE void openTaskDetail(const QString& widgetId, const QString& taskKey, const QString& label);

  // A refund done on this till changes the figures: every widget is
  // loaded again, each for the period its card shows.
  void followRefunds(const std::shared_ptr<CancelSaleCubit>& cancels);

  Q_SIGNAL void changed();

 private:
  void rebuild();

  std::shared_ptr<DashboardCubit> cubit_;
  std::function<std::shared_ptr<AppRouter>()> router_;
  Clock* clock_;
  QString widthClass_ = QStringLiteral("MOBILE");
  bool landscape_ = false;
  QVariantList rows_;
  // Each card header's chosen code, and the state's entry it last followed.
  QHash<QString, int> chosenPeriods_;
  QHash<QString, int> followedEntries_;
  // The code each card's control shows, as of the last rebuild.
  QHash<QString, int> shownPeriods_;
  QHash<QString, QString> chosenMetrics_;
};

}  // namespace oklavo
