/*
 * One scan starts a browse under a time limit, polls its service list until the window closes or
 * the results have settled, reads the list a last time and stops the browse. Each listed service
 * passes through `fromService`, which drops those that cannot be used, and `collect` then filters
 * by master id and removes repeats. The start runs as a detached coroutine that shares a small
 * state object with the scan, so either of them may finish first. A failed start or poll gives an
 * empty list.
 */
#include "core/till_link/slave/master_discovery.h"

#include <QStringDecoder>

#include "core/diagnostics/log_categories.h"
#include "core/hub/hub_timeout.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo {

namespace {

std::optional<QString> strictUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The decoder converts when its result becomes a QString, so `hasError` is meaningful only after
  // this line. Stateless mode makes a sequence cut off at the end an error too.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

std::optional<int> decimalPort(const QByteArray& bytes) {
  // Five digits at most keep `toInt` from overflowing. The range is left to `fromService`: "70000"
  // passes here and is refused there.
  if (bytes.isEmpty() || bytes.size() > 5) return std::nullopt;
  for (char c : bytes) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return bytes.toInt();
}

std::optional<QString> pickHost(const DnsSdService& service) {
  for (const QHostAddress& address : service.addresses) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()) return address.toString();
  }
  // A name such as "till.local" gives a null address here and is not looked up.
  const QHostAddress literal(service.hostName);
  if (!literal.isNull() && !literal.isLoopback()) return literal.toString();
  return std::nullopt;
}

}  // namespace

std::optional<DiscoveredMaster> DiscoveredMaster::fromService(const DnsSdService& service) {
  if (!service.txt) return std::nullopt;
  const auto id = service.txt->find(QByteArrayLiteral("master_id"));
  if (id == service.txt->end()) return std::nullopt;
  const std::optional<QString> masterId = strictUtf8(id->second);
  if (!masterId || masterId->isEmpty()) return std::nullopt;
  std::optional<int> port = service.port;
  // The TXT port only stands in for a missing one: a service port of 0 is refused below even when
  // the TXT record holds a good port.
  if (!port) {
    const auto txtPort = service.txt->find(QByteArrayLiteral("port"));
    if (txtPort != service.txt->end()) port = decimalPort(txtPort->second);
  }
  if (!port || *port <= 0 || *port > 65535) return std::nullopt;
  const std::optional<QString> host = pickHost(service);
  if (!host) return std::nullopt;
  return DiscoveredMaster{*masterId, *host, *port};
}

NsdMasterDiscovery::NsdMasterDiscovery(std::shared_ptr<DnsSdBrowser> browser, Settings settings, Clock* clock,
                                       TimerSource* timers)
    : browser_(std::move(browser)), settings_(settings), clock_(clock), timers_(timers) {}

std::vector<DiscoveredMaster> NsdMasterDiscovery::collect(const DnsSdBrowse& browse,
                                                          const std::optional<QString>& masterId) {
  std::vector<DiscoveredMaster> found;
  for (const DnsSdService& service : browse.services()) {
    std::optional<DiscoveredMaster> master = DiscoveredMaster::fromService(service);
    if (!master) continue;
    if (masterId && master->masterId != *masterId) continue;
    // Equality covers id, host and port, so one master at two addresses stays as two candidates.
    if (std::find(found.begin(), found.end(), *master) != found.end()) continue;
    found.push_back(std::move(*master));
  }
  return found;
}

QCoro::Task<void> NsdMasterDiscovery::stopBounded(std::shared_ptr<DnsSdBrowse> browse) {
  TimerSource& timers = timersOr(timers_);
  try {
    co_await hub::withTimeout(browse->stop(), settings_.startStopLimit, timers, QStringLiteral("stop"));
  } catch (const hub::HubTimeout&) {
    ProjectLogger::info(lcTillLink(), QStringLiteral("MasterDiscovery: tarama durdurma cevap vermedi"));
  } catch (...) {
  }
}

QCoro::Task<std::vector<DiscoveredMaster>> NsdMasterDiscovery::scan(std::optional<QString> masterId) {
  if (!browser_) co_return {};
  // Copies: the discovery may be released while a browse runs.
  TimerSource& timers = timersOr(timers_);
  Clock& clock = clockOr(clock_);
  const Settings settings = settings_;
  std::shared_ptr<DnsSdBrowser> browser = browser_;

  // The start runs on its own; on a time-out its late result is stopped.
  struct Start {
    Completer<bool> done;
    std::shared_ptr<DnsSdBrowse> browse;
    bool abandoned = false;
  };
  auto start = std::make_shared<Start>();
  // The lambda captures nothing: parameters are copied into the coroutine's frame, whereas
  // captures would die with the lambda when `scan` returns.
  auto run = [](std::shared_ptr<DnsSdBrowser> browser, std::shared_ptr<Start> start) -> QCoro::Task<void> {
    try {
      start->browse = co_await browser->start(QString::fromLatin1(kMasterServiceType));
    } catch (...) {
    }
    // The scan has already returned by now, so nobody else would stop this browse.
    if (start->abandoned && start->browse) {
      try {
        co_await start->browse->stop();
      } catch (...) {
      }
    }
    // Completed after a failed start as well, so the scan goes on at once with a null browse
    // instead of sitting out the limit.
    start->done.complete(true);
  };
  unawaited(run(browser, start));
  if (!start->done.isCompleted()) {
    Completer<bool> limit;
    TimerHandle timer = timers.singleShot(settings.startStopLimit, [limit]() mutable { limit.complete(false); });
    auto forward = [](Completer<bool> from, Completer<bool> to) -> QCoro::Task<void> {
      co_await from.task();
      to.complete(true);
    };
    unawaited(forward(start->done, limit));
    const bool started = co_await limit.task();
    // The start may finish between the timer firing and this line. Its browse is then used, since
    // `run` is past its check of `abandoned`.
    if (!started && !start->done.isCompleted()) {
      start->abandoned = true;
      ProjectLogger::info(lcTillLink(), QStringLiteral("MasterDiscovery: tarama başlatma cevap vermedi"));
      co_return {};
    }
  }
  std::shared_ptr<DnsSdBrowse> browse = start->browse;
  if (!browse) co_return {};

  std::vector<DiscoveredMaster> result;
  try {
    const qint64 deadline = clock.steadyMs() + settings.browseWindow.count();
    std::optional<qint64> firstSeen;
    while (clock.steadyMs() < deadline) {
      co_await sleepFor(timers, settings.pollInterval);
      if (!collect(*browse, masterId).empty()) {
        if (!firstSeen) firstSeen = clock.steadyMs();
        // With the defaults and punctual timers, a master first seen at 300 ms ends the loop at
        // 900 ms: the poll at 750 ms is only 450 ms later.
        if (clock.steadyMs() - *firstSeen > settings.settleTime.count()) break;
      }
    }
    result = collect(*browse, masterId);
  } catch (...) {
    result.clear();
  }
  // Placed after the try because `co_await` is not allowed in a handler; a failed poll must stop
  // its browse too.
  co_await stopBounded(browse);
  co_return result;
}

}  // namespace oklavo
