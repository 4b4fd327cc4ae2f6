#pragma once
// The state holder of one party's account card. Two ways of paging:
//  - the phone list grows 20 rows at a time: `getCustomerDetail` (page 1,
//    the gathered rows cleared; also every reload after a collection, a
//    payment, an edit or a deletion), then `loadMoreTransactions`;
//  - the tablet table shows one page of 10: `loadCustomerDetailPage`.
// A failed load ends in the error state with the message of the error table
// (or "Müşteri detayı yüklenirken bir hata oluştu. Lütfen tekrar deneyin."),
// recorded for error reports; a reply without result is "Müşteri detayı
// bulunamadı.". A failed or empty `loadMoreTransactions` only logs and asks
// for the same page again next time. A reply that arrives after a newer
// load started is dropped, so a slow page never replaces a later one.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/base_cubit.h"
#include "core/customer/customer_detail_service.h"
#include "feature/customer_detail/cubit/customer_detail_state.h"

namespace oklavo {

class CustomerDetailCubit : public BaseCubit<CustomerDetailState> {
 public:
  static constexpr int kPhonePageSize = 20;
  static constexpr int kTabletPageSize = 10;

  explicit CustomerDetailCubit(std::shared_ptr<CustomerDetailService> service);

  QCoro::Task<void> getCustomerDetail(QString customerId);
  QCoro::Task<void> loadCustomerDetailPage(QString customerId, int page);
  QCoro::Task<void> loadMoreTransactions();

  // Whether the phone list may load another page.
  bool hasMore() const { return hasMore_; }

 private:
  QString failureMessage(const std::exception& error) const;
  // Emits loading and asks for the page; the result, or none after it emitted
  // the error state or when a newer load started meanwhile.
  QCoro::Task<std::optional<CustomerDetailResult>> load(QString customerId, int page, int pageSize, QString failureLine,
                                                        QString emptyLine);

  std::shared_ptr<CustomerDetailService> service_;
  std::vector<CustomerTransaction> transactions_;
  int currentPage_ = 1;
  bool hasMore_ = true;
  bool isLoadingMore_ = false;
  std::optional<QString> customerId_;
  // Raised by every load that emits `loading`; a reply of an older one is dropped.
  quint64 generation_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// Registered as a factory; nothing obtains it.
class AddPaymentCubit : public BaseCubit<AddPaymentState> {
 public:
  explicit AddPaymentCubit(std::shared_ptr<CustomerDetailService> service)
      : BaseCubit(AddPaymentState{}), service_(std::move(service)) {}

 private:
  std::shared_ptr<CustomerDetailService> service_;
};

}  // namespace oklavo
