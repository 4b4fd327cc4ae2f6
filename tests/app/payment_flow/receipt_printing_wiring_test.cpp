// A paid sale on a KPay sales point prints its receipt through the
// registry's receipt printing, the till's printer channel and the stand-in
// printer program, which records what it was handed.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "kit/platform/receipt_printer_stand_in.h"
#include "core/printer/kpay_receipt_service.h"
#include "core/printer/receipt_layout.h"
#include "core/printer/receipt_payload_wire.h"
#include "core/utils/formatters.h"
#include "core/printer/sunmi_receipt_printer.h"
#include "tests/app/payment_flow/payment_flow_world.h"
#include "tests/support/kpay_terminal.h"

namespace oklavo {
namespace {

using namespace std::chrono_literals;
using testing::waitUntil;

QString printerProgram() {
  return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../testing/printer/oklavo_printer_sim"))
      .absoluteFilePath();
}

class ReceiptPrintingWiring : public testing::PaymentFlowWorld {
 protected:
  void SetUp() override {
    PaymentFlowWorld::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so without this check the
    // lines below would go on with a half-built world.
    if (HasFatalFailure()) return;
    // The KPay terminal app is not on this machine: cash needs none.
    ASSERT_TRUE(testing::awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::kpay)));
    // A folder that could not be created shows up here as a setup failure, not later as a receipt
    // that never arrives.
    ASSERT_TRUE(records.isValid());
    // The path is relative to the test executable, so another build layout stops here with the
    // path in the message.
    ASSERT_TRUE(QFileInfo(printerProgram()).isExecutable()) << printerProgram().toStdString();
  }
  void TearDown() override {
    ReceiptPrinterStandIn::uninstall();
    PaymentFlowWorld::TearDown();
  }
  // Starts from the system environment so that the child process keeps its usual variables, then
  // adds the records folder. With an empty script no script variable is added. The function
  // returns void because ASSERT_TRUE needs a bare return.
  void installPrinter(const QByteArray& script = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OKLAVO_PRINTER_RECORDS"), records.path());
    if (!script.isEmpty()) {
      QFile file(records.filePath(QStringLiteral("script.json")));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(script);
      environment.insert(QStringLiteral("OKLAVO_PRINTER_SCRIPT"), file.fileName());
    }
    ReceiptPrinterStandIn::install(printerProgram(), environment);
  }
  // The name pattern keeps script.json and calls.jsonl, which lie in the same folder, out of the
  // count. The entries are bare file names, which receipt() joins to the folder again.
  QStringList receipts() const {
    return QDir(records.path()).entryList({QStringLiteral("receipt-*.json")}, QDir::Files, QDir::Name);
  }
  // Uses EXPECT_TRUE because a function that returns a value cannot hold an ASSERT. If the file
  // does not open, the parse of the empty text throws and ends the test.
  Json receipt(const QString& name) const {
    QFile file(records.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return receipt_payload_wire::fromWire(Json::parse(file.readAll().toStdString()));
  }
  // Counts the recorded lines whose method matches. A missing file counts as 0, so this can be
  // polled before the printer was ever called and can also prove that it was not.
  int calls(const char* method) const {
    QFile file(records.filePath(QStringLiteral("calls.jsonl")));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    int n = 0;
    // A file that ends in a newline splits into one empty last piece, which the parser would
    // reject, hence the isEmpty test.
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (!line.isEmpty() && Json::parse(line.toStdString())["method"] == method) ++n;
    }
    return n;
  }

  // The receipt's VAT: the rate column of its item rows and the table
  // below the grand total (header first), as printed.
  struct PrintedVat {
    QStringList itemRates;
    bool totalsRows = false;
    QStringList table;
  };
  // Walks the items once in print order, with inTable as the only state carried from one to the
  // next.
  static PrintedVat printedVat(const Json& payload) {
    PrintedVat vat;
    bool inTable = false;
    for (const Json& item : payload["items"]) {
      // Three columns mark an item row with a rate in the middle; rows with another number of
      // columns add no rate. A new kind of three-column row would be counted as an item here.
      if (item["type"] == "row" && item["cols"].size() == 3) {
        vat.itemRates << QString::fromStdString(item["cols"][1].get<std::string>());
      }
      if (item["type"] == "row" && item["cols"][0] == "MATRAH (KDV HARİÇ)") vat.totalsRows = true;
      // The table is a run of text items, so the first item of another type ends it and later
      // texts stay out.
      if (item["type"] != "text") {
        inTable = false;
        continue;
      }
      const QString text = QString::fromStdString(item["text"].get<std::string>());
      // The flag is set before the append below, which makes the header the first entry of the
      // table.
      if (text.startsWith(QStringLiteral("KDV")) && text.contains(QStringLiteral("MATRAH"))) inTable = true;
      // simplified() collapses the padding between columns, so the lines can be compared without
      // knowing the column widths.
      if (inTable) vat.table << text.simplified();
    }
    return vat;
  }

  // GoogleTest builds a new fixture for each test, so each starts with an empty folder and its
  // counts start at 0.
  QTemporaryDir records;
};

TEST_F(ReceiptPrintingWiring, ACashSalePrintsExactlyOneReceiptOfTheBasket) {
  installPrinter();
  const double total = fillBasket();
  // The names are copied before the payment, since a paid sale can empty the basket they come
  // from.
  std::vector<QString> names;
  for (const BasketItem& item : basketCubit()->state().items) names.push_back(item.productName);
  PaymentRequest request = payment(PaymentType::cash, total);
  // More cash than the total, so that there is change to print: for a total of 45, 65 is received
  // and 20 goes back.
  request.cashAmount = total + 20;
  request.changeAmount = 20;
  const auto answer = pay(request);
  ASSERT_TRUE(std::holds_alternative<bool>(answer));
  // The receipt and the call come from two files, so both are awaited. Equality also keeps a
  // second receipt from passing.
  ASSERT_TRUE(waitUntil([this] { return receipts().size() == 1 && calls("printReceipt") == 1; }, 20s));
  const QString saleId = book->sales().back().id;
  ASSERT_NE(ledger->committed(saleId), nullptr);

  const Json payload = receipt(receipts().front());
  QStringList texts;
  for (const Json& item : payload["items"]) {
    if (item["type"] == "text") texts << QString::fromStdString(item["text"].get<std::string>());
    if (item["type"] == "row") texts << QString::fromStdString(item["cols"][0].get<std::string>());
  }
  for (const QString& name : names) {
    // The name column is 17 characters with a VAT rate, 22 without.
    const QString upper = receipt_layout::upper(name);
    // A long name is wrapped over several lines; only its first line is looked for.
    EXPECT_TRUE(texts.contains(receipt_layout::wrapWords(upper, 17).front()) ||
                texts.contains(receipt_layout::wrapWords(upper, 22).front()))
        << upper.toStdString();
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("FİŞ NO: s-") + saleId)) << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("ÖDEME: NAKİT")));
  EXPECT_TRUE(texts.contains(QStringLiteral("PARA ÜSTÜ")));
  // Label and amount share one string here, so the line is found by its start and the amount is
  // checked at its end.
  const auto grand = std::find_if(texts.begin(), texts.end(),
                                  [](const QString& t) { return t.startsWith(QStringLiteral("GENEL TOPLAM")); });
  ASSERT_NE(grand, texts.end());
  // Rounding matters: 19.99 * 100 is slightly below 1999 in binary, and a plain cast would expect
  // 1998.
  EXPECT_TRUE(grand->endsWith(QStringLiteral("*") + KurusFormatter::withoutSymbol(qRound64(total * 100))))
      << grand->toStdString();
  EXPECT_EQ(payload["lineWidth"], 32);

  // The back-end's VAT reaches the receipt: a rate on every item row, the
  // base and VAT rows and the table of rates.
  const PrintedVat vat = printedVat(payload);
  ASSERT_EQ(vat.itemRates.size(), qsizetype(names.size())) << texts.join(QLatin1Char('\n')).toStdString();
  for (const QString& rate : vat.itemRates) EXPECT_TRUE(rate.startsWith(QLatin1Char('%'))) << rate.toStdString();
  EXPECT_TRUE(vat.totalsRows);
  // Header plus at least one rate. This has to be fatal, because begin() + 1 below needs a first
  // element.
  ASSERT_GE(vat.table.size(), 2) << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(vat.table.front(), QStringLiteral("KDV MATRAH KDV TOPLAM"));
  for (const QString& rate : vat.itemRates) {
    // The space after the rate keeps %1 from matching a row that starts with %10.
    EXPECT_TRUE(std::any_of(vat.table.begin() + 1, vat.table.end(),
                            [&](const QString& row) { return row.startsWith(rate + QLatin1Char(' ')); }))
        << rate.toStdString() << " missing from " << vat.table.join(QLatin1Char('|')).toStdString();
  }

  // Nothing more comes for that sale: not from the hub, not from a second request.
  auto printer = Locator::instance().get<SunmiReceiptPrinter>();
  EXPECT_FALSE(testing::awaitTask(printer->printIfAvailable(SunmiReceipt{}, saleId)));
  // Lets queued events run first, so that a late receipt would show in the count.
  testing::drainEvents();
  EXPECT_EQ(receipts().size(), 1u);
}

// A card paid on the KPay terminal prints the basket's receipt once; a card
// the terminal declines prints none.
TEST_F(ReceiptPrintingWiring, ACardPaidOnTheKPayTerminalPrintsOneReceiptADeclinedOneNone) {
  installPrinter();
  testing::KPayTerminal terminal;
  // The steps are used up in order: the first startSale is declined, the second succeeds.
  terminal.install(Json{{"steps", {{"startSale", Json::array({Json{{"answer", "declined"}, {"errorCode", "51"}},
                                                               Json{{"answer", "success"}}})}}}});
  const double total = fillBasket();
  std::vector<QString> names;
  for (const BasketItem& item : basketCubit()->state().items) names.push_back(item.productName);

  const auto declined = pay(payment(PaymentType::creditCard, total));
  const QString declinedSale = book->sales().back().id;
  // A declined card is committed too, with a false success flag. Waiting for that entry gives the
  // check for no receipt a definite moment to look at.
  ASSERT_TRUE(waitUntil([&] { return ledger->committed(declinedSale) != nullptr; }, 30s));
  EXPECT_FALSE(ledger->committed(declinedSale)->isSuccessPayment);
  testing::drainEvents();
  EXPECT_TRUE(receipts().empty()) << "a declined card prints nothing";
  (void)declined;

  // The basket is not filled again: the decline left it in place, so the same total is paid.
  pay(payment(PaymentType::creditCard, total));
  const QString paidSale = book->sales().back().id;
  // Makes sure that back() is a new sale; otherwise the checks below would read the declined one.
  ASSERT_NE(paidSale, declinedSale);
  // The call count covers the whole test, so 1 also shows that the decline never reached
  // printReceipt.
  ASSERT_TRUE(waitUntil([this] { return receipts().size() == 1 && calls("printReceipt") == 1; }, 30s));
  ASSERT_NE(ledger->committed(paidSale), nullptr);
  EXPECT_TRUE(ledger->committed(paidSale)->isSuccessPayment);
  const Json payload = receipt(receipts().front());
  QStringList texts;
  for (const Json& item : payload["items"]) {
    if (item["type"] == "text") texts << QString::fromStdString(item["text"].get<std::string>());
    if (item["type"] == "row") texts << QString::fromStdString(item["cols"][0].get<std::string>());
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("FİŞ NO: s-") + paidSale)) << texts.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(texts.contains(QStringLiteral("ÖDEME: KREDİ KARTI"))) << texts.join(QLatin1Char('\n')).toStdString();
  for (const QString& name : names) {
    const QString upper = receipt_layout::upper(name);
    EXPECT_TRUE(texts.contains(receipt_layout::wrapWords(upper, 17).front()) ||
                texts.contains(receipt_layout::wrapWords(upper, 22).front()))
        << upper.toStdString();
  }
  const PrintedVat vat = printedVat(payload);
  EXPECT_EQ(vat.itemRates.size(), qsizetype(names.size()));
  EXPECT_TRUE(vat.totalsRows);
  EXPECT_GE(vat.table.size(), 2) << texts.join(QLatin1Char('\n')).toStdString();
  testing::drainEvents();
  EXPECT_EQ(receipts().size(), 1u);
}

TEST_F(ReceiptPrintingWiring, APrinterThatIsNotReadyPrintsNothingAndThePaymentStands) {
  installPrinter(R"({"steps": {"isAvailable": [{"answer": "value", "value": false}]}})");
  const double total = fillBasket();
  PaymentRequest request = payment(PaymentType::cash, total);
  const auto answer = pay(request);
  ASSERT_TRUE(std::holds_alternative<bool>(answer));
  // Waits until the printer was really asked. Without this, an empty folder could just mean that
  // the test looked too early.
  ASSERT_TRUE(waitUntil([this] { return calls("isAvailable") == 1; }, 20s));
  testing::drainEvents();
  EXPECT_TRUE(receipts().empty());
  EXPECT_NE(ledger->committed(book->sales().back().id), nullptr);
}

TEST_F(ReceiptPrintingWiring, OnOtherIntegrationsNothingIsAsked) {
  installPrinter();
  // Replaces the kpay type from SetUp before the service is fetched and used.
  ASSERT_TRUE(testing::awaitTask(tokens()->setPosIntegrationType(PosIntegrationType::pavo)));
  auto service = Locator::instance().get<KPayReceiptService>();
  LiveReceiptRequest request;
  request.saleId = QStringLiteral("900");
  EXPECT_FALSE(testing::awaitTask(service->print(request)));
  // Not even availability was asked, so the integration type is decided before the printer is
  // touched.
  EXPECT_EQ(calls("isAvailable"), 0);
}

}  // namespace
}  // namespace oklavo
