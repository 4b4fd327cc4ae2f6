/*
 * Puts one configured address ahead of the masters found on the LAN. `wrap` decides at set-up
 * whether this locator is needed at all, and `discover` asks the configured address for its
 * identity and then appends what the wrapped locator finds. The order matters to `MasterResolver`,
 * which takes the first candidate it can confirm.
 */
#include "core/till_link/slave/same_machine_master_locator.h"

#include <QHostAddress>
#include <QStringDecoder>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/diagnostics/log_categories.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

// The master id a GET /identity answers, or none.
std::optional<QString> identityOf(const std::optional<LanProbeAnswer>& answer) {
  if (!answer || answer->status != 200) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(answer->body);
  if (decoder.hasError()) return std::nullopt;
  const nlohmann::json body = nlohmann::json::parse(text.toStdString(), nullptr, false);
  if (!body.is_object()) return std::nullopt;
  const auto id = body.find("master_id");
  // The type is checked before `get`, which throws on a value that is not a string. An empty id
  // names no master and counts as none.
  if (id == body.end() || !id->is_string() || id->get<std::string>().empty()) return std::nullopt;
  return QString::fromStdString(id->get<std::string>());
}

}  // namespace

std::optional<MasterAddress> parseSameMachineMasterAddress(const QString& text) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon <= 0) return std::nullopt;
  const QString host = text.left(colon);
  const QString portText = text.mid(colon + 1);
  if (portText.isEmpty() || portText.size() > 5 ||
      !std::all_of(portText.begin(), portText.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
    return std::nullopt;
  }
  const int port = portText.toInt();
  if (port <= 0 || port > 65535) return std::nullopt;
  const QHostAddress literal(host);
  // Only IPv4 passes: "::1:8080" splits into "::1" and 8080 and is refused here.
  if (literal.isNull() || literal.protocol() != QAbstractSocket::IPv4Protocol) return std::nullopt;
  // The address is written back in Qt's own form, as discovery writes its hosts, so that equal
  // addresses also compare equal as text.
  return MasterAddress{literal.toString(), port};
}

SameMachineMasterLocator::SameMachineMasterLocator(MasterAddress address, std::shared_ptr<MasterLocator> lan,
                                                   std::shared_ptr<LanProbeClient> probe)
    : address_(std::move(address)),
      lan_(std::move(lan)),
      probe_(probe ? std::move(probe) : std::make_shared<LanProbeClient>()) {}

std::shared_ptr<MasterLocator> SameMachineMasterLocator::wrap(std::shared_ptr<MasterLocator> lan,
                                                              const QString& optionText) {
  if (optionText.isEmpty()) return lan;
  const std::optional<MasterAddress> address = parseSameMachineMasterAddress(optionText);
  // An unreadable option is logged and otherwise ignored, leaving LAN discovery as it was.
  if (!address) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("SlaveLink: ayni makinedeki master adresi okunamadi"));
    return lan;
  }
  return std::make_shared<SameMachineMasterLocator>(*address, std::move(lan));
}

QCoro::Task<std::vector<DiscoveredMaster>> SameMachineMasterLocator::discover(std::optional<QString> masterId) {
  // Members are copied before the first await, so the locator may be released while the calls run.
  const std::shared_ptr<LanProbeClient> probe = probe_;
  const std::shared_ptr<MasterLocator> lan = lan_;
  const MasterAddress address = address_;
  std::vector<DiscoveredMaster> found;
  const std::optional<LanProbeAnswer> answer =
      co_await probe->get(address, QStringLiteral("/identity"), {}, HttpMasterIdentityProbe::kStageLimit);
  if (const std::optional<QString> id = identityOf(answer); id && (!masterId || *id == *masterId)) {
    found.push_back(DiscoveredMaster{*id, address.host, address.port});
  }
  // The LAN is searched even when the configured address has answered, so a call also takes the
  // wrapped locator's time. Without one, the list holds at most that single entry.
  if (lan) {
    std::vector<DiscoveredMaster> onLan = co_await lan->discover(masterId);
    for (DiscoveredMaster& master : onLan) {
      if (std::find(found.begin(), found.end(), master) == found.end()) found.push_back(std::move(master));
    }
  }
  co_return found;
}

}  // namespace oklavo
