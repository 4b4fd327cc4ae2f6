// Time from opening the dashboard to its first frame with every card drawn,
// next to the sales screen's first frame with its first page of products,
// offscreen over the in-process simulated back-end (tablet layout,
// 1024 x 768).
//
// BM_DashboardFirstFrame  DashboardView over a day of 24 paid sales: the
//                         request, the reply, the grid and a card of every
//                         kind the till draws (KPI, bar, trend bar, line,
//                         bar-and-line, donut, stacked bar, both rankings,
//                         progress, tasks, table, the placeholder) on screen
// BM_SalesFirstFrame      SalesView: the catalogue's first page on screen
//
// Counters: first_frame_ms (median of the runs), worst_ms, and the frames
// drawn until then. Run alone on one core (`taskset -c 7`).
//
// `--shots=DIR` instead writes the dashboard at 400 x 800, 1024 x 768 and
// 1280 x 800 to DIR (dashboard_<w>x<h>_<n>.png, one picture per screenful,
// scrolled down the grid) and runs no benchmark.

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QImage>
#include <QSize>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/composition/feature_modules.h"
#include "bench/support/bench_till.h"
#include "bench/support/child_environment.h"
#include "bench/support/probe_window.h"
#include "bench/support/run_benchmarks.h"
#include "app/composition/injection.h"
#include "kit/widgets/qml_registration.h"
#include "kit/theme/brand_fonts.h"
#include "core/cache/token_cache.h"
#include "core/config/app_environment.h"
#include "core/config/locator.h"
#include "core/service/cache_service.h"
#include "core/utils/app_directories.h"
#include "core/utils/persisted_state_store.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "testing/backend/dashboard_endpoints.h"
#include "testing/backend/sim_sessions.h"
#include "tests/support/fake_tokens.h"

namespace {

using namespace oklavo;
using bench::runToEnd;

// A till signed in as the demo owner against the in-process simulated back-end.
struct Till {
  sim::BackendServer server;
  std::shared_ptr<sim::SimBasketBook> book;
  Till() {
    bench::clearStoredState(QStringLiteral("oklavo_dashboard_bench"));
    auto baskets = sim::registerBasketEndpoints(server);
    sim::registerCatalogueEndpoints(server, baskets);
    sim::registerDashboardEndpoints(server, baskets);
    book = baskets;
    const QString owner = server.data().users.at(0).id;
    const QString token = sim::SimSessions::of(server).issueUserSession(owner).token;
    bench::startSignedIn(server, token);
    sim::sellDemoDay(*book, QStringLiteral("Bearer ") + token, 24);
  }
  ~Till() { runToEnd(Locator::instance().clear()); }
};

QObject* findObject(QObject* root, const QString& name) {
  if (root->objectName() == name) return root;
  return root->findChild<QObject*>(name);
}

// A card of every kind on screen.
bool everyKindShown(QQuickItem* root) {
  static const char* const names[] = {"dashboardUnknownWidget", "kpiTile_revenue", "dashboardChart_bar",
                                      "dashboardChart_line", "dashboardChart_barLine", "dashboardChart_donut", "dashboardList_stacked",
                                      "dashboardList_ranking", "dashboardList_rankingMulti", "dashboardList_progress",
                                      "dashboardList_tasks", "dashboardTable"};
  for (const char* name : names) {
    if (!bench::named<QQuickItem>(root, QString::fromLatin1(name))) return false;
  }
  return true;
}

struct Opening {
  double ms = 0;
  int frames = 0;
};

// Opens `file` and draws frames until `ready` holds on a drawn frame.
Opening open(const QUrl& file, const std::function<bool(QQuickItem*)>& ready, QSize size = QSize(1024, 768),
             const std::function<void(QQuickWindow&, QQuickItem*, const std::function<void()>&)>& after = {}) {
  Till till;
  QQmlEngine engine;
  registerKitQmlTypes(engine);
  registerFeatureQmlTypes(engine);
  QQuickWindow window;
  window.resize(size);
  window.show();
  bench::FrameStepper frames(window);
  const std::function<void()> nextFrame = [&] { frames.next(); };
  nextFrame();

  QElapsedTimer clock;
  clock.start();
  QQmlComponent component(&engine, file);
  std::unique_ptr<QObject> root(component.create());
  if (!root) qFatal("%s", qPrintable(component.errorString()));
  auto* item = qobject_cast<QQuickItem*>(root.get());
  item->setParentItem(window.contentItem());
  item->setSize(QSizeF(size));
  Opening out;
  bool shown = false;
  while (!shown && clock.elapsed() < 20000) {
    nextFrame();
    ++out.frames;
    shown = ready(item);
  }
  if (!shown) qFatal("the screen did not show its content");
  out.ms = double(clock.nsecsElapsed()) / 1e6;
  if (after) after(window, item, nextFrame);
  return out;
}

void report(benchmark::State& state, std::vector<Opening> runs) {
  std::sort(runs.begin(), runs.end(), [](const Opening& a, const Opening& b) { return a.ms < b.ms; });
  state.counters["first_frame_ms"] = runs[runs.size() / 2].ms;
  state.counters["worst_ms"] = runs.back().ms;
  state.counters["frames"] = runs[runs.size() / 2].frames;
}

constexpr int kRuns = 5;

void BM_DashboardFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Opening> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(open(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Dashboard/DashboardView.qml")), [](QQuickItem* root) {
        QObject* vm = findObject(root, QStringLiteral("dashboardViewModel"));
        return vm && vm->property("kind").toString() == QLatin1String("loaded") && everyKindShown(root);
      }));
    }
    report(state, runs);
  }
}
BENCHMARK(BM_DashboardFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SalesFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<Opening> runs;
    for (int i = 0; i < kRuns; ++i) {
      runs.push_back(open(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml")), [](QQuickItem* root) {
        QQuickItem* grid = bench::named<QQuickItem>(root, QStringLiteral("salesProductGrid"));
        return grid && grid->property("count").toInt() >= 30;
      }));
    }
    report(state, runs);
  }
}
BENCHMARK(BM_SalesFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

// The dashboard at the three window sizes, one picture per screenful.
void writeShots(const QString& dir) {
  QDir().mkpath(dir);
  for (const QSize size : {QSize(400, 800), QSize(1024, 768), QSize(1280, 800)}) {
    open(
        QUrl(QStringLiteral("qrc:/Oklavo/Feature/Dashboard/DashboardView.qml")),
        [](QQuickItem* root) {
          QObject* vm = findObject(root, QStringLiteral("dashboardViewModel"));
          return vm && vm->property("kind").toString() == QLatin1String("loaded") && everyKindShown(root);
        },
        size,
        [&](QQuickWindow& window, QQuickItem* root, const std::function<void()>& nextFrame) {
          QQuickItem* grid = bench::named<QQuickItem>(root, QStringLiteral("dashboardGrid"));
          for (int i = 0; i < 5; ++i) nextFrame();
          int n = 0;
          for (double y = 0;; y += (grid ? grid->height() : 1) * 0.9) {
            const double total = grid ? grid->property("contentHeight").toDouble() : 0;
            const double page = grid ? grid->height() : 1;
            if (grid) grid->setProperty("contentY", std::min(y, std::max(0.0, total - page)));
            for (int i = 0; i < 3; ++i) nextFrame();
            window.grabWindow().save(QStringLiteral("%1/dashboard_%2x%3_%4.png").arg(dir).arg(size.width()).arg(size.height()).arg(n++));
            if (y + page >= total || n >= 12) break;
          }
          // The hourly chart with the pointer on its busiest hour, the line
          // chart on its middle point and the donut with its first section
          // touched.
          QQuickItem* hourly = bench::named<QQuickItem>(root, QStringLiteral("dashboardChart_barLine"));
          QQuickItem* donut = bench::named<QQuickItem>(root, QStringLiteral("dashboardChart_donut"));
          if (grid && hourly) {
            const QVariantList groups = hourly->property("chart").toMap().value(QStringLiteral("groups")).toList();
            int busiest = 0;
            double most = -1;
            for (int i = 0; i < groups.size(); ++i) {
              const QVariantMap g = groups[i].toMap();
              const double v = g.value(QStringLiteral("bars")).toList().value(0).toMap().value(QStringLiteral("value")).toDouble();
              if (g.value(QStringLiteral("tooltip")).toString().contains(QStringLiteral("₺")) && v > most) {
                most = v;
                busiest = i;
              }
            }
            hourly->setProperty("touchedIndex", busiest);
            if (donut) donut->setProperty("touchedIndex", 0);
            if (QQuickItem* line = bench::named<QQuickItem>(root, QStringLiteral("dashboardChart_line"))) {
              line->setProperty("touchedIndex", int(line->property("chart").toMap().value(QStringLiteral("maxX")).toDouble() / 2));
            }
            const QPointF at = hourly->mapToItem(grid->childItems().value(0), QPointF(0, 0));
            grid->setProperty("contentY", std::max(0.0, at.y() - 60));
            for (int i = 0; i < 3; ++i) nextFrame();
            window.grabWindow().save(QStringLiteral("%1/dashboard_%2x%3_touched.png").arg(dir).arg(size.width()).arg(size.height()));
          }
        });
  }
}

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::useOwnHome(home);
  QGuiApplication app(argc, argv);
  BrandFonts::load();
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (arg.startsWith(QLatin1String("--shots="))) {
      writeShots(arg.mid(8));
      return 0;
    }
  }
  return bench::runBenchmarks(argc, argv);
}
