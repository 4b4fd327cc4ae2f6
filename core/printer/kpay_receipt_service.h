#pragma once
// Turns a paid sale into a receipt and prints it without holding up the
// caller, on sales points whose terminal is a KPay device (on any other
// integration both entries do nothing, without a trace):
//
//   printInBackground                from what the till knows at payment
//                                    time: the basket's lines, its discount,
//                                    the selected customer, the commit result
//   printFromSaleDetailInBackground  from the back-end's record of the sale,
//                                    polled until the sale is complete and
//                                    its invoice exists
//
// Both return at once and never report a failure; the once-per-sale rule is
// the printer's (sunmi_receipt_printer.h). A sale whose detail never showed
// it as complete within the polls is not printed: the cashier is told that
// its status is not known yet.

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/customer/customer_model.h"
#include "core/enum/pos_integration_type.h"
#include "core/payment_device/commit_sale.h"
#include "core/printer/sunmi_receipt.h"
#include "core/utils/clock.h"
#include "core/utils/json_fwd.h"

namespace oklavo {

class SunmiReceiptPrinter;

// The fields of a basket line a receipt reads.
struct ReceiptBasketItem {
  QString productName;
  double quantity = 0;
  double unitPrice = 0;
  double originalUnitPrice = 0;
  double overriddenUnitPrice = 0;
  bool isOverriddenPrice = false;
  // The line's whole discount, its share of a basket discount included.
  double discount = 0;
  double basketLineDiscount = 0;
  double discountPercentage = 0;
  double lineTotal = 0;
  bool isPaid = false;
  std::optional<QString> unit;
  // (tax type, rate); type 0 is VAT.
  std::vector<std::pair<qint64, double>> taxes;
};

struct ReceiptBasketDiscount {
  double value = 0;
  bool isPercentage = false;
};

// The sales point's identity for the receipt header.
struct ReceiptBusinessIdentity {
  std::optional<QString> companyName;
  std::optional<QString> commercialTitle;
  std::optional<QString> address;
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> taxNumber;
  std::optional<QString> taxOffice;
  std::optional<QString> logoUrl;
};

// What the payment flow hands over after a payment succeeded.
struct LiveReceiptRequest {
  std::vector<SunmiReceiptLine> lines;
  double total = 0;
  QString paymentLabel;
  QString saleId;
  std::optional<CommitSaleResult> commit;
  std::optional<SunmiReceiptCustomer> customer;
  double basketDiscountAmount = 0;
  std::optional<double> basketDiscountPercent;
  std::optional<double> cashReceived;
  std::optional<double> cashChange;
};

struct SaleDetailReceiptData {
  double basketDiscount = 0;
  std::vector<SunmiReceiptLine> lines;
  double total = 0;
};

struct KPayReceiptDeps {
  std::function<PosIntegrationType()> integration;
  std::function<QCoro::Task<std::optional<ReceiptBusinessIdentity>>()> loadIdentity;
  std::function<std::optional<QString>()> cashierName;
  std::function<std::shared_ptr<SunmiReceiptPrinter>()> printer;
  std::function<QCoro::Task<std::optional<Json>>(QString saleId)> fetchSaleDetail;
  // Starts the download of a business logo so the print finds it cached.
  std::function<void(QString url)> prefetchLogo;
  // Tells the cashier a sale's receipt was not printed: its status is not
  // known yet.
  std::function<void(QString message)> warn;
  Clock* clock = nullptr;
  TimerSource* timers = nullptr;
};

class KPayReceiptService : public std::enable_shared_from_this<KPayReceiptService> {
 public:
  static constexpr int kDetailAttempts = 9;
  static constexpr qint64 kDetailPollMs = 500;

  explicit KPayReceiptService(KPayReceiptDeps deps);

  void printInBackground(LiveReceiptRequest request);
  void printFromSaleDetailInBackground(QString saleId, bool waitForCompletion,
                                       std::optional<CommitSaleResult> invoice = std::nullopt);

  // The same, awaitable: true when the receipt was handed to the printer.
  QCoro::Task<bool> print(LiveReceiptRequest request);
  QCoro::Task<bool> printFromSaleDetail(QString saleId, bool waitForCompletion,
                                        std::optional<CommitSaleResult> invoice = std::nullopt);

  // The detail to print, or none (see the class comment).
  QCoro::Task<std::optional<Json>> waitForPrintableSaleDetail(QString saleId, int attempts, bool invoiceKnown);

  static std::vector<SunmiReceiptLine> linesFromBasket(const std::vector<ReceiptBasketItem>& items);
  // (amount, percent).
  static std::pair<double, std::optional<double>> basketDiscountFromBasket(
      const std::vector<ReceiptBasketItem>& items, const std::optional<ReceiptBasketDiscount>& discount);
  static std::optional<SunmiReceiptCustomer> customerFromSelected(const std::optional<CustomerModel>& customer);
  // "s-" + the trimmed id, unless it starts with "s-" already.
  static QString saleRefCode(const QString& saleId);

  // Throws on an item value of the wrong kind.
  static SaleDetailReceiptData receiptDataFromSaleDetail(const Json& detail);
  // (change, received).
  static std::pair<std::optional<double>, std::optional<double>> cashFromSaleDetail(const Json& detail);
  static std::optional<SunmiReceiptCustomer> customerFromSaleDetail(const Json& detail);
  static CommitSaleResult invoiceFromSaleDetail(const Json& detail);
  static QString paymentLabelFromSaleDetail(const Json& detail);
  static std::optional<QString> documentTypeLabel(std::optional<int> code);
  static double cleanDiscount(double value);
  static std::optional<double> vatRateOf(const std::vector<std::pair<qint64, double>>& taxes);

 private:
  // A sale's receipt inputs with its printed number and cashier.
  struct Assembly {
    LiveReceiptRequest sale;
    QString transactionNo;
    std::optional<QString> cashierName;
  };
  QCoro::Task<bool> assembleAndPrint(Assembly assembly, std::optional<ReceiptBusinessIdentity> identity);
  QCoro::Task<std::optional<ReceiptBusinessIdentity>> loadIdentity();
  std::optional<QString> cashierName();
  bool isKPay() const;

  KPayReceiptDeps deps_;
};

}  // namespace oklavo
