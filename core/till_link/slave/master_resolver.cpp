/*
 * Finds the address at which a given master really answers. `MasterResolver` puts the saved
 * address to the identity probe, then each candidate from the locator in turn, and returns the
 * first that confirms the id. An id listed by discovery is therefore only a hint until the address
 * itself repeats it. The probe goes through `LanProbeClient`, which turns transport errors into an
 * empty answer, so a dead address simply counts as unconfirmed.
 */
#include "core/till_link/slave/master_resolver.h"

#include <QStringDecoder>
#include <nlohmann/json.hpp>

#include "core/http/http_client.h"

namespace oklavo {

QString masterResolutionSourceName(MasterResolutionSource source) {
  return source == MasterResolutionSource::lastKnown ? QStringLiteral("lastKnown") : QStringLiteral("discovery");
}

LanProbeClient::LanProbeClient(TimerSource* timers) {
  http::TransportLimits limits;
  limits.maxBodyBytes = 64 * 1024;
  limits.plainHttpToPrivateNetwork = true;
  transport_ = std::make_unique<http::QtNetworkTransport>(limits, timers);
}

// Defined here because the header only declares `http::Transport`, and the unique_ptr needs the
// complete type to delete it.
LanProbeClient::~LanProbeClient() = default;

QCoro::Task<std::optional<LanProbeAnswer>> LanProbeClient::get(MasterAddress address, QString path,
                                                               std::vector<std::pair<QString, QString>> query,
                                                               std::chrono::milliseconds stageLimit) {
  if (address.host.isEmpty() || address.port <= 0 || address.port > 65535) co_return std::nullopt;
  QUrl base;
  base.setScheme(QString::fromLatin1("http"));
  // Going through QUrl's setters gives an IPv6 host the brackets it needs before its port.
  base.setHost(address.host);
  base.setPort(address.port);
  if (!base.isValid()) co_return std::nullopt;
  http::RequestOptions request;
  request.method = QString::fromLatin1("GET");
  request.baseUrl = base.toString();
  request.path = path;
  request.query = std::move(query);
  request.headers.set(QString::fromLatin1("Connection"), QString::fromLatin1("close"));
  request.connectTimeout = stageLimit;
  request.sendTimeout = stageLimit;
  request.receiveTimeout = stageLimit;
  // Bounds the request as a whole: the identity probe's 2 s per stage allows 6 s in all.
  request.deadline = stageLimit * 3;
  try {
    // The transport itself, not the client's status rule: every status is
    // an answer here.
    const http::Response response = co_await transport_->send(request);
    if (!response.statusCode) co_return std::nullopt;
    co_return LanProbeAnswer{*response.statusCode, response.body};
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<bool> HttpMasterIdentityProbe::confirms(MasterAddress address, QString masterId) {
  // The local copy keeps the client alive if this probe is released during the request.
  std::shared_ptr<LanProbeClient> client = client_;
  const std::optional<LanProbeAnswer> answer =
      co_await client->get(address, QString::fromLatin1("/identity"), {}, kStageLimit);
  if (!answer || answer->status != 200) co_return false;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(answer->body);
  if (decoder.hasError()) co_return false;
  // With exceptions off, malformed text gives a discarded value, which is not an object and so
  // fails the next check.
  const Json body = Json::parse(text.toStdString(), nullptr, false);
  if (!body.is_object()) co_return false;
  const auto id = body.find("master_id");
  co_return id != body.end() && id->is_string() && id->get<std::string>() == masterId.toStdString();
}

QCoro::Task<std::vector<DiscoveredMaster>> MdnsMasterLocator::discover(std::optional<QString> masterId) {
  if (!discovery_) co_return {};
  std::vector<DiscoveredMaster> found = co_await discovery_->scan(masterId);
  // Filtered again because the `MasterDiscovery` given may be another implementation than the one
  // that filters for itself.
  if (masterId) {
    std::erase_if(found, [&](const DiscoveredMaster& master) { return master.masterId != *masterId; });
  }
  co_return found;
}

QCoro::Task<std::optional<MasterResolution>> MasterResolver::resolve(MasterAddress address, QString masterId) {
  try {
    if (co_await probe_->confirms(address, masterId)) {
      co_return MasterResolution{address, MasterResolutionSource::lastKnown};
    }
    if (!locator_) co_return std::nullopt;
    // Named, not temporaries of the awaited calls: this compiler destroys
    // those twice.
    std::optional<QString> wanted = masterId;
    const std::vector<DiscoveredMaster> found = co_await locator_->discover(std::move(wanted));
    // Candidates are asked one after another, so list order decides between several live
    // addresses, and a silent one delays those behind it.
    for (const DiscoveredMaster& master : found) {
      if (master.masterId != masterId) continue;
      MasterAddress at = master.address();
      if (co_await probe_->confirms(at, masterId)) {
        co_return MasterResolution{at, MasterResolutionSource::discovery};
      }
    }
  } catch (...) {
  }
  co_return std::nullopt;
}

}  // namespace oklavo
