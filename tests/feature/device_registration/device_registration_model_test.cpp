/*
 * Checks how loosely written device JSON becomes typed optional values, how those values go out
 * again in a registration request, and how a local IPv4 address is picked from a list of network
 * interfaces. The mapper tests feed raw JSON and read each part through its accessor, where an
 * absent or unreadable part is an empty optional. The request tests then pin the outgoing JSON
 * text, equality, hashing and the printed form. No test needs a network or shared state; the
 * interface lists are built by hand.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QSet>

#include "feature/device_registration/model/pavo_device_info_mapper.h"
#include "feature/device_registration/model/register_device_info_request.h"
#include "feature/device_registration/public/device_info_registrar.h"

namespace oklavo {
namespace {

// The keys mix upper, lower and camel case and sit at different depths, so finding them takes a
// case-insensitive search that descends into nested objects.
TEST(PavoDeviceInfoMapperTest, ReadsEveryPartWhateverTheKeyCase) {
  const PavoDeviceInfoMapper mapper(Json::parse(R"({
    "HasError": false,
    "Data": {
      "FINGERPRINT": "  fp-1 ",
      "NetworkStatus": "TRUE",
      "Device": {
        "TerminalSettings": {"TerminalId": " T1 ", "IsActive": true, "isUnattendedMode": "False",
                             "Model": "   ", "SerialNumber": 123},
        "ListTerminals": [
          {"AcquirerId": " 12 ", "AcquirerName": "Banka", "LoyaltyIndex": 3.9,
           "AvailableCurrencyList": ["TRY", 949, true]},
          "not a map",
          {"acquirerid": "abc", "availableCurrencyList": "TRY"}
        ],
        "telephonyInfo": "",
        "IpInfo": "10.0.0.5",
        "CustomerSlipHeader": " Başlık ",
        "MERCHANTINFO": {"InvoiceTitle": "Ünvan", "invoiceAddressText": "  "}
      }
    }
  })"));

  EXPECT_EQ(mapper.fingerPrint(), QStringLiteral("fp-1"));
  EXPECT_EQ(mapper.networkStatus(), true);
  // Conversion goes by the target field: the number 123 becomes text, the boolean true becomes the
  // text "true" for isActive, and the text "False" becomes a boolean for isUnattendedMode. A model
  // of only spaces counts as absent.
  EXPECT_EQ(mapper.terminalSettings(), (RegisterDeviceTerminalSettings{
                                           .terminalId = QStringLiteral("T1"),
                                           .serialNumber = QStringLiteral("123"),
                                           .model = std::nullopt,
                                           .applicationVersion = std::nullopt,
                                           .isActive = QStringLiteral("true"),
                                           .terminalSalesType = std::nullopt,
                                           .isUnattendedMode = false,
                                       }));
  ASSERT_TRUE(mapper.terminals().has_value());
  const std::vector<RegisterDeviceTerminal> terminals = *mapper.terminals();
  // The list holds three entries, but the plain string is dropped instead of becoming an empty
  // terminal, which leaves two.
  ASSERT_EQ(terminals.size(), 2u);
  EXPECT_EQ(terminals[0].acquirerId, 12);
  EXPECT_EQ(terminals[0].acquirerName, QStringLiteral("Banka"));
  // The fraction is cut off, not rounded: 3.9 gives 3.
  EXPECT_EQ(terminals[0].loyaltyIndex, 3);
  EXPECT_EQ(terminals[0].availableCurrencyList,
            (std::vector<QString>{QStringLiteral("TRY"), QStringLiteral("949"), QStringLiteral("true")}));
  // Unreadable fields do not discard the terminal. "abc" is no number, and a bare "TRY" is not
  // wrapped into a one-element list, so both fields are absent while the entry stays.
  EXPECT_EQ(terminals[1].acquirerId, std::nullopt);
  EXPECT_EQ(terminals[1].availableCurrencyList, std::nullopt);
  EXPECT_EQ(mapper.telephonyInfo(), std::nullopt);
  EXPECT_EQ(mapper.ipInfo(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(mapper.customerSlipHeader(), QStringLiteral("Başlık"));
  EXPECT_EQ(mapper.merchantInfo(), (RegisterDeviceMerchantInfo{QStringLiteral("Ünvan"), std::nullopt}));
}

// An object, a list and a text are each given where another kind is expected; the result is an
// absent part, not an exception or a half-filled value.
TEST(PavoDeviceInfoMapperTest, PartsOfTheWrongKindAreAbsent) {
  const PavoDeviceInfoMapper mapper(Json::parse(R"({
    "terminalSettings": "text", "listTerminals": {"a": 1}, "merchantInfo": [1],
    "networkStatus": " true", "nested": {"networkStatus": false}
  })"));
  EXPECT_EQ(mapper.terminalSettings(), std::nullopt);
  EXPECT_EQ(mapper.terminals(), std::nullopt);
  EXPECT_EQ(mapper.merchantInfo(), std::nullopt);
  // The own entry wins over a deeper one, even when it cannot be read.
  EXPECT_EQ(mapper.networkStatus(), std::nullopt);
  // A null own value does not count: the search goes on into the values.
  EXPECT_EQ(PavoDeviceInfoMapper(Json::parse(R"({"ipInfo": null, "x": {"IPINFO": "1.2.3.4"}})")).ipInfo(),
            QStringLiteral("1.2.3.4"));
}

TEST(RegisterDeviceInfoRequestTest, JsonLeavesAbsentFieldsOutAndUsesTheWireKeys) {
  RegisterDeviceInfoRequest request;
  request.serialNumber = QStringLiteral("S1");
  // The comparison is on the exact text, so key order counts too. The expected keys are not
  // alphabetical, so toJson has to keep insertion order.
  EXPECT_EQ(request.toJson().dump(), R"({"serialNumber":"S1"})");

  request.fingerPrint = QStringLiteral("fp");
  // A present false must still be written; only an empty optional is left out.
  request.networkStatus = false;
  request.terminals = std::vector<RegisterDeviceTerminal>{RegisterDeviceTerminal{.acquirerId = 12}};
  request.ipInfo = QStringLiteral("10.0.0.5");
  request.merchantInfo = RegisterDeviceMerchantInfo{std::nullopt, QStringLiteral("Adres")};
  // Two wire keys differ from the field names: terminals goes out as listTerminals and ipInfo as
  // IPInfo. The rule of omitting absent fields also holds inside the nested objects.
  EXPECT_EQ(request.toJson().dump(),
            R"({"serialNumber":"S1","fingerPrint":"fp","networkStatus":false,"listTerminals":[{"acquirerId":12}],)"
            R"("IPInfo":"10.0.0.5","merchantInfo":{"invoiceAddressText":"Adres"}})");
}

TEST(RegisterDeviceInfoRequestTest, EqualityHashAndTextForm) {
  RegisterDeviceInfoRequest a;
  a.serialNumber = QStringLiteral("S1");
  a.terminals = std::vector<RegisterDeviceTerminal>{RegisterDeviceTerminal{.acquirerId = 1}};
  RegisterDeviceInfoRequest b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // Dereferencing is valid because the copy took over the list set on a. Even a terminal with no
  // fields set makes the requests unequal.
  b.terminals->push_back(RegisterDeviceTerminal{});
  EXPECT_NE(a, b);
  // The second a collapses into the first, which needs equality and hash to agree; b stays
  // separate.
  EXPECT_EQ(QSet<RegisterDeviceInfoRequest>({a, b, a}).size(), 2);
  // The text form prints absent fields as null, unlike the JSON, which drops them.
  EXPECT_EQ(RegisterDeviceMerchantInfo{QStringLiteral("T")}.toString(),
            QStringLiteral("RegisterDeviceMerchantInfo(invoiceTitle: T, invoiceAddressText: null)"));
  EXPECT_TRUE(a.toString().startsWith(
      QStringLiteral("RegisterDeviceInfoRequest(serialNumber: S1, fingerPrint: null, networkStatus: null, "
                     "terminalSettings: null, terminals: [RegisterDeviceTerminal(acquirerId: 1, ")));
}

TEST(LocalIpv4Test, SkipsMobileTunnelAndVpnInterfacesAndNonUsableAddresses) {
  const auto iface = [](const char* name, std::initializer_list<const char*> addresses) {
    NetworkInterfaceAddresses out{QString::fromLatin1(name), {}};
    for (const char* a : addresses) out.addresses << QHostAddress(QString::fromLatin1(a));
    return out;
  };
  struct Case {
    std::vector<NetworkInterfaceAddresses> interfaces;
    std::optional<QString> expected;
  };
  const std::vector<Case> cases{
      {{iface("lo", {"127.0.0.1"}), iface("tun0", {"10.8.0.2"})}, std::nullopt},
      {{iface("WG0", {"10.9.0.2"}), iface("rmnet_data0", {"100.64.1.1"})}, std::nullopt},
      {{iface("eth0", {"fe80::1", "169.254.3.4"}), iface("wlan0", {"::1", "192.168.1.20", "192.168.1.21"})},
       QStringLiteral("192.168.1.20")},
      {{iface("ppp0", {"10.0.0.1"}), iface("v4-rmnet0", {"10.0.0.2"}), iface("en0", {"172.16.0.9"})},
       QStringLiteral("172.16.0.9")},
      {{}, std::nullopt},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(selectLocalIpv4(cases[i].interfaces), cases[i].expected) << i;
}

}  // namespace
}  // namespace oklavo
