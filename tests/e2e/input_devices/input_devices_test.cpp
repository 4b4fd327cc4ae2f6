// The scale and the keyboard-wedge scanner through the real start-up,
// registry and screens: a simulated scale on TCP, on a pseudo-terminal and on
// a USB adapter served by the USB bridge's stand-in drives the weight picker (stable, moving, overload, unplugged and plugged
// in again); a code typed as a scanner's fast key presses on the sales
// screen puts the product into the basket.

#include <gtest/gtest.h>

#include <QSaveFile>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "kit/widgets/scale_live_weight_bar.h"
#include "kit/platform/usb_serial_stand_in.h"
#include "core/barcode/barcode_input_dispatcher.h"
#include "core/cache/token_cache.h"
#include "core/scale/scale_service.h"
#include "core/scale/serial_port_backend.h"
#include "core/model/product.h"
#include "feature/basket/cubit/basket_cubit.h"
#include "feature/sales/view/sales_screen_view_model.h"
#include "feature/sales/view/weight_picker/product_weight_picker_model.h"
#include "testing/backend/sim_catalogue.h"
#include "testing/backend/sim_sessions.h"
#include "testing/scale_sim/simulated_scale.h"
#include "tests/support/running_app.h"
#include "tests/support/sales_sign_in.h"
#include "tests/support/wedge_scan.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using namespace testing::in_app;

QString profileText(const ScaleDeviceRef& device) {
  ScaleProfile profile;
  profile.deviceRef = device;
  return QString::fromStdString(profile.toJson().dump());
}

Product cheese() {
  Product p;
  p.id = QStringLiteral("p-cheese");
  p.name = QStringLiteral("Beyaz Peynir");
  p.salesPrice = 189.9;
  p.unitName = QStringLiteral("kg");
  return p;
}

std::shared_ptr<ScaleCubit> scaleCubit() { return Locator::instance().get<ScaleCubit>(); }

bool weightIs(double kg, std::optional<bool> stable) {
  const auto& reading = scaleCubit()->state().reading;
  return isScaleConnected(scaleCubit()->state().status) && reading && reading->weight &&
         std::abs(*reading->weight - kg) < 1e-9 && reading->stable == stable;
}

class InputDevices : public testing::RunningAppSuite {
 protected:
  void start(const QString& scaleProfile) {
    testing::startApp(*backend_, false, [&](FileKeyValueStore& store) {
      ASSERT_TRUE(store.setString(QStringLiteral("scale_profile"), scaleProfile));
    });
  }

  // The weight picker of a product sold by the kilogram, as the sales screen
  // opens it, on what the registry holds.
  void weighOnThePicker(scale_sim::SimulatedScale& scale, const std::function<void()>& unplug,
                        const std::function<void()>& plugBackIn) {
    ASSERT_TRUE(waitUntil([] { return weightIs(1.25, true); }, 10s))
        << toString(scaleCubit()->state().status).toStdString();
    ProductWeightPickerModel picker(cheese(), WeightPickerServices::fromRegistry());
    ASSERT_TRUE(picker.scaleBound());
    EXPECT_TRUE(picker.scaleSectionShown());
    ASSERT_TRUE(waitUntil([&] { return picker.canAdd(); }, 5s));
    EXPECT_EQ(picker.rawQuantity(), "1.25");
    EXPECT_EQ(picker.scaleBar()->stateText(), "Stabil");

    // Moving, then overloaded: nothing is taken.
    scale.setWeight(0.6);
    scale.setCondition(scale_sim::ScaleCondition::moving);
    ASSERT_TRUE(waitUntil([] { return weightIs(0.6, false); }, 5s));
    picker.reweigh();
    EXPECT_FALSE(picker.canAdd());
    EXPECT_EQ(picker.scaleBar()->stateText(), "Stabil değil");
    scale.setCondition(scale_sim::ScaleCondition::overload);
    ASSERT_TRUE(waitUntil([] {
      const auto& r = scaleCubit()->state().reading;
      return r && r->error.has_value();
    }, 5s));
    EXPECT_FALSE(picker.canAdd());
    scale.setCondition(scale_sim::ScaleCondition::stable);
    ASSERT_TRUE(waitUntil([&] { return picker.canAdd(); }, 5s));
    EXPECT_EQ(picker.rawQuantity(), "0.6");

    // Pulled out: the picker says the scale is reconnecting; plugged in
    // again, the weight comes back, unchanged and then changed.
    unplug();
    ASSERT_TRUE(waitUntil([] { return std::holds_alternative<ScaleReconnecting>(scaleCubit()->state().status); }, 5s));
    ASSERT_TRUE(waitUntil([&] { return picker.scaleBar()->mainText() == QStringLiteral("Terazi bağlantısı yeniden kuruluyor"); }, 2s))
        << picker.scaleBar()->mainText().toStdString();
    plugBackIn();
    // The same weight as before the drop is shown again without a change.
    ASSERT_TRUE(waitUntil([] { return weightIs(0.6, true); }, 15s)) << toString(scaleCubit()->state().status).toStdString();
    picker.reweigh();
    ASSERT_TRUE(waitUntil([&] { return picker.canAdd(); }, 5s)) << picker.scaleBar()->mainText().toStdString();
    EXPECT_EQ(picker.rawQuantity(), "0.6");
    scale.setWeight(2.0);
    ASSERT_TRUE(waitUntil([] { return weightIs(2.0, true); }, 15s)) << toString(scaleCubit()->state().status).toStdString();
    picker.reweigh();
    ASSERT_TRUE(waitUntil([&] { return picker.canAdd(); }, 5s));
    EXPECT_EQ(picker.rawQuantity(), "2");
  }
};

TEST_F(InputDevices, ANetworkScaleDrivesTheWeightPicker) {
  scale_sim::SimulatedScale scale;
  scale.setWeight(1.25);
  scale_sim::TcpScaleServer server(scale);
  ASSERT_TRUE(server.listen());
  start(profileText(ScaleDeviceRef{ScaleTransportKind::tcp, 0, 0, std::nullopt,
                                   QStringLiteral("127.0.0.1:%1").arg(server.port())}));
  weighOnThePicker(scale, [&] { server.dropClients(); }, [] {});
}

TEST_F(InputDevices, ASerialScaleDrivesTheWeightPickerAndIsFoundAgainAfterReplugging) {
  scale_sim::SimulatedScale scale;
  scale.setWeight(1.25);
  auto ports = std::make_shared<scale_sim::PtySerialBackend>(scale);
  SerialPortBackendOverride installed(ports);
  const SerialPortDescriptor adapter{0x0403, 0x6001, QStringLiteral("A9X1"), QStringLiteral("USB Serial"), QStringLiteral("FTDI")};
  QString port = ports->plug(adapter);
  ASSERT_FALSE(port.isEmpty());
  // Stored under a name the adapter no longer has: found by its serial number.
  start(profileText(ScaleDeviceRef{ScaleTransportKind::libSerial, 0x0403, 0x6001, QStringLiteral("A9X1"),
                                   QStringLiteral("/dev/ttyUSB0")}));
  weighOnThePicker(
      scale, [&] { ports->unplug(port); }, [&] { port = ports->plug(adapter); });
  EXPECT_EQ(Locator::instance().get<ScaleService>()->connectedProfile()->deviceRef->serialNumber, "A9X1");
  testing::stopApp();
}

// The adapter is a pseudo-terminal that the simulated scale drives, listed in
// the stand-in's device file; plugged in again it comes back under another
// device name and id, and is found by its serial number.
TEST_F(InputDevices, AUsbAdapterScaleDrivesTheWeightPickerAndIsFoundAgainAfterReplugging) {
  scale_sim::SimulatedScale scale;
  scale.setWeight(1.25);
  scale_sim::PtySerialBackend ptys(scale);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString devices = dir.filePath(QStringLiteral("usb_devices.json"));
  QString port;
  int plugs = 0;
  const auto list = [&](bool plugged) {
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    if (plugged) {
      entries.push_back({{"deviceName", "/dev/bus/usb/001/00" + std::to_string(plugs)},
                         {"deviceId", 1000 + plugs},
                         {"vendorId", 0x1A86},
                         {"productId", 0x7523},
                         {"serialNumber", "CH340-7"},
                         {"manufacturerName", "WCH"},
                         {"path", port.toStdString()}});
    }
    QSaveFile file(devices);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(entries.dump()));
    ASSERT_TRUE(file.commit());
  };
  const auto plug = [&] {
    port = ptys.plug(SerialPortDescriptor{});
    ASSERT_FALSE(port.isEmpty());
    ++plugs;
    list(true);
  };
  plug();
  UsbSerialStandIn::install(devices);
  start(profileText(ScaleDeviceRef{ScaleTransportKind::usbSerial, 0x1A86, 0x7523, QStringLiteral("CH340-7"),
                                   QStringLiteral("/dev/bus/usb/001/009")}));
  weighOnThePicker(
      scale,
      [&] {
        ptys.unplug(port);
        list(false);
      },
      plug);
  const auto device = Locator::instance().get<ScaleService>()->connectedProfile()->deviceRef;
  EXPECT_EQ(device->kind, ScaleTransportKind::usbSerial);
  EXPECT_EQ(device->serialNumber, "CH340-7");
  testing::stopApp();
  UsbSerialStandIn::uninstall();
}

// A scanner types its code as key presses a few milliseconds apart and ends
// it with Enter; with no text field focused the code reaches the basket.
TEST_F(InputDevices, AWedgeScanOnTheSalesScreenAddsTheProduct) {
  // A signed-in till (the splash decides after its one-second wait).
  QString failure;
  SalesScreenViewModel* screen = testing::startOnSalesScreen(*backend_, failure);
  ASSERT_TRUE(screen) << failure.toStdString();

  const QString id = screen->products()->data(screen->products()->index(0), SalesProductListModel::ProductIdRole).toString();
  const sim::SimCatalogueProduct* product = backend_->catalogue->find(id);
  ASSERT_TRUE(product);
  const QString code = product->product.barcode;
  ASSERT_EQ(code.size(), 13);

  QQuickWindow* window = testing::appWindow();
  ASSERT_TRUE(window);
  // Nothing that takes text has the focus.
  window->contentItem()->forceActiveFocus();
  if (QQuickItem* focus = window->activeFocusItem(); focus && focus->flags().testFlag(QQuickItem::ItemAcceptsInputMethod)) {
    focus->setFocus(false);
  }
  testing::typeScannedCode(window, code);

  auto basket = Locator::instance().get<BasketCubit>();
  ASSERT_TRUE(waitUntil([&] { return basket->state().getProductQuantity(id) == 1.0; }, 10s))
      << "scan: " << basket->state().scanBarcodeState.message().toStdString()
      << ", add: " << basket->state().addProductState.message().toStdString()
      << ", lines: " << basket->state().items.size() << ", claims: " << BarcodeInputDispatcher::instance().claimCount()
      << ", on " << topRoute().toStdString();
  ASSERT_TRUE(waitUntil([&] { return screen->basketCount() == 1; }, 5s));
}

}  // namespace
}  // namespace oklavo
