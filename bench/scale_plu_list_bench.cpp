// Frame times of the "Terazi PLU Listesi" screen with 100,000 scale products,
// offscreen, against the in-process simulated back-end.
//
// BM_ScalePluList/<width>   the screen at <width> x 800 (1280: the wide
//                           layout's product list; 400: the phone's list
//                           below the form)
//
// Everything comes over HTTP from the simulated back-end on loopback through
// the shared client, as on a till: the product list's GET names its own
// reply bound, far above the 100,000 products' reply.
//
// Counters: load_ms (from the screen's creation to the list holding every
// product, the HTTP exchange and the reply's reading included), reply_mb (the size of that reply
// body), first_frame_ms (the
// first frame that draws the list's tiles), frames, worst_ms, p99_ms,
// mean_ms, over_50ms, worst_at (the worst frame's number) and
// worst_after_first_ms (the worst but the first step's) of a scroll from the top to the end of the list, one
// step of a screen's height per frame. A frame is the time from moving the
// list to the frame being on screen. Run alone on one core (`taskset -c 7`).

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "app/composition/feature_modules.h"
#include "bench/support/bench_till.h"
#include "bench/support/child_environment.h"
#include "bench/support/probe_window.h"
#include "bench/support/run_benchmarks.h"
#include "kit/theme/brand_fonts.h"
#include "kit/widgets/qml_registration.h"
#include "testing/backend/sales_point_endpoints.h"
#include "testing/backend/scale_settings_endpoints.h"
#include "testing/backend/sim_scale_plu.h"
#include "testing/backend/sim_sessions.h"

namespace {

using namespace oklavo;
using bench::runToEnd;

constexpr int kProducts = 100'000;

struct Till {
  sim::BackendServer server;
  Till() {
    bench::clearStoredState(QStringLiteral("oklavo_scale_plu_bench"));
    sim::registerSalesPointEndpoints(server);
    std::vector<sim::SimScaleProduct> products = sim::manyScaleProducts(kProducts);
    replyBytes = sim::SimResponse::envelope(sim::scalePluProductList(products, Json())).body.size();
    sim::registerScaleSettingsEndpoints(server, std::move(products));
    // The till signed in with its own token and no user: what the settings
    // screens of the account menu run under.
    auto tokens = bench::startRegistry(server);
    runToEnd(tokens->setPosToken(sim::SimSessions::of(server).issueTillToken(QStringLiteral("4827153"))));
  }
  qint64 replyBytes = 0;
  ~Till() { runToEnd(Locator::instance().clear()); }
};

void BM_ScalePluList(benchmark::State& state) {
  const int width = int(state.range(0));
  const char* listName = width >= 900 ? "scalePluWideList" : "scalePluNarrowList";
  for (auto _ : state) {
    Till till;
    QQmlEngine engine;
    registerKitQmlTypes(engine);
    registerFeatureQmlTypes(engine);
    QQuickWindow window;
    window.resize(width, 800);
    QElapsedTimer load;
    load.start();
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Oklavo/Feature/ScaleSetup/ScalePluListView.qml")));
    std::unique_ptr<QObject> root(component.create());
    if (!root) qFatal("%s", qPrintable(component.errorString()));
    auto* item = qobject_cast<QQuickItem*>(root.get());
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(width, 800));
    window.show();

    bench::FrameStepper frames(window);
    const auto nextFrame = [&] {
      frames.next();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Frames until the list holds every product, then the one that draws it.
    QQuickItem* list = nullptr;
    while ((!list || list->property("count").toInt() < kProducts) && load.elapsed() < 60'000) {
      nextFrame();
      list = bench::named<QQuickItem>(item, QString::fromLatin1(listName));
    }
    if (!list || list->property("count").toInt() < kProducts) {
      QObject* vm = root->property("viewModel").value<QObject*>();
      qFatal("the list did not fill: %d shown, %s %s", list ? list->property("count").toInt() : -1,
             vm ? qPrintable(vm->property("bodyKind").toString()) : "?",
             vm ? qPrintable(vm->property("errorText").toString()) : "");
    }
    const double loadMs = double(load.nsecsElapsed()) / 1e6;
    QElapsedTimer first;
    first.start();
    nextFrame();
    const double firstFrameMs = double(first.nsecsElapsed()) / 1e6;
    const double firstShownMs = double(load.nsecsElapsed()) / 1e6;
    for (int i = 0; i < 3; ++i) nextFrame();

    std::vector<double> times;
    const double step = list->height();
    QElapsedTimer frame;
    while (!list->property("atYEnd").toBool()) {
      frame.start();
      const double maxY = list->property("contentHeight").toDouble() - list->height() + list->property("originY").toDouble();
      list->setProperty("contentY", std::min(list->property("contentY").toDouble() + step, maxY));
      nextFrame();
      times.push_back(double(frame.nsecsElapsed()) / 1e6);
      if (times.size() > 200'000) break;
    }
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted.empty() ? 0.0 : sorted[std::size_t(q * double(sorted.size() - 1))]; };
    double sum = 0;
    for (double t : times) sum += t;
    state.counters["load_ms"] = loadMs;
    state.counters["reply_mb"] = double(till.replyBytes) / (1024.0 * 1024.0);
    state.counters["first_frame_ms"] = firstFrameMs;
    state.counters["first_shown_ms"] = firstShownMs;
    state.counters["worst_at"] = double(std::max_element(times.begin(), times.end()) - times.begin());
    state.counters["worst_after_first_ms"] = times.size() > 1 ? *std::max_element(times.begin() + 1, times.end()) : 0.0;
    state.counters["frames"] = double(times.size());
    state.counters["worst_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["p99_ms"] = at(0.99);
    state.counters["mean_ms"] = times.empty() ? 0 : sum / double(times.size());
    state.counters["over_50ms"] = double(std::count_if(times.begin(), times.end(), [](double t) { return t > 50; }));
    root.reset();
  }
}
BENCHMARK(BM_ScalePluList)->Arg(1280)->Arg(400)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  bench::useOwnHome(home);
  QGuiApplication app(argc, argv);
  BrandFonts::load();
  return bench::runBenchmarks(argc, argv);
}
