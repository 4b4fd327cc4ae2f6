/*
 * Posts one collection outcome and turns the reply into either a plain return or a thrown
 * CollectionCommitRefused. The reply is judged by its HTTP status and by refusalOf. The error code
 * found in its meta object then fills the exception, or lets an already finalized collection pass
 * when the caller allows that.
 */
#include "core/service/collection_commit.h"

#include <nlohmann/json.hpp>

#include "core/http/http_client.h"
#include "core/http/http_types.h"
#include "core/interceptor/auth_interceptor.h"
#include "core/model/reply_body.h"

namespace oklavo {

namespace {

// The pointer refers into body, so it must not outlive it.
const Json* metaOf(const Json& body) {
  for (const char* key : {"meta", "Meta"}) {
    const auto it = body.find(key);
    if (it != body.end() && it->is_object()) return &*it;
  }
  return nullptr;
}

QString textAt(const Json& object, std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    const auto it = object.find(key);
    if (it != object.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
  }
  return {};
}

}  // namespace

// The base class is built before the members, so errorCode still holds its text for the message
// when it is moved afterwards.
CollectionCommitRefused::CollectionCommitRefused(int status, QString errorCode)
    : std::runtime_error(QStringLiteral("CommitInvoiceCollection refused (status %1): %2")
                             .arg(status)
                             .arg(errorCode)
                             .toStdString()),
      status_(status),
      errorCode_(std::move(errorCode)) {}

QCoro::Task<void> commitInvoiceCollectionOverRest(std::shared_ptr<http::HttpClient> client,
                                                  CommitInvoiceCollectionRequest request,
                                                  bool alreadyFinalizedIsBooked) {
  http::RequestOptions options;
  options.method = QStringLiteral("POST");
  options.path = QStringLiteral("/App/Party/CommitInvoiceCollection");
  options.body = request.toJson();
  options.extra[AuthInterceptor::kDisableAuthRetryKey] = true;
  const http::Response answer = co_await client->fetch(std::move(options));
  // An answer without a status code becomes 0, which the range test below refuses.
  const int status = answer.statusCode.value_or(0);
  // Stays empty when the reply has no JSON object, meta or code text; a refusal is then thrown
  // with an empty code.
  QString code;
  if (const auto body = answer.json(); body && body->is_object()) {
    if (const Json* meta = metaOf(*body)) {
      code = textAt(*meta, {"errorCode", "ErrorCode"});
    }
  }
  const bool refused = status < 200 || status >= 400 || refusalOf(answer).has_value();
  if (!refused) co_return;
  if (alreadyFinalizedIsBooked && code == kCollectionAlreadyFinalizedCode) co_return;
  throw CollectionCommitRefused(status, code);
}

}  // namespace oklavo
