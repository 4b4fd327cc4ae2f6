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
  // The base is given nullptr because the three record calls below are overridden and none of them
  // reaches into it.
  FailingRecordService() : CustomerDetailService(nullptr) {}
  // One counter serves all three calls, so an expected count of 1 also shows that a failed record
  // was not tried again through another of them.
  int calls = 0;
  // The co_return after the throw is never reached, but it makes the function a coroutine. The
  // exception is then kept in the task and comes out where the task is awaited; without it the
  // throw would leave the call itself, before there was a task to await.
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

// The cashier confirms every question; what the cashier is shown goes to
// `shown`, dialogs and success toasts marked.
CollectionSubmissionDeps confirmedDeps(std::shared_ptr<CustomerDetailService> service, QStringList& shown) {
  // The lambdas keep a reference to `shown`, so the list has to outlive the submission that holds
  // these deps. The tests declare the list first, and locals are destroyed in reverse order.
  CollectionSubmissionDeps deps;
  deps.details = std::move(service);
  deps.confirm = [](QString, QString) -> QCoro::Task<bool> { co_return true; };
  // An error toast goes in without a mark. A plain text in an expectation therefore matches an
  // error toast and nothing else; the same text from a dialog would carry its prefix.
  deps.errorToast = [&shown](QString text) { shown << text; };
  deps.successToast = [&shown](QString text) { shown << QStringLiteral("success: ") + text; };
  deps.successDialog = [&shown](QString text) { shown << QStringLiteral("dialog: ") + text; };
  deps.warningDialog = [&shown](QString text) { shown << QStringLiteral("warning: ") + text; };
  return deps;
}

TEST(CollectionRecordFailure, TheFormStaysOpenAndTheFailureIsShownAndLogged) {
  // The mode, not the method, leads to the supplier call: the third row pays in cash just like the
  // first, yet its error line is that of RecordSupplierPayment.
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
    // A new capture, service and toast list for each row keep an earlier row's error line, call
    // count or toast from satisfying this row's checks.
    testing::ErrorLineCapture errors;
    auto service = std::make_shared<FailingRecordService>();
    QStringList toasts;
    CollectionSubmission submission(confirmedDeps(service, toasts));

    CollectionFormSnapshot form;
    form.args.customerId = QStringLiteral("p-1");
    form.args.mode = row.mode;
    form.method = row.method;
    // An advance is not held to the party's debt, so the amount of 10 gets as far as the record
    // call although this form carries no customer detail with a balance.
    form.collectionType = CollectionType::advance;
    form.selectedDate = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    form.amountText = QStringLiteral("10");
    // The picked id is that of the only account in the list, which gives the bank transfer row an
    // account to go to.
    form.selectedAccountId = QStringLiteral("a-1");
    form.accounts = {FinancialAccountItem{QStringLiteral("a-1"), QStringLiteral("Banka"), QStringLiteral("TRY")}};
    std::vector<bool> submitting;
    // The callback notes every change of the submitting state in order, so the sequence can be
    // checked after the task has ended.
    const SubmissionEnd end =
        awaitTask(submission.submit(form, [&submitting](bool on) { submitting.push_back(on); }));

    EXPECT_EQ(service->calls, 1);
    EXPECT_FALSE(end.close);
    EXPECT_FALSE(end.result);
    // Exactly one true followed by one false. If the exception skipped the reset, the list would
    // end at true and the form would stay locked.
    EXPECT_EQ(submitting, (std::vector<bool>{true, false}));
    // The whole list is compared, so a success toast, a dialog or a second error toast beside the
    // failure's text would fail the row.
    EXPECT_EQ(toasts, QStringList{QStringLiteral("bağlantı koptu")});
    // The match is on a complete captured line, prefix and cause together, not on a part of it.
    EXPECT_TRUE(errors.captured().contains(QString::fromUtf8(row.logLine))) << errors.captured().join('\n').toStdString();
  }
}

// Every record call is answered, without booking it, with `meta`.
struct RefusingRecordService : CustomerDetailService {
  RefusingRecordService() : CustomerDetailService(nullptr) {}
  int calls = 0;
  std::vector<double> amounts;
  // The message has a real line break in it on purpose: a cashier may be shown it as it is, while
  // the error line must carry it as a backslash and an n to stay on one line.
  ResponseMeta meta{std::nullopt, std::nullopt, 400,
                    ReadOnlyList<QString>(std::vector<QString>{QStringLiteral("Tahsilat tutarı açık bakiyeden\nbüyük olamaz.")}),
                    QStringLiteral("Error.ValidationError")};
  // The refusal is a normal return with no result and `meta` filled in. Nothing is thrown, so the
  // submission has to look into the response to notice that nothing was booked.
  QCoro::Task<RecordCustomerPaymentResponse> recordCustomerPayment(RecordCustomerPaymentRequest r) override {
    ++calls;
    amounts.push_back(r.amount);
    co_return RecordCustomerPaymentResponse{std::nullopt, meta};
  }
  QCoro::Task<RecordCustomerPaymentResponse> cashRecordCustomerPayment(CashRecordCustomerPaymentRequest r) override {
    ++calls;
    amounts.push_back(r.amount);
    co_return RecordCustomerPaymentResponse{std::nullopt, meta};
  }
  QCoro::Task<AddPaymentResponse> recordSupplierPayment(AddPaymentRequest r) override {
    ++calls;
    amounts.push_back(r.amount);
    co_return AddPaymentResponse{std::nullopt, meta};
  }
};

// A record the back-end refuses leaves the form open, tells the cashier and
// writes an error line with what the back-end said (on one line); an invoice
// collection above the party's debt is refused before anything is sent.
TEST(CollectionRecordFailure, ARefusedRecordIsLoggedAndTheDebtHoldsTheAmount) {
  // `calls` is 0 where the debt limit stops the amount: 150 against a balance of 100, or 0,01
  // against 0. 150 against 200 passes the limit and is refused by the service instead. The
  // supplier row is sent with a balance of 0, so the limit does not apply to payments. A null
  // `shown` is not checked.
  const struct {
    const char* name;
    PaymentMethod method;
    ReceiptTransactionType mode;
    CollectionType type;
    double balance;
    const char* amount;
    int calls;
    const char* shown;
    const char* logLine;
  } rows[] = {
      {"cash, refused", PaymentMethod::cash, ReceiptTransactionType::collection, CollectionType::collection, 200, "150", 1,
       "warning: Bir hata oluştu. Lütfen tekrar deneyin.",
       "Nakit tahsilat kaydedilemedi: the back-end refused it (status 400), error code Error.ValidationError: "
       "Tahsilat tutarı açık bakiyeden\\nbüyük olamaz."},
      {"eft, refused", PaymentMethod::eft, ReceiptTransactionType::collection, CollectionType::advance, 0, "150", 1,
       "Bir hata oluştu. Lütfen tekrar deneyin.",
       "EFT tahsilatı kaydedilemedi: the back-end refused it (status 400), error code Error.ValidationError: "
       "Tahsilat tutarı açık bakiyeden\\nbüyük olamaz."},
      {"supplier, refused", PaymentMethod::cash, ReceiptTransactionType::payment, CollectionType::collection, 0, "150", 1,
       "Tahsilat tutarı açık bakiyeden\nbüyük olamaz.",
       "RecordSupplierPayment failed: the back-end refused it (status 400), error code Error.ValidationError: "
       "Tahsilat tutarı açık bakiyeden\\nbüyük olamaz."},
      {"cash above the debt", PaymentMethod::cash, ReceiptTransactionType::collection, CollectionType::collection, 100,
       "150", 0, "Tahsilat tutarı toplam borcu (₺100,00) aşamaz.", nullptr},
      {"eft with nothing owed", PaymentMethod::eft, ReceiptTransactionType::collection, CollectionType::collection, 0,
       "0,01", 0, "Tahsilat tutarı toplam borcu (₺0,00) aşamaz.", nullptr},
      {"an advance is held to nothing", PaymentMethod::cash, ReceiptTransactionType::collection, CollectionType::advance, 0,
       "150", 1, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing::ErrorLineCapture errors;
    auto service = std::make_shared<RefusingRecordService>();
    QStringList shown;
    CollectionSubmission submission(confirmedDeps(service, shown));

    CollectionFormSnapshot form;
    form.args.customerId = QStringLiteral("p-1");
    form.args.mode = row.mode;
    // The detail has to exist before the balance can be set through it on the next line.
    form.args.customerDetail = CustomerDetail{};
    form.args.customerDetail->balance = BalanceInfo{row.balance, std::nullopt};
    form.method = row.method;
    form.collectionType = row.type;
    form.selectedDate = QDateTime(QDate(2026, 3, 5), QTime(10, 0));
    form.amountText = QString::fromUtf8(row.amount);
    form.selectedAccountId = QStringLiteral("a-1");
    form.accounts = {FinancialAccountItem{QStringLiteral("a-1"), QStringLiteral("Banka"), QStringLiteral("TRY")}};
    // The submitting changes are ignored here; the test above checks them.
    const SubmissionEnd end = awaitTask(submission.submit(form, [](bool) {}));

    EXPECT_EQ(service->calls, row.calls);
    EXPECT_FALSE(end.close);
    if (row.shown) {
      // This has to be an ASSERT, because back() on an empty list is undefined.
      ASSERT_FALSE(shown.isEmpty());
      // Only the last text counts, so something shown earlier in the same submission would not
      // fail the row.
      EXPECT_EQ(shown.back(), QString::fromUtf8(row.shown));
    }
    if (row.logLine) {
      EXPECT_TRUE(errors.captured().contains(QString::fromUtf8(row.logLine))) << errors.captured().join('\n').toStdString();
    } else {
      // With no call made, no error line may be written: the cashier's own mistake is not logged
      // as a failure. The advance row was sent and refused, so it may have logged, and its lines
      // are let through unchecked.
      EXPECT_TRUE(errors.captured().isEmpty() || row.calls > 0) << errors.captured().join('\n').toStdString();
    }
  }
}

}  // namespace
}  // namespace oklavo
