#pragma once
// A customer list whose loads the test answers: a stand-in says what a load
// does, the test then says what was loaded or what failed.

#include <QString>
#include <utility>
#include <vector>

#include "core/customer/customers_cubit.h"

namespace oklavo::testing {

class AnsweredCustomers : public CustomersCubit {
 public:
  // One page holding all of `customers`.
  void loaded(std::vector<CustomerModel> customers) {
    CustomersState s{CustomersState::Kind::loaded};
    s.totalCount = int(customers.size());
    s.customers = std::move(customers);
    s.currentPage = 1;
    emit(std::move(s));
  }
  void failed(QString message) { emit(CustomersState::error(std::move(message))); }
};

}  // namespace oklavo::testing
