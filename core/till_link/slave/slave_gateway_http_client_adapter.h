#pragma once
// The shared HTTP client's transport on a till that may be linked to a
// master. For each call under the client's base URL it asks the session
// modes where the call goes:
//   - own mode: straight to the back-end (tagged "direct");
//   - linked, master on the LAN: to the master as an API_REQUEST through
//     `SlaveApiGateway`, the master's answer turned back into a reply; when
//     the link moves to the relay while the call waits, the call goes
//     straight to the back-end with the till's slave API session instead;
//   - linked, master on the relay: straight to the back-end with the slave
//     API session; without one the call fails with the connection error
//     "slave_relay_session_missing".
// A call outside the base URL (another scheme, host or port, or a path
// outside the base path) is passed on untouched.
//
// An answer that came over the link obeys the same limits as one that came
// from the back-end: the body bound of the request (or the transport's),
// the header bound and the request's own deadline. A call handed to the
// master runs to its end whatever the caller's cancel token does (the
// master may already be running it); a call sent straight keeps the token.
// Gateway failures are connection errors whose message is "api_gateway_"
// and the code's wire name, with the gateway's exception as inner error.

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/http/http_client.h"
#include "core/till_link/link_payload_records.h"

namespace oklavo {

class SessionModeController;
class SlaveApiGateway;

class SlaveGatewayHttpClientAdapter final : public http::Transport {
 public:
  static inline const QString kRelaySessionMissing = QStringLiteral("slave_relay_session_missing");
  static inline const QString kGatewayMessagePrefix = QStringLiteral("api_gateway_");

  // `gateway` may be null (a till without a master link): a linked call
  // then fails as "api_gateway_gateway_unavailable".
  SlaveGatewayHttpClientAdapter(std::unique_ptr<http::Transport> inner, std::shared_ptr<SlaveApiGateway> gateway,
                                std::function<QString()> baseUrl, std::shared_ptr<SessionModeController> modes,
                                http::TransportLimits limits = {});

  QCoro::Task<http::Response> send(const http::RequestOptions& request) override;

  // The part of `request` after the base URL's path ("/" when nothing
  // follows), with "?" and the query when there is one; none when the
  // request lies outside the base URL.
  static std::optional<QString> gatewayPath(const QUrl& request, const QString& baseUrl);

  http::Transport& inner() { return *inner_; }

 private:
  QCoro::Task<http::Response> sendOverRelay(http::RequestOptions request);
  QCoro::Task<http::Response> sendToMaster(http::RequestOptions request, QString path);
  http::Response answerOf(const http::RequestOptions& request, const ApiResponsePayload& answer) const;

  std::unique_ptr<http::Transport> inner_;
  std::shared_ptr<SlaveApiGateway> gateway_;
  std::function<QString()> baseUrl_;
  std::shared_ptr<SessionModeController> modes_;
  http::TransportLimits limits_;
};

}  // namespace oklavo
