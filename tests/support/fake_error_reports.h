#pragma once
// An error-report repository in memory: what was submitted, in order; a
// refusal on demand; a fixed support contact.

#include <stdexcept>
#include <vector>

#include "core/error_report/error_report_service.h"

namespace oklavo::testing {

class FakeErrorReports final : public ErrorReportRepository {
 public:
  QCoro::Task<std::optional<QString>> submit(ErrorReportRequest request) override {
    sent.push_back(std::move(request));
    if (refuse) throw std::runtime_error("error report rejected: 500");
    co_return QStringLiteral("42");
  }
  QCoro::Task<ErrorReportContact> fetchContact() override {
    co_return ErrorReportContact{QStringLiteral("0212 111 22 33"), QStringLiteral("0532 111 22 33")};
  }
  std::vector<ErrorReportRequest> sent;
  bool refuse = false;
};

}  // namespace oklavo::testing
