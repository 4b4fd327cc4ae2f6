// The sales screen as a cashier sees it, rendered offscreen to PNG at phone,
// tablet and desktop widths over the registry of a signed-in till against
// the simulated back-end: the full grid, an empty category, a search with
// hits and one without, the product detail dialog, a grid of awkward
// products (no name, no price, a zero price, a very long name), product
// pictures on the tiles, and the tablet's right panel on a line's detail
// page and on the discount page.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/composition/feature_modules.h"
#include "kit/widgets/permission_gate.h"
#include "kit/widgets/qml_registration.h"
#include "kit/theme/brand_fonts.h"
#include "core/config/registered.h"
#include "core/http/url_downloader.h"
#include "core/utils/unawaited.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/basket/view/basket_screen_view_model.h"
#include "feature/sales/view/product_detail_view_model.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "feature/sales/widget/sales_product_tile.h"
#include "testing/backend/basket_endpoints.h"
#include "testing/backend/catalogue_endpoints.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qml_items.h"
#include "tests/support/feature_screenshot.h"
#include "tests/support/screenshot.h"
#include "tests/support/catalogue_session.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;

const QString kListing = QStringLiteral("/App/Product/ListProductByCategory");

template <typename T>
T* findObject(QObject* root, const char* name) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  for (QObject* o : found) {
    if (auto* typed = qobject_cast<T*>(o)) return typed;
  }
  return nullptr;
}

QQuickItem* visibleItem(QObject* root, const char* name) {
  QList<QObject*> found;
  testing::collectNamed(root, QString::fromLatin1(name), found);
  for (QObject* o : found) {
    auto* item = qobject_cast<QQuickItem*>(o);
    if (item && item->isVisible() && item->width() > 0) return item;
  }
  return nullptr;
}

// Every visible text item under `root` whose text is cut (elided or clipped
// by its line count) although it is meant to be shown whole.
QStringList visibleTexts(QQuickItem* root) {
  QStringList out;
  const auto walk = [&](auto&& self, QQuickItem* item) -> void {
    if (!item->isVisible()) return;
    if (item->inherits("QQuickText")) out << item->property("text").toString();
    // A product tile draws its name and price itself.
    if (auto* tile = qobject_cast<SalesProductTile*>(item)) out << tile->name() << tile->priceText();
    for (QQuickItem* child : item->childItems()) self(self, child);
  };
  walk(walk, root);
  return out;
}

struct SalesScreenSize {
  QSize size;
  const char* name;
};
const SalesScreenSize kSalesSizes[] = {{{390, 844}, "phone_390x844"}, {{1024, 768}, "tablet_1024x768"}, {{1600, 900}, "desktop_1600x900"}};

// Products a back-end may well send: no name, no price, a zero price, a very
// long name, a sold-out one.
Json awkwardPage() {
  Json products = Json::array();
  products.push_back({{"id", "tuhaf-1"}, {"salesPrice", 12.5}, {"unitName", "piece"}, {"stockQuantity", 3}});
  products.push_back({{"id", "tuhaf-2"}, {"name", "Fiyatsız Ürün"}, {"unitName", "ADET"}});
  products.push_back({{"id", "tuhaf-3"}, {"name", "Sıfır Fiyatlı Çay"}, {"salesPrice", 0.0}, {"unitName", "ADET"}});
  products.push_back({{"id", "tuhaf-4"},
                      {"name", QString(QStringLiteral("Çok Uzun İsimli Ürün Şişe Kavanoz Ğ ")).repeated(6).left(200).toStdString()},
                      {"salesPrice", 1234.5},
                      {"unitName", "Kg"},
                      {"requiresStockControl", false}});
  products.push_back({{"id", "tuhaf-5"}, {"name", "Tükenen Ürün"}, {"salesPrice", 9.9}, {"isSoldOut", true}, {"isFavorite", true}});
  products.push_back({{"id", "tuhaf-6"}, {"name", "Büyük Stoklu Pahalı Ürün"}, {"salesPrice", 98765.43},
                      {"unitName", "Paket"}, {"stockQuantity", 123456}});
  return Json{{"products", products}, {"totalCount", 6}, {"currentPage", 1}, {"pageSize", 30}, {"hasNextPage", false}};
}

class SalesScreenRender : public testing::CatalogueSessionTest {
 protected:
  void SetUp() override {
    CatalogueSessionTest::SetUp();
    BrandFonts::load();
  }

  // Renders the sales screen; `step` runs on every poll with the view model
  // and tells when the picture is ready.
  testing::Screenshot render(const SalesScreenSize& screen, const QString& state,
                             std::function<bool(QQuickItem*, SalesScreenViewModel&)> step) {
    testing::ScreenshotOptions options = testing::featureScreenshot(screen.size);
    options.timeout = 20s;
    // The search debounce runs on the manual clock: at most 2 s of it per
    // picture, in small steps, so the HTTP client's time-outs stay away.
    moved = 0;
    options.ready = [&](QQuickItem* page) {
      if (moved < 2000) {
        clock.advance(10);
        moved += 10;
      }
      auto* vm = findObject<SalesScreenViewModel>(page, "salesScreenViewModel");
      if (!vm || vm->catalogueKind() != QStringLiteral("loaded") || !vm->rightPanelReady()) return false;
      return step(page, *vm);
    };
    return testing::renderQmlFile(QUrl(QStringLiteral("qrc:/Oklavo/Feature/Sales/SalesView.qml")),
                                  QStringLiteral("sales_") + state + QLatin1Char('_') + QString::fromLatin1(screen.name),
                                  options);
  }

  testing::ManualClock clock;
  DefaultTimeOverride time{clock, clock};
  // How far the clock moved for the picture being made (a step that starts
  // something timed sets it back to 0).
  qint64 moved = 0;
};

// Adds one product after the other. Without a hub the adds go over REST, and
// the basket applies answers as they arrive: of two adds in flight together
// the later answer may be the one that was read before the other line.
QCoro::Task<void> addInTurn(std::shared_ptr<BasketCubit> basket, std::vector<std::pair<Product, double>> adds) {
  for (const auto& [product, quantity] : adds) co_await basket->addProduct(product, quantity);
}

bool gridShown(QQuickItem* page) {
  QQuickItem* grid = visibleItem(page, "salesProductGrid");
  return grid && grid->property("count").toInt() > 0;
}

TEST_F(SalesScreenRender, FullGrid) {
  for (const SalesScreenSize& screen : kSalesSizes) {
    bool tapped = false;
    QStringList texts;
    const auto shot = render(screen, QStringLiteral("grid"), [&](QQuickItem* page, SalesScreenViewModel& vm) {
      if (!gridShown(page)) return false;
      // Products in the basket show their stepper and frame (a weighed one
      // as the quantity dialog puts it there).
      if (!tapped) {
        tapped = true;
        const Product* first = vm.products()->productAt(0);
        const Product* second = vm.products()->productAt(1);
        std::vector<std::pair<Product, double>> adds;
        if (first) adds.emplace_back(*first, 1.5);
        if (second) adds.emplace_back(*second, 1000);
        oklavo::unawaited(addInTurn(registered<BasketCubit>(), std::move(adds)));
        return false;
      }
      if (vm.products()->data(vm.products()->index(1), SalesProductListModel::QuantityRole).toDouble() < 1000) return false;
      texts = visibleTexts(page);
      return true;
    });
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    // Prices in the Turkish form on the tiles.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
      return t.startsWith(QStringLiteral("₺")) && t.contains(QLatin1Char(','));
    })) << screen.name;
  }
}

TEST_F(SalesScreenRender, EmptyCategory) {
  for (const SalesScreenSize& screen : kSalesSizes) {
    bool selected = false;
    const auto shot = render(screen, QStringLiteral("empty_category"), [&](QQuickItem* page, SalesScreenViewModel& vm) {
      if (!selected) {
        if (!gridShown(page)) return false;
        server.script(kListing, sim::ScriptedReply::respond(sim::SimResponse::envelope(
                                    Json{{"products", Json::array()}, {"totalCount", 0}, {"hasNextPage", false}})));
        vm.selectCategory(2);
        selected = true;
        return false;
      }
      QQuickItem* title = visibleItem(page, "salesEmptyTitle");
      return title && title->property("text").toString() == QStringLiteral("Bu kategoride ürün bulunamadı");
    });
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  }
}

TEST_F(SalesScreenRender, SearchWithHitsAndWithout) {
  for (const SalesScreenSize& screen : kSalesSizes) {
    for (const bool hits : {true, false}) {
      bool typed = false;
      const auto shot = render(screen, hits ? QStringLiteral("search_hits") : QStringLiteral("search_none"),
                               [&](QQuickItem* page, SalesScreenViewModel& vm) {
                                 if (!typed) {
                                   if (!gridShown(page)) return false;
                                   auto* field = visibleItem(page, "sales_search_field");
                                   const QString text = hits ? QStringLiteral("Anadolu") : QStringLiteral("zzqx");
                                   if (field) field->setProperty("text", text);
                                   vm.searchTextChanged(text);
                                   typed = true;
                                   moved = 0;
                                   return false;
                                 }
                                 if (vm.contentKind() != QStringLiteral("products_loaded")) return false;
                                 // The clear button has faded in over the scanner button.
                                 QQuickItem* clear = visibleItem(page, "salesSearchClear");
                                 QQuickItem* scanner = visibleItem(page, "scanner");
                                 if (!clear || clear->opacity() < 1.0 || (scanner && scanner->opacity() > 0.0)) return false;
                                 if (hits) {
                                   QQuickItem* list = visibleItem(page, "salesSearchList");
                                   return list && list->property("count").toInt() > 0;
                                 }
                                 QQuickItem* title = visibleItem(page, "salesEmptyTitle");
                                 return title && title->property("text").toString() ==
                                                     QStringLiteral("\"zzqx\" için sonuç bulunamadı");
                               });
      ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    }
  }
}

TEST_F(SalesScreenRender, ProductDetailDialog) {
  for (const SalesScreenSize& screen : kSalesSizes) {
    bool opened = false;
    const auto shot = render(screen, QStringLiteral("detail"), [&](QQuickItem* page, SalesScreenViewModel& vm) {
      if (!opened) {
        if (!gridShown(page)) return false;
        vm.longPressProduct(0);
        opened = true;
        return false;
      }
      auto* detail = findObject<ProductDetailViewModel>(page->window()->contentItem(), "productDetailViewModel");
      return detail && detail->stateKind() == QStringLiteral("success");
    });
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
  }
}

// The tiles whose unit and stock line is drawn over their price or outside
// the tile's info block, by price text; `count` is told how many tiles were
// looked at.
QStringList tileOverlaps(QQuickItem* page, int* count) {
  QStringList out;
  *count = 0;
  const auto walk = [&](auto&& self, QQuickItem* item) -> void {
    if (!item->isVisible()) return;
    if (auto* tile = qobject_cast<SalesProductTile*>(item); tile && tile->width() > 0) {
      ++*count;
      const QRectF priceRect = tile->mapRectToScene(tile->priceRect());
      const QRectF metaRect = tile->metaRect().isEmpty() ? QRectF() : tile->mapRectToScene(tile->metaRect());
      const QRectF info = tile->mapRectToScene(tile->infoRect());
      if (!metaRect.isEmpty() && (priceRect.intersects(metaRect) || !info.contains(metaRect))) {
        const auto text = [](const QRectF& r) {
          return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        out << tile->priceText() + QLatin1Char(' ') + text(priceRect) + text(metaRect) + text(info);
      }
    }
    for (QQuickItem* child : item->childItems()) self(self, child);
  };
  walk(walk, page);
  return out;
}

TEST_F(SalesScreenRender, AwkwardProducts) {
  for (const SalesScreenSize& screen : kSalesSizes) {
    bool selected = false;
    QStringList overlaps;
    int tiles = 0;
    const auto shot = render(screen, QStringLiteral("awkward"), [&](QQuickItem* page, SalesScreenViewModel& vm) {
      if (!selected) {
        if (!gridShown(page)) return false;
        server.script(kListing, sim::ScriptedReply::respond(sim::SimResponse::envelope(awkwardPage())));
        vm.selectCategory(3);
        selected = true;
        return false;
      }
      if (!gridShown(page) || vm.products()->count() != 6) return false;
      overlaps = tileOverlaps(page, &tiles);
      return true;
    });
    ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString();
    EXPECT_EQ(tiles, 6) << screen.name;
    EXPECT_TRUE(overlaps.isEmpty()) << screen.name << ": " << overlaps.join(QStringLiteral("; ")).toStdString();
  }
}


// Product pictures on the tiles of a desktop window: six products with three
// pictures between them, each picture fetched once and shown on its tiles.
TEST_F(SalesScreenRender, PicturesOnTheTiles) {
  // The pictures come from the loopback server, over the process's
  // downloader with plain http allowed to it (the program's is https only).
  const std::shared_ptr<http::UrlDownloader> previous = http::UrlDownloader::shared();
  http::DownloadPolicy policy;
  policy.allowLoopbackHttp = true;
  http::UrlDownloader::installShared(std::make_shared<http::UrlDownloader>(policy));
  const QColor colours[] = {QColor(0xE0, 0x60, 0x30), QColor(0x30, 0x90, 0x60), QColor(0x40, 0x60, 0xD0)};
  server.route("GET", "/pictures/{name}", [&](const sim::SimRequest& r) {
    const int which = r.pathParams.at(QStringLiteral("name")).left(1).toInt() % 3;
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colours[which]);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return sim::SimResponse::raw(200, bytes, "image/png");
  });
  auto picture = [&](int i) { return server.baseUrl() + QStringLiteral("/pictures/%1.png").arg(i % 3); };
  Json products = Json::array();
  for (int i = 0; i < 6; ++i) {
    products.push_back({{"id", QStringLiteral("resimli-%1").arg(i).toStdString()},
                        {"name", QStringLiteral("Resimli Ürün %1").arg(i + 1).toStdString()},
                        {"salesPrice", 10.0 + i},
                        {"unitName", "ADET"},
                        {"stockQuantity", 5},
                        {"image", picture(i).toStdString()}});
  }
  const Json page{{"products", products}, {"totalCount", 6}, {"currentPage", 1}, {"pageSize", 30}, {"hasNextPage", false}};
  bool selected = false;
  int shown = 0;
  const auto shot = render({{1280, 800}, "desktop_1280x800"}, QStringLiteral("pictures"),
                           [&](QQuickItem* root, SalesScreenViewModel& vm) {
    if (!selected) {
      if (!gridShown(root)) return false;
      server.script(kListing, sim::ScriptedReply::respond(sim::SimResponse::envelope(page)));
      vm.selectCategory(3);
      selected = true;
      return false;
    }
    if (!gridShown(root) || vm.products()->count() != 6) return false;
    QList<QObject*> pictures;
    testing::collectNamed(root, QStringLiteral("cachedPicture"), pictures);
    shown = int(std::count_if(pictures.begin(), pictures.end(), [](QObject* o) {
      auto* item = qobject_cast<QQuickItem*>(o);
      return item && item->isVisible() && item->property("status").toInt() == 1;
    }));
    return shown == 6;
  });
  http::UrlDownloader::installShared(previous);
  ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString() << " (" << shown << " pictures shown)";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(server.requestsTo(QUrl(picture(i)).path()).size(), 1u) << i;
  }
}

// The tablet's right panel moved by the basket view's own triggers: a line's
// tap shows its detail page in the panel (not the phone's bottom sheet), the
// menu's discount shows the discount page, and "Vazgeç" on either brings the
// basket back, with the line forgotten. Each page is kept as a PNG.
TEST_F(SalesScreenRender, RightPanelPages) {
  const SalesScreenSize screen{{1280, 800}, "tablet_1280x800"};
  enum class Phase { addLine, openDetail, onDetail, backFromDetail, openDiscount, onDiscount, backFromDiscount, done };
  Phase phase = Phase::addLine;
  QString productId;
  QStringList detailTexts;
  QStringList discountTexts;
  QStringList pictures;
  bool sheetOpened = false;
  // A cashier who may change prices: the discount and the detail's keypad.
  PermissionSource::instance().setProvider([](const QString& key) {
    return key == QStringLiteral("SalesModule.Transaction.PriceChange") ||
           key == QStringLiteral("SalesModule.Transaction.DeleteBasketItem");
  });
  PermissionSource::instance().notifyChanged();

  const auto savePicture = [&](QQuickItem* page, const QString& name) {
    const QImage image = page->window()->grabWindow();
    const QString path = testing::screenshotDir() + QStringLiteral("/sales_panel_") + name + QLatin1Char('_') +
                         QString::fromLatin1(screen.name) + QStringLiteral(".png");
    if (!image.isNull() && image.save(path)) pictures << path;
  };
  // A Popup's form is drawn in the window's overlay, the panel's pages in
  // the panel itself.
  const auto inPanel = [](QQuickItem* page, QQuickItem* item) {
    QQuickItem* panel = visibleItem(page, "salesRightPanel");
    for (QQuickItem* p = item; p; p = p->parentItem()) {
      if (p == panel) return true;
    }
    return false;
  };

  const auto shot = render(screen, QStringLiteral("panel_basket"), [&](QQuickItem* page, SalesScreenViewModel& vm) {
    QQuickItem* root = page->window()->contentItem();
    if (visibleItem(root, "basketLineDetailSheet") || visibleItem(root, "basketDiscountSheet")) sheetOpened = true;
    auto* basketVm = findObject<BasketScreenViewModel>(page, "basketScreenViewModel");
    switch (phase) {
      case Phase::addLine: {
        if (!gridShown(page) || !basketVm) return false;
        const Product* first = vm.products()->productAt(0);
        if (!first) return false;
        productId = first->id.value_or(QString());
        oklavo::unawaited(registered<BasketCubit>()->addProduct(*first, 2));
        phase = Phase::openDetail;
        return false;
      }
      case Phase::openDetail: {
        const auto& items = registered<BasketCubit>()->state().items;
        if (items.size() == 0 || !basketVm) return false;
        EXPECT_EQ(vm.rightPanelPage(), 0);
        basketVm->openLine(items.begin()->lineId);
        phase = Phase::onDetail;
        return false;
      }
      case Phase::onDetail: {
        QQuickItem* form = visibleItem(page, ("product_detail_" + productId).toUtf8().constData());
        if (vm.rightPanelPage() != 2 || !form || !inPanel(page, form)) return false;
        if (!testing::waitForFrame(page->window())) return false;
        EXPECT_EQ(vm.detailLineProductId(), productId);
        EXPECT_EQ(visibleItem(page, "basketView"), nullptr) << "the basket stays hidden under the detail page";
        detailTexts = visibleTexts(form);
        savePicture(page, QStringLiteral("detail"));
        QQuickItem* cancel = visibleItem(form, "detailCancel");
        if (!cancel) return false;
        testing::clickOn(cancel);
        phase = Phase::backFromDetail;
        return false;
      }
      case Phase::backFromDetail:
        if (vm.rightPanelPage() != 0 || !visibleItem(page, "basketView")) return false;
        EXPECT_EQ(vm.detailLineProductId(), QString());
        EXPECT_EQ(visibleItem(page, ("product_detail_" + productId).toUtf8().constData()), nullptr);
        phase = Phase::openDiscount;
        return false;
      case Phase::openDiscount:
        if (!basketVm) return false;
        // The tablet basket's actions menu, with its discount entry.
        basketVm->openMenu(true);
        basketVm->chooseMenu(QStringLiteral("discount"));
        phase = Phase::onDiscount;
        return false;
      case Phase::onDiscount: {
        QQuickItem* form = visibleItem(page, "basketDiscountForm");
        if (vm.rightPanelPage() != 3 || !form || !inPanel(page, form)) return false;
        if (!testing::waitForFrame(page->window())) return false;
        discountTexts = visibleTexts(form);
        savePicture(page, QStringLiteral("discount"));
        QQuickItem* cancel = visibleItem(form, "discountCancel");
        if (!cancel) return false;
        testing::clickOn(cancel);
        phase = Phase::backFromDiscount;
        return false;
      }
      case Phase::backFromDiscount:
        if (vm.rightPanelPage() != 0 || !visibleItem(page, "basketView")) return false;
        EXPECT_EQ(visibleItem(page, "basketDiscountForm"), nullptr);
        phase = Phase::done;
        return false;
      case Phase::done:
        return testing::waitForFrame(page->window());
    }
    return false;
  });
  ASSERT_FALSE(shot.image.isNull()) << shot.error.toStdString() << " (stuck in phase " << int(phase) << ")";
  EXPECT_FALSE(sheetOpened) << "the tablet opened a bottom sheet instead of a panel page";
  EXPECT_EQ(pictures.size(), 2) << pictures.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(detailTexts.contains(QStringLiteral("İşlemi Uygula"))) << detailTexts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(detailTexts.contains(QStringLiteral("2"))) << detailTexts.join(QStringLiteral(" | ")).toStdString();
  EXPECT_TRUE(discountTexts.contains(QStringLiteral("Vazgeç"))) << discountTexts.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace
}  // namespace oklavo
