#pragma once
// Carries one back-end call of a linked till to its master on the LAN: the
// call goes out as an API_REQUEST and comes back as the master's
// API_RESPONSE, which the master made against the back-end with its own
// session.
//
// `forward`:
//   - waits up to 6 s for the link to be connected (not at all when the
//     user disconnected it, the master removed this till or nothing is
//     paired);
//   - the link on the relay by then: `ApiGatewayRoutedViaRelayException`
//     (the caller sends the call straight to the back-end instead);
//   - no link: `gateway_unavailable`;
//   - a request record over 261,120 characters of JSON: `request_too_large`,
//     nothing sent;
//   - otherwise one link request with a fresh id: 30 s to find a live
//     session, 35 s in all, three attempts for GET, HEAD and OPTIONS and
//     one for anything else (a repeat on the master is answered from its
//     record, so a second attempt never runs the call twice);
//   - an error in the master's answer is thrown with its code, uncertain
//     for an `upstream_timeout` of a call that is not safe to repeat; a
//     link time-out is `upstream_timeout`, a lost link
//     `gateway_unavailable`, both uncertain for such a call once it may
//     have left this till.
// The whole call counts as an operation in flight on the link.

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "core/local_network/api_gateway_transport_exception.h"
#include "core/till_link/link_payload_records.h"
#include "core/utils/clock.h"

namespace oklavo {

class SlaveMasterLink;

// The link went to the relay while a LAN call waited for it.
class ApiGatewayRoutedViaRelayException : public std::exception {
 public:
  const char* what() const noexcept override { return "ApiGatewayRoutedViaRelayException"; }
};

class SlaveApiGateway {
 public:
  static constexpr std::chrono::milliseconds kLinkWait{6000};
  static constexpr std::chrono::milliseconds kSessionWait{30000};
  static constexpr std::chrono::milliseconds kOverallLimit{35000};
  // The request record's JSON may hold at most this many characters (the
  // link frame's bound less room for the envelope).
  static constexpr qsizetype kMaxRequestChars = 262144 - 1024;
  // A bound on the length of the record's JSON, had without writing it.
  static qsizetype longestRecordText(const ApiRequestPayload& request);

  // `timers` times the wait for the link (the process default when null).
  explicit SlaveApiGateway(std::shared_ptr<SlaveMasterLink> link, TimerSource* timers = nullptr);

  // `limit`, when given and shorter, replaces the 35 s over the whole link
  // request (the caller's own deadline).
  QCoro::Task<ApiResponsePayload> forward(ApiRequestPayload request,
                                          std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // GET, HEAD and OPTIONS, in any letter case.
  static bool isSafeMethod(const QString& method);

  const std::shared_ptr<SlaveMasterLink>& link() const { return link_; }

 private:
  QCoro::Task<ApiResponsePayload> run(ApiRequestPayload request, std::optional<std::chrono::milliseconds> limit);
  QCoro::Task<bool> waitForLink();

  std::shared_ptr<SlaveMasterLink> link_;
  TimerSource* timers_;
};

}  // namespace oklavo
