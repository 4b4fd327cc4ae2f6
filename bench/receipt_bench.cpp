// Receipt printing costs for a 200-line receipt: building the print payload
// for the paper and rendering that payload as the paper's text lines.

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/printer/receipt_text_renderer.h"
#include "core/printer/sunmi_receipt_printer.h"

namespace {

using namespace oklavo;

// Derives a receipt from nothing but its line count, so repeated runs measure the same input, and
// times two stages over it. One benchmark prepares the receipt outside its loop and times the
// payload build; the other prepares the payload too, leaving only the render in its loop. Both
// take the paper width as their argument.
SunmiReceipt receiptOf(int lines) {
  SunmiReceipt r;
  r.dateTime = QDateTime(QDate(2026, 3, 5), QTime(9, 7));
  r.businessName = QStringLiteral("Oklavo Şarküteri");
  r.businessAddress = QStringLiteral("Moda Caddesi No: 15 Kadıköy / İstanbul");
  r.businessTaxNumber = QStringLiteral("1234567890");
  r.ettn = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
  r.pdfUrl = QStringLiteral("https://e.oklavo.example/fatura/0f8fad5b-d9cb-469f-a165-70867728950e");
  r.paymentLabel = QStringLiteral("Nakit");
  double total = 0;
  for (int i = 0; i < lines; ++i) {
    SunmiReceiptLine l;
    l.name = QStringLiteral("Ürün %1 Çikolatalı Gofret Paket").arg(i);
    l.quantity = 1 + i % 3;
    l.unitPrice = 12.5 + i % 7;
    l.total = l.quantity * l.unitPrice;
    l.netTotal = l.total;
    l.vatRate = i % 2 ? 10 : 20;
    // Every fifth line, from the first, is discounted: at i = 5, 3 × 17.5 gives a total of 52.5
    // and a netTotal of 51.5.
    if (i % 5 == 0) {
      l.discountAmount = 1;
      l.discountPercent = 5;
      l.netTotal -= 1;
    }
    // Sums net amounts, so the receipt total already has the line discounts taken off.
    total += l.netTotal;
    r.lines.push_back(l);
  }
  r.total = total;
  r.cashReceived = total + 20;
  return r;
}

void BM_BuildPayload200(benchmark::State& state) {
  const SunmiReceipt receipt = receiptOf(200);
  // An argument other than 80 selects the 58 mm paper.
  const auto width = state.range(0) == 80 ? SunmiPaperWidth::mm80() : SunmiPaperWidth::mm58();
  for (auto _ : state) {
    Json payload = SunmiReceiptPrinter::buildPayload(receipt, std::nullopt, width, std::nullopt);
    benchmark::DoNotOptimize(payload);
  }
}
BENCHMARK(BM_BuildPayload200)->Arg(58)->Arg(80)->Unit(benchmark::kMicrosecond);

void BM_RenderText200(benchmark::State& state) {
  const auto width = state.range(0) == 80 ? SunmiPaperWidth::mm80() : SunmiPaperWidth::mm58();
  // Built for the same width that render gets below.
  const Json payload = SunmiReceiptPrinter::buildPayload(receiptOf(200), std::nullopt, width, std::nullopt);
  // Outlives the loop so the counter can report the last pass.
  std::size_t entries = 0;
  for (auto _ : state) {
    RenderedReceipt rendered = ReceiptTextRenderer::render(payload, width);
    entries = rendered.entries.size();
    benchmark::DoNotOptimize(rendered);
  }
  state.counters["entries"] = double(entries);
}
BENCHMARK(BM_RenderText200)->Arg(58)->Arg(80)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
