// The activity list's page closed while one of its loads waits for the
// back-end: the list's state holder lives until the reply is in (its page
// owned it alone), and is let go then.

#include <gtest/gtest.h>

#include <QTimer>
#include <functional>
#include <memory>
#include <qcoro/qcorosignal.h>

#include "feature/history/cubit/transaction_cubit.h"
#include "feature/history/service/transaction_service.h"
#include "feature/history/view/transaction_view_model.h"
#include "tests/support/async.h"

namespace oklavo {
namespace list_lifetime_test {

using namespace std::chrono_literals;

// The activity list of the back-end, answering only when let through.
class HeldActivityList : public TransactionListService {
 public:
  HeldActivityList() : TransactionListService(nullptr) { gate_.setSingleShot(true); }
  QCoro::Task<TransactionResponse> listActivity(ActivityListQuery) override {
    ++asked;
    co_await qCoro(&gate_, &QTimer::timeout);
    co_return TransactionResponse{};
  }
  QCoro::Task<SalesPointResponse> listSalesPointNames() override { co_return SalesPointResponse{}; }
  QCoro::Task<EmployeeResponse> listEmployees() override { co_return EmployeeResponse{}; }
  void letThrough() { gate_.start(0); }
  int asked = 0;

 private:
  QTimer gate_;
};

TEST(TransactionListLifetime, ALoadInFlightKeepsTheListUntilItsReply) {
  const struct {
    const char* action;
    std::function<void(TransactionViewModel&)> start;
  } cases[] = {
      {"the first load", [](TransactionViewModel& vm) { vm.start(); }},
      {"a search sent", [](TransactionViewModel& vm) { vm.submitSearch(QStringLiteral("fiş"), true); }},
      {"a page of the page bar", [](TransactionViewModel& vm) { vm.loadPage(2); }},
      {"a refresh", [](TransactionViewModel& vm) { vm.refresh(false); }},
      {"a date range picked",
       [](TransactionViewModel& vm) {
         vm.pickDateRange(QDateTime(QDate(2026, 12, 1), QTime(0, 0)), QDateTime(QDate(2026, 12, 3), QTime(0, 0)));
       }},
      {"the date range cleared", [](TransactionViewModel& vm) { vm.clearDateRange(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    auto service = std::make_shared<HeldActivityList>();
    auto list = std::make_shared<TransactionCubit>(service);
    std::weak_ptr<TransactionCubit> held = list;
    auto page = std::make_unique<TransactionViewModel>(std::move(list), nullptr, nullptr);
    c.start(*page);
    ASSERT_TRUE(testing::waitUntil([&] { return service->asked == 1; }, 5s)) << "the load asks the back-end";
    // The page closes: its view model, the only owner of the list, goes.
    page.reset();
    ASSERT_FALSE(held.expired()) << "the list is let go while its load still waits";
    service->letThrough();
    EXPECT_TRUE(testing::waitUntil([&] { return held.expired(); }, 5s)) << "the list is kept after its reply";
  }
}

}  // namespace list_lifetime_test
}  // namespace oklavo
