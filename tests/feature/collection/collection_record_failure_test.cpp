// A cash, bank-transfer or supplier-payment record whose call fails: the
// form stops submitting and stays open, the cashier sees the failure's text
// and the error line names the record that was not saved.

#include <gtest/gtest.h>

#include <stdexcept>

#include "feature/collection/service/collection_submission.h"
#include "tests/support/async.h"
#include "tests/support/error_line_capture.h"

namespace oklavo {
namespace {

using namespace collection;
using testing::awaitTask;

// Every record call fails with "bağlantı koptu".
struct FailingRecordService : CustomerDetailService {
  FailingRecordService() : CustomerDetailService(nullptr) {}
  int calls = 0;
  QCoro::Task<RecordCustomerPaymentResponse> recordCustomerPayment(RecordCustomerPaymentRequest) override {
    ++calls;
    throw std::runtime_error("bağlantı koptu");
    co_return RecordCustomerPaymentResponse{};
  }
  QCoro::Task<RecordCustomerPaymentResponse> cashRecordCustomerPayment(CashRecordCustomerPaymentRequest) override {
    ++calls;
    throw std::runtime_error("bağlantı koptu");
    co_return RecordCustomerPaymentResponse{};
  }
  QCoro::Task<AddPaymentResponse> recordSupplierPayment(AddPaymentRequest) override {
    ++calls;
    throw std::runtime_error("bağlantı koptu");
    co_return AddPaymentResponse{};
  }
};

TEST(CollectionRecordFailure, TheFormStaysOpenAndTheFailureIsShownAndLogged) {
  const struct {
    const char* name;
    PaymentMethod method;
    ReceiptTransactionType mode;
    const char* logLine;
  } rows[] = {
      {"cash", PaymentMethod::cash, ReceiptTransactionType::collection, "Nakit tahsilat kaydedilemedi: bağlantı koptu"},
      {"eft", PaymentMethod::eft, ReceiptTransactionType::collection, "EFT tahsilatı kaydedilemedi: bağlantı koptu"},
      {"supplier", PaymentMethod::cash, ReceiptTransactionType::payment, "RecordSupplierPayment failed: bağlantı koptu"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing::ErrorLineCapture errors;
    auto service = std::make_shared<FailingRecordService>();
    QStringList toasts;
    CollectionSubmissionDeps deps;
    deps.details = service;
    deps.confirm = [](QString, QString) -> QCoro::Task<bool> { co_return true; };
    deps.errorToast = [&toasts](QString text) { toasts << text; };
    deps.successToast = [&toasts](QString text) { toasts << QStringLiteral("success: ") + text; };
    deps.successDialog = [&toasts](QString text) { toasts << QStringLiteral("dialog: ") + text; };
    deps.warningDialog = [&toasts](QString text) { toasts << QStringLiteral("warning: ") + text; };
    CollectionSubmission submission(std::move(deps));

    CollectionFormSnapshot form;
    form.args.customerId = QStringLiteral("p-1");
    form.args.mode = row.mode;
    form.method = row.method;
    form.collectionType = CollectionType::advance;
    form.selectedDate = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    form.amountText = QStringLiteral("10");
    form.selectedAccountId = QStringLiteral("a-1");
    form.accounts = {FinancialAccountItem{QStringLiteral("a-1"), QStringLiteral("Banka"), QStringLiteral("TRY")}};
    std::vector<bool> submitting;
    const SubmissionEnd end =
        awaitTask(submission.submit(form, [&submitting](bool on) { submitting.push_back(on); }));

    EXPECT_EQ(service->calls, 1);
    EXPECT_FALSE(end.close);
    EXPECT_FALSE(end.result);
    EXPECT_EQ(submitting, (std::vector<bool>{true, false}));
    EXPECT_EQ(toasts, QStringList{QStringLiteral("bağlantı koptu")});
    EXPECT_TRUE(errors.captured().contains(QString::fromUtf8(row.logLine))) << errors.captured().join('\n').toStdString();
  }
}

}  // namespace
}  // namespace oklavo
