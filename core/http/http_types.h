#pragma once
// Value types of the shared HTTP client: the request as the interceptors see
// it, the reply, and the failure that the client raises.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace oklavo::http {

using Json = nlohmann::ordered_json;

// Header names compare without regard to letter case; the first spelling
// used is the one sent.
class Headers {
 public:
  void set(const QString& name, const QString& value);
  void remove(const QString& name);
  std::optional<QString> get(const QString& name) const;
  bool contains(const QString& name) const { return get(name).has_value(); }
  const std::vector<std::pair<QString, QString>>& items() const { return items_; }
  bool operator==(const Headers&) const = default;

 private:
  std::vector<std::pair<QString, QString>> items_;
};

// Lets a caller abandon a request. Cancelling fails the request with
// `FailureKind::Cancel`; a request whose token is already cancelled is not
// sent at all.
class CancelToken {
 public:
  void cancel(const QString& reason = {});
  bool isCancelled() const { return cancelled_; }
  const QString& reason() const { return reason_; }

  // Calls `listener` once on `cancel` (at once when already cancelled).
  // Returns an id for `removeListener`.
  int addListener(std::function<void()> listener);
  void removeListener(int id);

 private:
  bool cancelled_ = false;
  QString reason_;
  int nextId_ = 0;
  std::map<int, std::function<void()>> listeners_;
};

// Takes a reply's body as it arrives instead of the reply holding it: for
// downloads too large to keep in memory. The body limit still applies to
// the running count.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // False stops the exchange (a failure of kind Unknown).
  virtual bool write(const QByteArray& chunk) = 0;
  // After every write: the bytes taken so far and the length the reply
  // announced, when it did.
  virtual void progress(qint64 received, std::optional<qint64> announced) {
    (void)received;
    (void)announced;
  }
};

struct RequestOptions {
  QString method = QStringLiteral("GET");
  // A path relative to the base URL, or an absolute URL.
  QString path;
  // Query parameters in order; values are sent percent-encoded.
  std::vector<std::pair<QString, QString>> query;
  Headers headers;
  // JSON body; absent for none.
  std::optional<Json> body;
  // Raw body, used when `body` is absent and this is not empty.
  QByteArray rawBody;
  // Base URL the path is resolved against; filled by the client.
  QString baseUrl;
  // Time-outs; absent ones are filled from the client's settings. Zero or
  // less means no limit.
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  // The longest the whole exchange may take, whatever the phases do; absent
  // is filled from the client. Zero or less means no limit.
  std::optional<std::chrono::milliseconds> deadline;
  // Per-request options and markers that interceptors read and set
  // (for example "disableAuthRetry" or "authRetried").
  std::map<QString, QVariant> extra;
  // Optional; shared with the caller, who may cancel at any time.
  std::shared_ptr<CancelToken> cancelToken;
  // The most body bytes this reply may hold, checked against its announced
  // length and while it arrives; the JSON reader of `Response::json` takes
  // the same bound. Absent for the transport's own limit (4 MiB). A request
  // may name a smaller or a larger bound for its own reply, never above the
  // transport's `maxRequestedBodyBytes`.
  std::optional<qint64> maxBodyBytes;
  // Optional; the body goes here and the response's body stays empty.
  std::shared_ptr<BodySink> bodySink;

  // The full address: base URL joined with the path, plus the query.
  QUrl url() const;
  // The path part of the request, without base URL and query.
  QString urlPath() const;

  bool hasExtra(const QString& key) const { return extra.count(key) != 0; }
  QVariant extraValue(const QString& key) const {
    auto it = extra.find(key);
    return it == extra.end() ? QVariant() : it->second;
  }
};

struct Response {
  // Absent when the transport got no status at all.
  std::optional<int> statusCode;
  Headers headers;
  QByteArray body;
  RequestOptions request;

  // The body parsed as JSON within the request's body bound (4 MiB when it
  // names none); absent when it is empty, not JSON or beyond a limit.
  std::optional<Json> json() const;
};

enum class FailureKind {
  ConnectionTimeout,
  SendTimeout,
  ReceiveTimeout,
  BadCertificate,
  BadResponse,
  Cancel,
  ConnectionError,
  Unknown,
};

QString failureKindName(FailureKind kind);

// What the client raises for 401, 429, 500 and above, a reply without a
// status, and every transport problem.
class HttpFailure : public std::exception {
 public:
  // `inner` is the error that caused this failure, when there is one (for
  // example the failure of a request forwarded through another till).
  HttpFailure(FailureKind kind, RequestOptions request, std::optional<Response> response = {},
              QString message = {}, std::shared_ptr<const std::exception> inner = {});

  FailureKind kind() const { return kind_; }
  const RequestOptions& request() const { return request_; }
  const std::optional<Response>& response() const { return response_; }
  std::optional<int> statusCode() const {
    return response_ ? response_->statusCode : std::nullopt;
  }
  // Technical description for logs; never shown to a user.
  const QString& message() const { return message_; }
  const std::shared_ptr<const std::exception>& inner() const { return inner_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  FailureKind kind_;
  RequestOptions request_;
  std::optional<Response> response_;
  QString message_;
  std::shared_ptr<const std::exception> inner_;
  std::string what_;
};

}  // namespace oklavo::http
