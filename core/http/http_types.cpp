/*
 * Implements the request, reply and failure values that the HTTP client and its transport pass
 * along. A request's address is put together from its parts on each call to `url`, and a reply's
 * JSON is parsed on each call to `json`, so neither is cached. A cancel token links a caller to
 * running work through listeners, which it drops once it has fired.
 */
#include "core/http/http_types.h"

#include "core/utils/json_limits.h"

#include <QUrlQuery>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace oklavo::http {

// Overwrites in place, so an entry keeps its position and a name occurs once at most.
void Headers::set(const QString& name, const QString& value) {
  for (auto& [k, v] : items_) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  }
  items_.emplace_back(name, value);
}

void Headers::remove(const QString& name) {
  std::erase_if(items_, [&](const auto& kv) { return kv.first.compare(name, Qt::CaseInsensitive) == 0; });
}

std::optional<QString> Headers::get(const QString& name) const {
  for (const auto& [k, v] : items_) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return std::nullopt;
}

void CancelToken::cancel(const QString& reason) {
  if (cancelled_) return;
  cancelled_ = true;
  reason_ = reason;
  // Moved out first: a listener that adds or removes listeners then changes the emptied member,
  // not the map being walked.
  auto listeners = std::move(listeners_);
  listeners_.clear();
  for (auto& [id, listener] : listeners) listener();
}

int CancelToken::addListener(std::function<void()> listener) {
  if (cancelled_) {
    listener();
    // Ids count up from 0, so -1 matches no entry and `removeListener(-1)` does nothing.
    return -1;
  }
  const int id = nextId_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void CancelToken::removeListener(int id) { listeners_.erase(id); }

QUrl RequestOptions::url() const {
  QUrl url;
  const QUrl asGiven(path);
  if (asGiven.isValid() && !asGiven.scheme().isEmpty()) {
    url = asGiven;
  } else {
    QString base = baseUrl;
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    QString rel = path;
    if (!rel.isEmpty() && !rel.startsWith(QLatin1Char('/'))) rel.prepend(QLatin1Char('/'));
    url = QUrl(base + rel);
  }
  if (!query.empty()) {
    // Starts from the query already in the path, so `query` adds to it. Encoding each part first
    // keeps a "&" or "=" inside a value from splitting it.
    QUrlQuery q(url);
    for (const auto& [k, v] : query) {
      q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(k)),
                     QString::fromLatin1(QUrl::toPercentEncoding(v)));
    }
    url.setQuery(q);
  }
  return url;
}

QString RequestOptions::urlPath() const { return url().path(); }

std::optional<Json> Response::json() const {
  if (body.isEmpty()) return std::nullopt;
  JsonLimits limits;
  // A negative bound counts as 0, as the cast would otherwise turn it into a huge size.
  if (request.maxBodyBytes) limits.maxBytes = static_cast<std::size_t>(std::max<qint64>(0, *request.maxBodyBytes));
  return parseJsonLimited<Json>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), limits);
}

QString failureKindName(FailureKind kind) {
  switch (kind) {
    case FailureKind::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case FailureKind::SendTimeout: return QStringLiteral("sendTimeout");
    case FailureKind::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case FailureKind::BadCertificate: return QStringLiteral("badCertificate");
    case FailureKind::BadResponse: return QStringLiteral("badResponse");
    case FailureKind::Cancel: return QStringLiteral("cancel");
    case FailureKind::ConnectionError: return QStringLiteral("connectionError");
    case FailureKind::Unknown: return QStringLiteral("unknown");
  }
  return {};
}

HttpFailure::HttpFailure(FailureKind kind, RequestOptions request, std::optional<Response> response,
                         QString message, std::shared_ptr<const std::exception> inner)
    : kind_(kind), request_(std::move(request)), response_(std::move(response)),
      message_(std::move(message)), inner_(std::move(inner)) {
  // Built once and stored because `what` returns a pointer into it. Reads the members, since the
  // parameters have been moved from. Example: "HttpFailure(badResponse, GET /items, status 500)".
  what_ = ("HttpFailure(" + failureKindName(kind_) + ", " + request_.method + " " +
           request_.urlPath() +
           (statusCode() ? QStringLiteral(", status ") + QString::number(*statusCode()) : QString()) +
           (message_.isEmpty() ? QString() : QStringLiteral(": ") + message_) +
           (inner_ ? QStringLiteral("; inner: ") + QString::fromUtf8(inner_->what()) : QString()) +
           QStringLiteral(")"))
              .toStdString();
}

}  // namespace oklavo::http
