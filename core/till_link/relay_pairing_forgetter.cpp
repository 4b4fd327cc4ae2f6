/*
 * Ends a relay pairing from the slave's side: the stored pairing id and device key are read, sent
 * to the hub over a connection opened for that one call, and then deleted. `forget` either does
 * this at once or leaves a detached poll behind that waits for the credentials to appear; both
 * routes end in `forgetWith`. A failure of the hub call is held while the secrets are deleted and
 * rethrown afterwards. The coroutines that use members after a suspension hold a `shared_ptr` to
 * the object for that time.
 */
#include "core/till_link/relay_pairing_forgetter.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/till_link/link_secret_store.h"
#include "core/till_link/standby_session.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::relay {

namespace {

void forgetterLine(const QString& text) {
  ProjectLogger::info(lcTillLogin(), QStringLiteral("SlavePairingForgetter: ") + text);
}

}  // namespace

// The clock and timers are taken from `options_`, not from the moved-from parameter, so `options_`
// must stay declared before them in the class.
HubSlavePairingForgetter::HubSlavePairingForgetter(Options options)
    : options_(std::move(options)), clock_(clockOr(options_.clock)), timers_(timersOr(options_.timers)) {
  if (!options_.baseUrls) options_.baseUrls = std::make_shared<AppEnvironmentRelayBaseUrlSource>();
  factory_ = options_.connectionFactory ? options_.connectionFactory : RelayHubConnectionFactory(&SignalRRelayHubConnection::build);
}

QCoro::Task<std::optional<HubSlavePairingForgetter::Credentials>> HubSlavePairingForgetter::readCredentials(QString masterId) {
  auto secrets = options_.secrets;
  const auto pairingId = co_await secrets->readToken(SecureSlaveRelayCredentialSource::pairingIdKey(masterId));
  const auto deviceKey = co_await secrets->readToken(SecureSlaveRelayCredentialSource::deviceKeyKey(masterId));
  // Half a pair counts as none. The credential source saves the id before the key, so a read
  // between its two writes finds no credentials and the poll tries again.
  if (!pairingId || pairingId->isEmpty() || !deviceKey || deviceKey->isEmpty()) co_return std::nullopt;
  co_return Credentials{*pairingId, *deviceKey};
}

// A normal return without credentials says only that the watch has started; a failure during that
// watch reaches the log and no caller.
QCoro::Task<void> HubSlavePairingForgetter::forget(QString masterId) {
  auto self = shared_from_this();
  const auto credentials = co_await readCredentials(masterId);
  forgetterLine(QStringLiteral("unut basladi kimlik=") + (credentials ? QStringLiteral("true") : QStringLiteral("false")));
  if (credentials) {
    co_await forgetWith(masterId, *credentials);
    co_return;
  }
  unawaited(waitForClaimed(masterId));
}

QCoro::Task<void> HubSlavePairingForgetter::forgetWith(QString masterId, Credentials credentials) {
  auto self = shared_from_this();
  // A handler may not contain `co_await`, so the failure is kept here and the deletes run after
  // the try block. Fetching the device id is inside the try as well, so its failure does not stop
  // the deletes either.
  std::exception_ptr failure;
  try {
    const QString deviceId = co_await options_.slaveDeviceId();
    co_await callHub(credentials, deviceId);
    forgetterLine(QStringLiteral("hub unut cagrisi tamam"));
  } catch (...) {
    failure = std::current_exception();
    forgetterLine(QStringLiteral("hub unut cagrisi basarisiz ") + relayErrorTag(failure));
  }
  auto secrets = options_.secrets;
  co_await secrets->deleteToken(SecureSlaveRelayCredentialSource::pairingIdKey(masterId));
  co_await secrets->deleteToken(SecureSlaveRelayCredentialSource::deviceKeyKey(masterId));
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> HubSlavePairingForgetter::callHub(Credentials credentials, QString deviceId) {
  auto self = shared_from_this();
  const auto base = co_await options_.baseUrls->resolve();
  // Without a base address this counts as done, and `forgetWith` goes on to delete the secrets.
  if (!base || base->isEmpty()) co_return;
  auto connection = factory_(SlaveStandbySession::hubUrlFor(*base), []() -> QCoro::Task<QString> { co_return QString(); });
  std::exception_ptr failure;
  try {
    co_await hub::withTimeout(connection->start(), options_.timings.connectTimeout, timers_, QStringLiteral("standby connect"));
    Json request = Json::object();
    request["pairingId"] = credentials.pairingId.toStdString();
    request["deviceId"] = deviceId.toStdString();
    request["deviceKey"] = credentials.deviceKey.toStdString();
    Json arguments = Json::array();
    arguments.push_back(std::move(request));
    co_await hub::withTimeout(connection->invoke(QStringLiteral("ForgetPairing"), std::move(arguments)),
                              options_.timings.callTimeout, timers_, QStringLiteral("standby ForgetPairing"));
  } catch (...) {
    failure = std::current_exception();
  }
  // The connection is stopped after a failed start or call too. An error from stopping is dropped,
  // so that it neither hides the first failure nor turns a finished call into a failed one.
  try {
    co_await hub::withTimeout(connection->stop(), options_.timings.stopTimeout, timers_, QStringLiteral("standby stop"));
  } catch (...) {
  }
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> HubSlavePairingForgetter::waitForClaimed(QString masterId) {
  auto self = shared_from_this();
  // Measured on the steady clock, so setting the wall clock does not change the wait. With a 500
  // ms pause before each read, 10000 ms allow about 20 reads.
  const qint64 deadline = clock_.steadyMs() + kClaimWait.count();
  try {
    while (clock_.steadyMs() < deadline) {
      co_await sleepFor(timers_, kPollInterval);
      if (const auto credentials = co_await readCredentials(masterId)) {
        co_await forgetWith(masterId, *credentials);
        co_return;
      }
    }
  } catch (...) {
    // Nobody awaits this coroutine, so its errors end here. A failed `forgetWith` also leaves the
    // loop and is not tried again.
    forgetterLine(QStringLiteral("bekleyen eslesme unutulamadi ") + relayErrorTag(std::current_exception()));
  }
}

}  // namespace oklavo::relay
