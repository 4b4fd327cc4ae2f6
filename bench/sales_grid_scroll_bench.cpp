// Frame times of the sales screen's product grid scrolled continuously,
// offscreen, through the demo catalogue's "all products" tab (load-more
// keeping its 3-page window), next to the same grid drawing plain
// rectangles in place of the product cards.
//
// BM_ScrollSalesGrid   the sales screen (tablet layout, 1024 x 768)
// BM_ScrollPlainGrid   a grid of the same cells over the same view model,
//                      each cell one rectangle
//
// Each grid is scrolled twice. The first scroll is the timed one: frames,
// p99_ms (99th-percentile frame), p999_ms, worst_ms, over_33ms (frames
// slower than two 60 Hz frames), worst_after_first_ms (the worst frame but
// the first step's), mean_ms, loads (pages that came in behind the grid),
// worst_at (the worst frame's number), first_show_ms (the frame that first
// draws the grid's tiles, before the scroll), gcs (the QML engine's
// collections during the scroll, counted by a probe object that each
// collection releases), qobjects_made and qobjects_left (QObjects made
// during the scroll, and of those still alive at its end; the classes most
// left alive are printed after the run), and a line per frame over 33 ms
// with where its time went. The second scroll runs on an engine that reports
// each collection: js_live_first and js_live_last (the objects the first
// and the last collection found alive; a heap that does not grow with the
// pages scrolled keeps the two close), gcs_reporting, and that scroll's own
// frame figures (worst_ms_reporting and the others), which include the
// report's cost. A frame is the time from moving the grid by one step to
// the frame being on screen. Run alone on one core (`taskset -c 7`); the
// simulated back-end answers on loopback in-process.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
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
#include "feature/sales/view/sales_screen_view_model.h"
#include "testing/backend/backend_server.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "tests/support/fake_tokens.h"

// Qt's hook table for tools that follow every QObject (as object
// inspectors do): slot 3 is called with each QObject made, slot 4 with each
// one destroyed.
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

using namespace oklavo;
using bench::runToEnd;

// The QObjects made while it is on and not destroyed yet.
struct QObjectCensus {
  std::mutex lock;
  std::unordered_set<QObject*> live;
  bool on = false;
  long made = 0;

  static QObjectCensus& get() {
    static QObjectCensus census;
    return census;
  }
  static void added(QObject* object) {
    QObjectCensus& c = get();
    std::lock_guard guard(c.lock);
    if (!c.on) return;
    ++c.made;
    c.live.insert(object);
  }
  static void removed(QObject* object) {
    QObjectCensus& c = get();
    std::lock_guard guard(c.lock);
    c.live.erase(object);
  }
  long madeSoFar() {
    std::lock_guard guard(lock);
    return made;
  }
  void start() {
    std::lock_guard guard(lock);
    live.clear();
    made = 0;
    on = true;
    qtHookData[3] = reinterpret_cast<quintptr>(&QObjectCensus::added);
    qtHookData[4] = reinterpret_cast<quintptr>(&QObjectCensus::removed);
  }
  // Stops counting; the classes of the objects left, most first.
  std::vector<std::pair<long, QByteArray>> stop() {
    std::lock_guard guard(lock);
    on = false;
    std::map<QByteArray, long> byClass;
    for (QObject* object : live) ++byClass[QByteArray(object->metaObject()->className())];
    std::vector<std::pair<long, QByteArray>> out;
    for (const auto& [name, count] : byClass) out.emplace_back(count, name);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return out;
  }
};

// Counts the engine's collections without the collector's own report: a
// QObject that only JavaScript owns, with no reference left to it, is
// released by the first collection after it is made (the collector deletes
// it later, with the deferred deletes each frame delivers). Each time it goes,
// the next one is made.
class CollectionProbe {
 public:
  explicit CollectionProbe(QJSEngine& engine) : engine_(engine) { arm(); }
  ~CollectionProbe() {
    if (sentinel_) QObject::disconnect(sentinel_, nullptr, nullptr, nullptr);
  }
  long count() const { return count_; }

 private:
  void arm() {
    sentinel_ = new QObject;
    QObject::connect(sentinel_, &QObject::destroyed, [this] {
      ++count_;
      arm();
    });
    engine_.newQObject(sentinel_);  // JavaScript owns it; the value is dropped here
  }
  QJSEngine& engine_;
  QObject* sentinel_ = nullptr;
  long count_ = 0;
};

// Where one frame's time went, in ms from the moment the grid is moved:
// the move itself (the grid refills its rows there: delegates made or
// reused), up to the scene's synchronisation (polish: layout, what the rows'
// bindings left), the synchronisation (a painted item paints its face into
// its image there on the software scene graph), the rendering, and the
// deferred deletes after the frame.
struct FramePhases {
  double moved = 0;
  double polished = 0;
  double synced = 0;
  double rendered = 0;
  double total = 0;
  long collections = 0;  // collections the probe saw end in this frame
  long qobjects = 0;     // QObjects made in this frame
};

// A signed-in till against the in-process simulated back-end.
struct Till {
  sim::BackendServer server;
  Till() {
    bench::clearStoredState(QStringLiteral("oklavo_sales_grid_bench"));
    auto baskets = sim::registerBasketEndpoints(server);
    sim::registerCatalogueEndpoints(server, baskets);
    bench::startSignedIn(server, testing::kFakeUserToken);
  }
  ~Till() { runToEnd(Locator::instance().clear()); }
};

const char* const kPlainGrid = R"(
import QtQuick
import Oklavo.Feature.Sales
Item {
    width: 1024; height: 768
    SalesScreenViewModel {
        id: model
        objectName: "salesScreenViewModel"
        screenWidth: 1024
        Component.onCompleted: { usePhoneLayout(false); start("") }
    }
    GridView {
        id: plainGrid
        objectName: "salesProductGrid"
        x: 24; y: 270; width: 646; height: 482
        readonly property real tileWidth: cellWidth - 12 * 4 / 5
        cellWidth: Math.floor((width - 4) / 5 * 100) / 100
        cellHeight: tileWidth * 85 / 58 + 16
        topMargin: 8; bottomMargin: 8; rightMargin: 4
        clip: true
        reuseItems: true
        model: model.products
        Component.onCompleted: model.followGrid(plainGrid)
        delegate: Item {
            id: cell
            required property int index
            width: GridView.view.cellWidth; height: GridView.view.cellHeight
            Rectangle {
                x: (cell.index % 5) * 12 / 5
                width: cell.GridView.view.tileWidth; height: parent.height - 16
                radius: 10; color: "#FFFFFF"; border.color: "#E0E0E0"
            }
        }
    }
}
)";

struct Result {
  std::vector<double> frames;
  int products = 0;
  std::vector<double> liveObjects;  // per collection during the scroll
  std::vector<double> markMs, sweepMs;  // per collection, as the report times them
  long qobjectsMade = 0;
  long qobjectsLeft = 0;
  std::vector<std::pair<long, QByteArray>> leftByClass;
  double firstShow = 0;  // the frame that first draws the grid's tiles
  std::vector<FramePhases> phases;  // per frame, as `frames`
  long collections = 0;             // by the probe, during the scroll
};

// The QML engine's collector reports, per collection, how many objects it
// found alive (category "qt.qml.gc.allocatorStats"). The handler keeps that
// number and drops the rest of the report. The report is not free: the
// collector walks its free lists and formats some thirty lines for it inside
// every collection, and an engine decides once, when it is made, whether it
// reports. So the timed scroll runs on an engine that does not report, and
// the live objects come from a second scroll of the same grid on one that
// does (its frames are reported apart, as `*_reporting`).
std::vector<double>* gLiveObjects = nullptr;
// The report's own timing of each collection's two halves, in ms.
std::vector<double>* gMarkTimes = nullptr;
std::vector<double>* gSweepTimes = nullptr;
QtMessageHandler gPreviousHandler = nullptr;

void collectorReports(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category && qstrcmp(context.category, "qt.qml.gc.allocatorStats") == 0) {
    static const QRegularExpression marked(QStringLiteral("^\\s*(\\d+) objects marked"));
    static const QRegularExpression timed(QStringLiteral("^(Marked|Sweeped) object in (\\d+) us"));
    if (const QRegularExpressionMatch m = marked.match(message); m.hasMatch() && gLiveObjects) {
      gLiveObjects->push_back(m.captured(1).toDouble());
    } else if (const QRegularExpressionMatch t = timed.match(message); t.hasMatch() && gMarkTimes) {
      (t.captured(1) == QLatin1String("Marked") ? gMarkTimes : gSweepTimes)->push_back(t.captured(2).toDouble() / 1000);
    }
    return;
  }
  if (gPreviousHandler) gPreviousHandler(type, context, message);
}

// Scrolls the grid of `qml` (a QML file URL, or inline text) to the end of
// the catalogue, one step per frame.
Result scroll(const QUrl& file, const QByteArray& inlineQml, bool collectorReport) {
  Till till;
  QLoggingCategory::setFilterRules(collectorReport ? QStringLiteral("qt.qml.gc.allocatorStats.debug=true")
                                                   : QStringLiteral("qt.qml.gc.allocatorStats.debug=false"));
  QQmlEngine engine;
  registerKitQmlTypes(engine);
  registerFeatureQmlTypes(engine);
  QQuickWindow window;
  window.resize(1024, 768);
  QQmlComponent component(&engine);
  if (inlineQml.isEmpty()) {
    component.loadUrl(file);
  } else {
    component.setData(inlineQml, QUrl(QStringLiteral("qrc:/bench/PlainGrid.qml")));
  }
  std::unique_ptr<QObject> root(component.create());
  if (!root) qFatal("%s", qPrintable(component.errorString()));
  auto* item = qobject_cast<QQuickItem*>(root.get());
  item->setParentItem(window.contentItem());
  item->setSize(QSizeF(1024, 768));
  window.show();

  bench::FrameStepper frames(window);
  // The phases of the frame being timed, from the moment the grid moves.
  QElapsedTimer frame;
  FramePhases phase;
  const auto since = [&] { return frame.isValid() ? double(frame.nsecsElapsed()) / 1e6 : 0.0; };
  QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window, [&] { phase.polished = since(); },
                   Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] { phase.synced = since(); },
                   Qt::DirectConnection);
  QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&] { phase.rendered = since(); },
                   Qt::DirectConnection);
  const auto nextFrame = [&] {
    frames.next();
    // What the views release with deleteLater goes now, as the till's event
    // loop deletes it between frames: this loop runs outside exec(), where
    // processEvents never delivers a deferred delete posted from here, so
    // every released delegate would otherwise stay alive to the end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };

  QQuickItem* grid = nullptr;
  SalesScreenViewModel* vm = nullptr;
  QElapsedTimer wait;
  wait.start();
  while ((!grid || !vm || grid->property("count").toInt() < 30) && wait.elapsed() < 20000) {
    nextFrame();
    grid = bench::named<QQuickItem>(item, QStringLiteral("salesProductGrid"));
    vm = qobject_cast<SalesScreenViewModel*>(bench::named<QQuickItem>(item, QStringLiteral("salesScreenViewModel")));
    if (!vm) vm = item->findChild<SalesScreenViewModel*>(QStringLiteral("salesScreenViewModel"));
  }
  Result out;
  if (!grid || !vm) qFatal("the grid did not show");
  // The frame that shows the first page makes its first screen of tiles;
  // that is the grid appearing, not scrolling, and is counted apart.
  QElapsedTimer shown;
  shown.start();
  nextFrame();
  out.firstShow = double(shown.nsecsElapsed()) / 1e6;
  for (int i = 0; i < 3; ++i) nextFrame();
  gLiveObjects = &out.liveObjects;
  gMarkTimes = &out.markMs;
  gSweepTimes = &out.sweepMs;
  CollectionProbe collections(engine);
  QObjectCensus::get().start();

  // Past the last product: stop once the grid stands at its end with no
  // next page coming.
  constexpr double kStep = 24.0;
  int idle = 0;
  QString lastSeen;
  while (idle < 120) {
    const double originY = grid->property("originY").toDouble();
    const double maxY = originY + grid->property("contentHeight").toDouble() - grid->height() +
                        grid->property("bottomMargin").toDouble();
    const double y = grid->property("contentY").toDouble();
    phase = FramePhases{};
    const long collectionsBefore = collections.count();
    const long madeBefore = QObjectCensus::get().madeSoFar();
    frame.start();
    if (y + kStep <= maxY) {
      grid->setProperty("contentY", y + kStep);
      idle = 0;
    } else {
      grid->setProperty("contentY", maxY);
      ++idle;  // at the end: waiting for a next page
    }
    phase.moved = since();
    nextFrame();
    phase.total = since();
    out.frames.push_back(phase.total);
    phase.collections = collections.count() - collectionsBefore;
    phase.qobjects = QObjectCensus::get().madeSoFar() - madeBefore;
    out.phases.push_back(phase);
    const QModelIndex last = vm->products()->index(vm->products()->count() - 1);
    const QString id = vm->products()->data(last, SalesProductListModel::ProductIdRole).toString();
    if (id != lastSeen) {
      lastSeen = id;
      ++out.products;
    }
  }
  gLiveObjects = nullptr;
  gMarkTimes = gSweepTimes = nullptr;
  frame.invalidate();
  out.collections = collections.count();
  out.leftByClass = QObjectCensus::get().stop();
  out.qobjectsMade = QObjectCensus::get().made;
  for (const auto& entry : out.leftByClass) out.qobjectsLeft += entry.first;
  return out;
}

// The frame figures of one scroll, under names ending in `suffix`.
void reportFrames(benchmark::State& state, const Result& r, const std::string& suffix) {
  std::vector<double> sorted = r.frames;
  std::sort(sorted.begin(), sorted.end());
  const auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))]; };
  double sum = 0;
  for (double f : sorted) sum += f;
  state.counters["worst_ms" + suffix] = sorted.empty() ? 0.0 : sorted.back();
  state.counters["mean_ms" + suffix] = sorted.empty() ? 0.0 : sum / double(sorted.size());
  state.counters["over_33ms" + suffix] =
      double(std::count_if(sorted.begin(), sorted.end(), [](double f) { return f > 33.0; }));
  state.counters["p99_ms" + suffix] = at(0.99);
  state.counters["p999_ms" + suffix] = at(0.999);
  // The frames in which a collection ended, apart.
  if (!r.phases.empty()) {
    double worst = 0, total = 0;
    long count = 0;
    for (const FramePhases& p : r.phases) {
      if (p.collections == 0) continue;
      ++count;
      total += p.total;
      worst = std::max(worst, p.total);
    }
    state.counters["gc_frame_mean_ms" + suffix] = count ? total / double(count) : 0.0;
    state.counters["gc_frame_worst_ms" + suffix] = worst;
  }
}

// `timed` scrolled on an engine without the collector's report, `census`
// on one with it.
void report(benchmark::State& state, const Result& timed, const Result& census) {
  state.counters["frames"] = double(timed.frames.size());
  reportFrames(state, timed, "");
  state.counters["loads"] = double(timed.products);
  state.counters["worst_at"] =
      double(std::max_element(timed.frames.begin(), timed.frames.end()) - timed.frames.begin());
  // The first step pays for what the grid makes the first time it moves.
  state.counters["worst_after_first_ms"] =
      timed.frames.size() > 1 ? *std::max_element(timed.frames.begin() + 1, timed.frames.end()) : 0.0;
  state.counters["first_show_ms"] = timed.firstShow;
  state.counters["gcs"] = double(timed.collections);
  state.counters["qobjects_made"] = double(timed.qobjectsMade);
  state.counters["qobjects_left"] = double(timed.qobjectsLeft);
  state.counters["js_live_first"] = census.liveObjects.empty() ? 0.0 : census.liveObjects.front();
  state.counters["js_live_last"] = census.liveObjects.empty() ? 0.0 : census.liveObjects.back();
  state.counters["gcs_reporting"] = double(census.liveObjects.size());
  reportFrames(state, census, "_reporting");
  const auto meanOf = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return v.empty() ? 0.0 : sum / double(v.size());
  };
  state.counters["gc_mark_ms_reporting"] = meanOf(census.markMs);
  state.counters["gc_sweep_ms_reporting"] = meanOf(census.sweepMs);
  // Where the slow frames' time went.
  for (std::size_t i = 0; i < timed.phases.size(); ++i) {
    const FramePhases& p = timed.phases[i];
    if (p.total <= 33.0) continue;
    std::fprintf(stderr,
                 "slow frame %5zu: %6.1f ms  move %6.1f  polish %6.1f  sync %6.1f  render %6.1f  after %6.1f  "
                 "collections %ld  qobjects made %ld\n",
                 i, p.total, p.moved, p.polished - p.moved, p.synced - p.polished, p.rendered - p.synced,
                 p.total - p.rendered, p.collections, p.qobjects);
  }
  for (std::size_t i = 0; i < std::min<std::size_t>(8, timed.leftByClass.size()); ++i) {
    std::fprintf(stderr, "left alive: %6ld %s\n", timed.leftByClass[i].first, timed.leftByClass[i].second.constData());
  }
}

void BM_ScrollSalesGrid(benchmark::State& state) {
  const QUrl screen(QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml"));
  for (auto _ : state) {
    const Result timed = scroll(screen, {}, false);
    report(state, timed, scroll(screen, {}, true));
  }
}
BENCHMARK(BM_ScrollSalesGrid)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ScrollPlainGrid(benchmark::State& state) {
  for (auto _ : state) {
    const Result timed = scroll({}, QByteArray(kPlainGrid), false);
    report(state, timed, scroll({}, QByteArray(kPlainGrid), true));
  }
}
BENCHMARK(BM_ScrollPlainGrid)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::useOwnHome(home);
  gPreviousHandler = qInstallMessageHandler(collectorReports);
  QGuiApplication app(argc, argv);
  BrandFonts::load();
  return bench::runBenchmarks(argc, argv);
}
