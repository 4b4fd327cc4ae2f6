/*
 * Carries out pairing jobs at the back end over REST and keeps them in the settings until they are
 * settled. `enroll` stores an open-pairing job and `kick` asks for another pass; both go through
 * `enqueue`, which runs operations one after another so that their loads and saves of the list do
 * not mix. A pass, `drain`, hands each job to `process`, saves those to be tried again and sets
 * the retry timer. New bindings and removed pairings are announced on two streams.
 */
#include "core/till_link/master_relay_registrar.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "core/diagnostics/log_categories.h"
#include "core/http/http_client.h"
#include "core/http/path_segment.h"
#include "core/service/cache_service.h"
#include "core/utils/json_limits.h"
#include "core/utils/log_text.h"
#include "core/utils/project_logger.h"
#include "core/utils/unawaited.h"

namespace oklavo::relay {

namespace {

void registrarLine(const QString& line) { ProjectLogger::diagnostic(lcTillLogin(), line); }

std::optional<Json> parseJobText(const QString& text) {
  // Must be a named variable: the view passed to the parser points into its bytes.
  const QByteArray bytes = text.toUtf8();
  return parseJsonLimited<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

// The first member of an object whose name equals `name` in any letter case.
const Json* memberNoCase(const Json& object, const QString& name) {
  if (!object.is_object()) return nullptr;
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (QString::fromStdString(it.key()).compare(name, Qt::CaseInsensitive) == 0) return &it.value();
  }
  return nullptr;
}

// A job is read whole or not at all: a missing member, a wrong type, an unknown kind or a `data`
// value that is not text gives none.
std::optional<RelayJob> readJob(const Json& item) {
  const auto kind = item.find("kind");
  const auto device = item.find("deviceId");
  const auto created = item.find("createdAtMs");
  const auto data = item.find("data");
  if (kind == item.end() || !kind->is_string() || device == item.end() || !device->is_string() ||
      created == item.end() || !created->is_number_integer() || data == item.end() || !data->is_object()) {
    return std::nullopt;
  }
  const auto parsedKind = relayJobKindFromName(QString::fromStdString(kind->get<std::string>()));
  if (!parsedKind) return std::nullopt;
  RelayJob job;
  job.kind = *parsedKind;
  job.deviceId = QString::fromStdString(device->get<std::string>());
  job.createdAtMs = created->get<qint64>();
  for (auto it = data->begin(); it != data->end(); ++it) {
    if (!it.value().is_string()) return std::nullopt;
    job.data[QString::fromStdString(it.key())] = QString::fromStdString(it.value().get<std::string>());
  }
  return job;
}

// Log lines show only the first 8 characters of a pairing id.
QString pairingPrefix(const QString& id) { return id.left(8); }

}  // namespace

// These names are also the stored form of a job. Changing one would make lists already saved
// unreadable for `parse`.
QString relayJobKindName(RelayJobKind kind) {
  return kind == RelayJobKind::openPairing ? QStringLiteral("openPairing") : QStringLiteral("removePairing");
}

std::optional<RelayJobKind> relayJobKindFromName(const QString& name) {
  if (name == QLatin1String("openPairing")) return RelayJobKind::openPairing;
  if (name == QLatin1String("removePairing")) return RelayJobKind::removePairing;
  return std::nullopt;
}

// ------------------------------------------------------------------ store

std::vector<RelayJob> PrefsRelayJobStore::parse(const QString& text) {
  // Empty text, invalid JSON and a value that is no array all mean no jobs.
  if (text.isEmpty()) return {};
  const auto parsed = parseJobText(text);
  if (!parsed || !parsed->is_array()) return {};
  std::vector<RelayJob> jobs;
  for (const Json& item : *parsed) {
    if (!item.is_object()) continue;
    auto job = readJob(item);
    // Entries that are no objects are skipped, but one unreadable object voids the whole list:
    // `[7, job]` gives one job, `[job, {"kind":"x"}]` gives none.
    if (!job) return {};
    jobs.push_back(std::move(*job));
  }
  return jobs;
}

// The counterpart of `parse`: `readJob` insists on an integer `createdAtMs` and text values in
// `data`, so both sides must change together.
QString PrefsRelayJobStore::write(const std::vector<RelayJob>& jobs) {
  Json list = Json::array();
  for (const RelayJob& job : jobs) {
    Json data = Json::object();
    for (const auto& [key, value] : job.data) data[key.toStdString()] = value.toStdString();
    Json item = Json::object();
    item["kind"] = relayJobKindName(job.kind).toStdString();
    item["deviceId"] = job.deviceId.toStdString();
    item["createdAtMs"] = job.createdAtMs;
    item["data"] = std::move(data);
    list.push_back(std::move(item));
  }
  return QString::fromStdString(list.dump());
}

QCoro::Task<std::vector<RelayJob>> PrefsRelayJobStore::load() {
  auto settings = settings_;
  co_await settings->init();
  co_return parse(settings->getString(kKey).value_or(QString()));
}

QCoro::Task<bool> PrefsRelayJobStore::save(std::vector<RelayJob> jobs) {
  auto settings = settings_;
  co_await settings->init();
  co_return co_await settings->cacheString(kKey, write(jobs));
}

// ------------------------------------------------------------------ REST

std::optional<Json> RelayRestResponse::result() const {
  // None when there is no body, or when the member is missing or no object. The name matches in
  // any letter case, so `Result` is found too.
  if (!body) return std::nullopt;
  const Json* found = memberNoCase(*body, QStringLiteral("result"));
  if (!found || !found->is_object()) return std::nullopt;
  return *found;
}

std::optional<QString> RelayRestResponse::errorCode() const {
  if (!body) return std::nullopt;
  const Json* meta = memberNoCase(*body, QStringLiteral("meta"));
  if (!meta || !meta->is_object()) return std::nullopt;
  const Json* code = memberNoCase(*meta, QStringLiteral("errorCode"));
  if (!code || !code->is_string()) return std::nullopt;
  return QString::fromStdString(code->get<std::string>());
}

// The base class is built before the member, so the text is formatted before `reason` is moved
// from.
RelayRestUnavailable::RelayRestUnavailable(QString reason)
    : std::runtime_error(QStringLiteral("RelayRestUnavailable(%1)").arg(reason).toStdString()), reason_(std::move(reason)) {}

HttpRelayRestClient::HttpRelayRestClient(std::shared_ptr<RelayBaseUrlSource> baseUrls,
                                         std::shared_ptr<RelayTokenSource> tokens,
                                         std::unique_ptr<http::Transport> transport)
    : baseUrls_(std::move(baseUrls)), tokens_(std::move(tokens)) {
  // The client has no base address of its own because `post` resolves it anew for each request.
  client_ = transport ? std::make_shared<http::HttpClient>(QString(), std::move(transport))
                      : std::make_shared<http::HttpClient>(QString());
  client_->setTimeouts(kConnectTimeout, kReceiveTimeout, kReceiveTimeout);
}

HttpRelayRestClient::~HttpRelayRestClient() = default;

QCoro::Task<RelayRestResponse> HttpRelayRestClient::post(QString path, Json body) {
  // Local copies keep the sources and the client alive until the request ends, even if this object
  // is destroyed during a wait.
  auto baseUrls = baseUrls_;
  auto tokens = tokens_;
  auto client = client_;
  const auto base = co_await baseUrls->resolve();
  // A missing address or token is reported as unavailable, not as an answer, so `process` keeps
  // the job until it expires.
  if (!base || base->isEmpty()) throw RelayRestUnavailable(QStringLiteral("noBaseUrl"));
  const RelayTokenResult token = co_await tokens->acquire();
  const auto* granted = std::get_if<RelayTokenGranted>(&token);
  if (!granted || granted->token.isEmpty()) throw RelayRestUnavailable(QStringLiteral("noToken"));
  QString url = *base;
  // The paths begin with a slash: a base ending in `api/` plus `/App` gives `api/App`, not
  // `api//App`. Only one slash is removed.
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);

  http::RequestOptions request;
  request.method = QStringLiteral("POST");
  request.baseUrl = url;
  request.path = url + path;
  request.body = std::move(body);
  request.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + granted->token);
  // Every status is an answer here: the registrar reads 401, 429 and 5xx itself.
  request.extra[QStringLiteral("disableAuthRetry")] = true;

  std::optional<http::Response> response;
  try {
    response = co_await client->fetch(std::move(request));
  } catch (const http::HttpFailure& failure) {
    // A failure that carries a status is still an answer of the server. Those of kind `Unknown`
    // are passed on and end the whole pass before it saves, which leaves the stored list as it
    // was; the rest mean unreachable.
    if (failure.response() && failure.response()->statusCode) {
      response = *failure.response();
    } else if (failure.kind() == http::FailureKind::Unknown) {
      throw;
    } else {
      throw RelayRestUnavailable(http::failureKindName(failure.kind()));
    }
  }
  RelayRestResponse out;
  out.status = response->statusCode.value_or(0);
  // A body that is no JSON object is left out, so `result` and `errorCode` then answer none and
  // only the status counts.
  if (auto parsed = response->json(); parsed && parsed->is_object()) out.body = std::move(*parsed);
  co_return out;
}

// ------------------------------------------------------------------ registrar

MasterRelayRegistrar::MasterRelayRegistrar(Options options)
    : options_(std::move(options)),
      clock_(clockOr(options_.clock)),
      timers_(timersOr(options_.timers)),
      store_(options_.settings) {
  // The queue starts with a finished predecessor, otherwise the first operation would wait
  // forever.
  chainTail_.complete(true);
}

MasterRelayRegistrar::~MasterRelayRegistrar() {
  changes_.close();
  pairingRemovals_.close();
}

QCoro::Task<void> MasterRelayRegistrar::enroll(QString slaveDeviceId, QString masterId, QString slaveName,
                                               QString verifier) {
  // Named, not a temporary of the co_await expression: g++ 12 destroys such a
  // closure twice, and its captured texts with it.
  std::function<QCoro::Task<void>()> operation = [this, slaveDeviceId, masterId, slaveName,
                                                  verifier]() -> QCoro::Task<void> {
    std::vector<RelayJob> jobs = co_await store_.load();
    // A newer pairing of the same till replaces its waiting open job, so an outdated verifier is
    // not sent. Removal jobs stay and keep their place before the new job.
    std::erase_if(jobs, [&](const RelayJob& job) {
      return job.kind == RelayJobKind::openPairing && job.deviceId == slaveDeviceId;
    });
    RelayJob job;
    job.kind = RelayJobKind::openPairing;
    job.deviceId = slaveDeviceId;
    job.createdAtMs = clock_.now().toMSecsSinceEpoch();
    job.data = {{QStringLiteral("name"), slaveName},
                {QStringLiteral("verifier"), verifier},
                {QStringLiteral("masterId"), masterId}};
    jobs.push_back(std::move(job));
    // Stored before it is sent, so the job survives a restart during the request.
    co_await store_.save(std::move(jobs));
    co_await drain();
  };
  // Returns when this operation has ended, also when it failed: `runQueued` logs the exception
  // instead of passing it on. The outcome therefore shows in the job list and the streams.
  co_await enqueue(std::move(operation));
}

QCoro::Task<void> MasterRelayRegistrar::kick() {
  std::function<QCoro::Task<void>()> operation = [this]() -> QCoro::Task<void> { co_await drain(); };
  co_await enqueue(std::move(operation));
}

QCoro::Task<void> MasterRelayRegistrar::stop() {
  // Only keeps further retries from being set. A pass already running goes on to its end.
  started_ = false;
  retryTimer_.cancel();
  co_return;
}

QCoro::Task<std::vector<RelayJob>> MasterRelayRegistrar::pendingJobs() { co_return co_await store_.load(); }

QCoro::Task<void> MasterRelayRegistrar::enqueue(std::function<QCoro::Task<void>()> operation) {
  // The tail is swapped without a wait in between, so no two operations get the same predecessor.
  // With A running, B waits for A and C waits for B, in the order of the calls.
  Completer<bool> previous = chainTail_;
  Completer<bool> mine;
  chainTail_ = mine;
  co_await runQueued(std::move(previous), std::move(mine), std::move(operation));
}

QCoro::Task<void> MasterRelayRegistrar::runQueued(Completer<bool> previous, Completer<bool> mine,
                                                  std::function<QCoro::Task<void>()> operation) {
  co_await previous.task();
  std::weak_ptr<int> alive = alive_;
  try {
    co_await operation();
  } catch (const std::exception&) {
    if (!alive.expired()) registrarLine(QStringLiteral("RelayRegistrar: islem hatasi ") + relayErrorTag(std::current_exception()));
  }
  // Completed after a failure too, since the next operation in the queue waits for it.
  mine.complete(true);
}

QCoro::Task<void> MasterRelayRegistrar::drain() {
  const std::vector<RelayJob> jobs = co_await store_.load();
  if (jobs.empty()) {
    retryTimer_.cancel();
    co_return;
  }
  std::vector<RelayJob> kept;
  bool bound = false;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    RelayJob job = jobs[i];
    const Outcome outcome = co_await process(std::move(job));
    // The stored original is kept, with its first `createdAtMs`, so retries do not extend the life
    // of an open job.
    if (outcome == Outcome::retry) kept.push_back(jobs[i]);
    if (outcome == Outcome::boundPairing) bound = true;
  }
  const bool keptAny = !kept.empty();
  // Saved only after every job has been processed. A pass cut short leaves the old list, and its
  // jobs are sent again rather than lost.
  co_await store_.save(std::move(kept));
  // Fired once per pass however many tills were bound, and only when the list is saved.
  if (bound) changes_.emit(true);
  retryTimer_.cancel();
  if (keptAny && started_) {
    std::weak_ptr<int> alive = alive_;
    // The timer holds a bare `this`; the weak token tells the callback whether the registrar still
    // exists.
    retryTimer_ = timers_.singleShot(kRetryPeriod, [this, alive] {
      if (!alive.expired()) unawaitedKick();
    });
  }
}

void MasterRelayRegistrar::unawaitedKick() {
  unawaited(kick());
}

bool MasterRelayRegistrar::expired(const RelayJob& job) const {
  // Removals do not expire and are retried until the server settles them. An open job expires only
  // when its age is above the limit, so one exactly at the limit is still tried.
  if (job.kind != RelayJobKind::openPairing) return false;
  return clock_.now().toMSecsSinceEpoch() - job.createdAtMs > kOpenPairingExpiryMs;
}

void MasterRelayRegistrar::publishRemoval(const RelayJob& job) {
  const QString id = job.value(QStringLiteral("pairingId"));
  // A job without a pairing id has nothing to announce.
  if (!id.isEmpty() && !pairingRemovals_.isClosed()) pairingRemovals_.emit(id);
}

// Each kind has its own client, made on first use and kept. A missing factory, or one that gives
// nothing, counts as unavailable, so the jobs are handled as if the server could not be reached.
RelayRestClient& MasterRelayRegistrar::clientFor(RelayJobKind kind) {
  auto& slot = kind == RelayJobKind::openPairing ? openClient_ : removeClient_;
  if (!slot) {
    const auto& factory = kind == RelayJobKind::openPairing ? options_.openPairingClient : options_.removePairingClient;
    if (factory) slot = factory();
    if (!slot) throw RelayRestUnavailable(QStringLiteral("noClient"));
  }
  return *slot;
}

// Sends one job and sorts the answer. An open job gets `boundPairing` for a 200 with an id,
// `retry` for a 503, `dropped` for a 503 once it has expired, and `dropped` for a 400. A removal
// gets `done` for a 200 or a 404.
QCoro::Task<MasterRelayRegistrar::Outcome> MasterRelayRegistrar::process(RelayJob job) {
  const QString kind = relayJobKindName(job.kind);
  RelayRestResponse response;
  try {
    if (job.kind == RelayJobKind::openPairing) {
      Json body = Json::object();
      body["slaveDeviceId"] = job.deviceId.toStdString();
      body["slaveName"] = job.value(QStringLiteral("name")).toStdString();
      body["verifier"] = job.value(QStringLiteral("verifier")).toStdString();
      body["masterId"] = job.value(QStringLiteral("masterId")).toStdString();
      response = co_await clientFor(job.kind).post(QStringLiteral("/App/SalesPoint/LinkedDevice/OpenPairing"), std::move(body));
    } else {
      Json body = Json::object();
      body["removalProof"] = job.value(QStringLiteral("removalProof")).toStdString();
      QString id;
      try {
        id = http::pathSegment(job.value(QStringLiteral("pairingId")));
      } catch (const std::invalid_argument&) {
        // "." or "..": no pairing of the back end has such an id.
        registrarLine(QStringLiteral("RelayDiag: registrar %1 reddedildi durum=0 kod=").arg(kind));
        co_return Outcome::dropped;
      }
      response = co_await clientFor(job.kind).post(QStringLiteral("/App/SalesPoint/LinkedDevice/RemovePairing/") + id,
                                                   std::move(body));
    }
  } catch (const RelayRestUnavailable& unavailable) {
    registrarLine(QStringLiteral("RelayDiag: registrar %1 ulasilamadi %2").arg(kind, unavailable.toString()));
    co_return expired(job) ? Outcome::dropped : Outcome::retry;
  }

  if (response.status >= 200 && response.status <= 299) {
    if (job.kind == RelayJobKind::removePairing) {
      publishRemoval(job);
      co_return Outcome::done;
    }
    QString pairingId;
    if (const auto result = response.result()) {
      for (auto it = result->begin(); it != result->end(); ++it) {
        // A matching name whose value is not text is passed over and the search goes on, unlike in
        // `memberNoCase`, which stops at the first match.
        if (QString::fromStdString(it.key()).compare(QLatin1String("pairingid"), Qt::CaseInsensitive) == 0 &&
            it.value().is_string()) {
          pairingId = QString::fromStdString(it.value().get<std::string>());
          break;
        }
      }
    }
    // Success without an id leaves nothing to bind, and the job is not sent again.
    if (pairingId.isEmpty()) {
      registrarLine(QStringLiteral("RelayDiag: registrar pairingId yok"));
      co_return Outcome::dropped;
    }
    // If binding throws, the pass ends before its save, so the job stays stored and a later pass
    // sends it again.
    co_await options_.pairings->bind(job.deviceId, pairingId);
    registrarLine(QStringLiteral("RelayDiag: registrar bagladi pairing=") + pairingPrefix(pairingId));
    co_return Outcome::boundPairing;
  }

  const auto code = response.errorCode();
  // A pairing the server does not know is already gone, which is what the job wanted, so it is
  // announced like a removal. The code is compared by its ending, which allows a prefix before it.
  if (job.kind == RelayJobKind::removePairing &&
      (response.status == 404 || (code && code->endsWith(QLatin1String("LinkedDevicePairingNotFound"))))) {
    publishRemoval(job);
    co_return Outcome::done;
  }
  const int status = response.status;
  // These may pass with time; for a 401, each `post` acquires its token anew. Other statuses, such
  // as 400 or 403, would not change by repeating and drop the job at once.
  if ((status == 401 || status == 408 || status == 429 || status >= 500) && !expired(job)) {
    registrarLine(QStringLiteral("RelayDiag: registrar gecici hata durum=") + QString::number(status));
    co_return Outcome::retry;
  }
  registrarLine(QStringLiteral("RelayDiag: registrar %1 reddedildi durum=%2 kod=%3")
                 .arg(kind, QString::number(status), networkLogText(code.value_or(QString()))));
  co_return Outcome::dropped;
}

}  // namespace oklavo::relay
