#include "core/model/reply_body.h"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

struct Registry {
  std::mutex lock;
  std::vector<RestCall> calls;
  QStringList undeclared;
};

Registry& registry() {
  // Never destroyed: declarations are made while statics are set up.
  static auto* const r = new Registry;
  return *r;
}

const Json* member(const Json& object, const char* pascal, const char* camel) {
  for (const char* key : {pascal, camel}) {
    const auto it = object.find(key);
    if (it != object.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// The status an envelope's meta names when it says the call failed: its
// status code when not 200, else 0 for an error code alone; none when the
// body is no envelope or the envelope says nothing of a failure.
std::optional<int> envelopeFailure(const std::optional<Json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  const Json* meta = member(*body, "Meta", "meta");
  if (!meta || !meta->is_object()) return std::nullopt;
  const Json* status = member(*meta, "StatusCode", "statusCode");
  if (status && status->is_number_integer()) {
    const auto code = status->get<long long>();
    if (code != 200) return static_cast<int>(std::clamp<long long>(code, -1, 100000));
  }
  const Json* code = member(*meta, "ErrorCode", "errorCode");
  if (code && code->is_string() && !code->get<std::string>().empty()) return 0;
  return std::nullopt;
}

}  // namespace

bool RestCall::matches(const QString& requestMethod, const QString& requestPath) const {
  if (requestMethod.compare(method, Qt::CaseInsensitive) != 0) return false;
  const QStringList want = path.split(QLatin1Char('/'));
  const QStringList got = requestPath.split(QLatin1Char('/'));
  if (want.size() != got.size()) return false;
  for (qsizetype i = 0; i < want.size(); ++i) {
    const bool varies = want[i].startsWith(QLatin1Char('{')) && want[i].endsWith(QLatin1Char('}'));
    if (varies ? got[i].isEmpty() : want[i] != got[i]) return false;
  }
  return true;
}

RestCalls::RestCalls(std::initializer_list<RestCall> calls) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  for (const RestCall& call : calls) r.calls.push_back(call);
}

std::vector<RestCall> RestCalls::all() {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  return r.calls;
}

std::optional<RestCall> RestCalls::of(const http::RequestOptions& request) {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  for (const RestCall& call : r.calls)
    if (call.matches(request.method, request.path)) return call;
  return std::nullopt;
}

QStringList RestCalls::undeclared() {
  Registry& r = registry();
  const std::lock_guard guard(r.lock);
  return r.undeclared;
}

namespace {

std::optional<http::HttpFailure> refusalOf(const http::Response& response, const std::optional<Json>& body) {
  const std::optional<RestCall> call = RestCalls::of(response.request);
  if (!call) {
    Registry& r = registry();
    const std::lock_guard guard(r.lock);
    const QString name = response.request.method.toUpper() + QLatin1Char(' ') + response.request.path;
    if (!r.undeclared.contains(name)) r.undeclared.append(name);
  }
  const auto named = [&call](int status) {
    return call && std::find(call->answers.begin(), call->answers.end(), status) != call->answers.end();
  };
  const int status = response.statusCode.value_or(0);
  bool refused = status >= 400 && !named(status);
  if (!refused && status < 400) {
    const std::optional<int> failed = envelopeFailure(body);
    refused = failed && !named(*failed);
  }
  if (!refused) return std::nullopt;
  // No message of its own: the reply's texts are what a user may be shown.
  return http::HttpFailure(http::FailureKind::BadResponse, response.request, response);
}

}  // namespace

std::optional<http::HttpFailure> refusalOf(const http::Response& response) {
  return refusalOf(response, response.json());
}

void judgeReply(const http::Response& response) {
  if (std::optional<http::HttpFailure> refusal = refusalOf(response)) throw std::move(*refusal);
}

Json replyBody(const http::Response& response) {
  std::optional<Json> body = response.json();
  if (std::optional<http::HttpFailure> refusal = refusalOf(response, body)) throw std::move(*refusal);
  if (!body) throw JsonReadError("reply has no JSON body");
  return std::move(*body);
}

}  // namespace oklavo
