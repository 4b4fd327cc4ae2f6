/*
 * Decides whether a REST reply is its call's answer or a refusal. Static declarations fill one
 * shared list of calls, and each judgement looks the reply's request up there to learn which
 * failing statuses the call accepts. Status and envelope then yield either nothing or a failure
 * that carries the reply. A request that matches no declaration is judged by the general rules.
 */
#include "core/model/reply_body.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace oklavo {

namespace {

// Never destroyed: declarations are made while statics are set up.
std::vector<RestCall>& declaredRestCalls() {
  static auto* const calls = new std::vector<RestCall>;
  return *calls;
}

// The PascalCase key wins unless it is missing or null, and then the camelCase one is tried. The
// pointer leads into `object`, which must outlive it.
const Json* envelopeMember(const Json& object, const char* pascal, const char* camel) {
  for (const char* key : {pascal, camel}) {
    const auto it = object.find(key);
    if (it != object.end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

// Whether the body is an envelope whose meta says the call failed: a status
// code of 400 or more, or an error code.
bool envelopeSaysFailed(const std::optional<Json>& body) {
  if (!body || !body->is_object()) return false;
  const Json* meta = envelopeMember(*body, "Meta", "meta");
  if (!meta || !meta->is_object()) return false;
  const Json* status = envelopeMember(*meta, "StatusCode", "statusCode");
  // Compared as a double, so 400.0 counts too; a status held as text does not, and the error code
  // then decides.
  if (status && status->is_number() && status->get<double>() >= 400) return true;
  const Json* code = envelopeMember(*meta, "ErrorCode", "errorCode");
  return code && code->is_string() && !code->get<std::string>().empty();
}

}  // namespace

bool RestCall::matches(const QString& requestMethod, const QString& requestPath) const {
  if (requestMethod.compare(method, Qt::CaseInsensitive) != 0) return false;
  const QStringList want = path.split(QLatin1Char('/'));
  const QStringList got = requestPath.split(QLatin1Char('/'));
  if (want.size() != got.size()) return false;
  for (qsizetype i = 0; i < want.size(); ++i) {
    // With "/A/{id}", "/A/7" matches but "/A/" does not, because its last piece is empty.
    const bool varies = want[i].startsWith(QLatin1Char('{')) && want[i].endsWith(QLatin1Char('}'));
    if (varies ? got[i].isEmpty() : want[i] != got[i]) return false;
  }
  return true;
}

RestCalls::RestCalls(std::initializer_list<RestCall> calls) {
  // The list is created on first use, so declarations may run in any order between sources.
  for (const RestCall& call : calls) declaredRestCalls().push_back(call);
}

std::vector<RestCall> RestCalls::all() { return declaredRestCalls(); }

std::optional<RestCall> RestCalls::of(const http::RequestOptions& request) {
  // The first match wins, so where two patterns overlap the earlier declaration decides.
  for (const RestCall& call : declaredRestCalls())
    if (call.matches(request.method, request.path)) return call;
  return std::nullopt;
}

namespace {

std::optional<http::HttpFailure> refusalWithBody(const http::Response& response, const std::optional<Json>& body) {
  const std::optional<RestCall> call = RestCalls::of(response.request);
  const auto named = [&call](int status) {
    return call && std::find(call->answers.begin(), call->answers.end(), status) != call->answers.end();
  };
  const int status = response.statusCode.value_or(0);
  // With `answers` {404}, a 404 passes and a 409 is refused.
  bool refused = status >= 400 && !named(status);
  // A call that reads its refusals' envelopes reads them whatever status
  // came with them.
  const bool readsEnvelopes = call && !call->answers.empty();
  // A missing status counts as 0 and comes here too. A 200 whose meta says 422 is refused unless
  // the call names answers.
  if (!refused && status < 400 && !readsEnvelopes) refused = envelopeSaysFailed(body);
  if (!refused) return std::nullopt;
  // No message of its own: the reply's texts are what a user may be shown.
  return http::HttpFailure(http::FailureKind::BadResponse, response.request, response);
}

}  // namespace

std::optional<http::HttpFailure> refusalOf(const http::Response& response) {
  return refusalWithBody(response, response.json());
}

void judgeReply(const http::Response& response) {
  if (std::optional<http::HttpFailure> refusal = refusalOf(response)) throw std::move(*refusal);
}

Json replyBody(const http::Response& response) {
  std::optional<Json> body = response.json();
  // Judged before the missing body, so a refused status without JSON reports the HTTP failure, not
  // a read error.
  if (std::optional<http::HttpFailure> refusal = refusalWithBody(response, body)) throw std::move(*refusal);
  if (!body) throw JsonReadError("reply has no JSON body");
  return std::move(*body);
}

}  // namespace oklavo
