/*
 * Lets code that needs a TablePlanService run with no back-end behind it. The overrides are thin
 * coroutines that funnel into one private template, which logs the call, takes the front answer
 * and parses it as the result type of that operation. One queue serves all operations, so a test
 * must push its answers in the order in which the calls will arrive, whichever operation each
 * belongs to.
 */
#pragma once
// A table plan service that answers from the test: each operation pops the
// next scripted answer (an envelope, or an error to throw) and records the
// request it was given.

#include <deque>
#include <functional>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/http/http_types.h"
#include "feature/tables/service/table_plan_service.h"

namespace oklavo::testing {

class FakeTablePlanService : public TablePlanService {
 public:
  // Builds the answer when the call arrives (so it may throw).
  using Answer = std::function<Json()>;

  // The base gets a null pointer, because the overrides below answer from the queue and have no
  // use for it.
  FakeTablePlanService() : TablePlanService(nullptr) {}

  // The lambda copies the errorCode pointer and not its text, so the text must outlive the queued
  // answer, as a string literal does. Without a code the envelope carries a JSON null under that
  // key.
  static Answer envelope(int status, Json result, const char* errorCode = nullptr) {
    return [=] {
      Json body = Json::object();
      body["meta"] = {{"statusCode", status}, {"errorCode", errorCode ? Json(errorCode) : Json(nullptr)}};
      body["result"] = result;
      return body;
    };
  }
  // Nothing is thrown while the test is being scripted; the HttpFailure leaves the lambda when
  // read() runs it, inside the coroutine of the operation.
  static Answer failure(int status, Json body) {
    return [=]() -> Json {
      http::Response response;
      response.statusCode = status;
      response.body = QByteArray::fromStdString(body.dump());
      throw http::HttpFailure(http::FailureKind::BadResponse, {}, response, QStringLiteral("bad status"));
    };
  }

  std::deque<Answer> answers;
  std::vector<std::pair<QString, Json>> calls;  // operation (with session id) and body
  // Grows in step with calls, so the same index in both describes one request.
  std::vector<std::optional<QString>> authorizations;

  QCoro::Task<ApiResult<TablePlanResult>> getTablePlan(Authorization authorization) override {
    co_return read<TablePlanResult>(QStringLiteral("getTablePlan"), Json(), authorization);
  }
  QCoro::Task<ApiResult<OpenTableSessionResult>> openTableSession(Authorization authorization,
                                                                  OpenTableSessionRequest request) override {
    co_return read<OpenTableSessionResult>(QStringLiteral("open"), request.toJson(), authorization);
  }
  QCoro::Task<ApiResult<TableSessionActionResult>> moveTableSession(Authorization authorization, QString sessionId,
                                                                    MoveTableSessionRequest request) override {
    co_return read<TableSessionActionResult>(QStringLiteral("move ") + sessionId, request.toJson(), authorization);
  }
  QCoro::Task<ApiResult<TableSessionActionResult>> mergeTableSessions(Authorization authorization,
                                                                      MergeTableSessionsRequest request) override {
    co_return read<TableSessionActionResult>(QStringLiteral("merge"), request.toJson(), authorization);
  }
  QCoro::Task<ApiResult<TableSessionActionResult>> closeTableSession(Authorization authorization, QString sessionId,
                                                                     CloseTableSessionRequest request) override {
    co_return read<TableSessionActionResult>(QStringLiteral("close ") + sessionId, request.toJson(), authorization);
  }
  QCoro::Task<ApiResult<TableSessionActionResult>> updateGuestCount(Authorization authorization, QString sessionId,
                                                                    UpdateGuestCountRequest request) override {
    co_return read<TableSessionActionResult>(QStringLiteral("guests ") + sessionId, request.toJson(), authorization);
  }

 private:
  template <typename T>
  ApiResult<T> read(QString name, Json body, Authorization authorization) {
    // Recorded before the queue is checked, so a call that found no answer still shows up in the
    // log.
    calls.emplace_back(std::move(name), std::move(body));
    authorizations.push_back(std::move(authorization));
    if (answers.empty()) throw std::runtime_error("no scripted answer");
    Answer answer = std::move(answers.front());
    // Popped before the answer runs, so one that throws is used up as well and the next call gets
    // the next entry.
    answers.pop_front();
    return ApiResult<T>::fromJson(answer(), [](const Json& json) { return T::fromJson(json); });
  }
};

}  // namespace oklavo::testing
