/*
 * Turns a recorded error context and the user's note into one report, sends it, and supplies the
 * support contact shown beside it. The cubit drives a submission: it enters the submitting state
 * and awaits the service, which adds version, device and sales point and passes the request to the
 * repository. A rejected report travels back as an exception that the cubit turns into a failure
 * state, whereas loading the contact absorbs its failures and falls back to the last known one.
 * The remembered sales point is a single value for the whole process, so it must be set before an
 * anonymous till can rely on it.
 */
#include "core/error_report/error_report_service.h"

#include <QSysInfo>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "core/config/build_info.h"
#include "core/service/rest_client.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

std::optional<QString> nonBlank(const std::optional<QString>& text) { return ErrorReportText::clean(text); }

// The fallback is used only when no provider is set. A provider that throws yields no value, not
// the fallback, so the report still goes out without that field.
std::optional<QString> quietly(const std::function<QString()>& provider, const std::function<QString()>& fallback) {
  try {
    return nonBlank(provider ? provider() : fallback());
  } catch (...) {
    return std::nullopt;
  }
}

// The static is created on first use, and the reference lets remember and remembered work on the
// same value.
std::optional<QString>& rememberedSalesPoint() {
  static std::optional<QString> id;
  return id;
}

// A text id is taken as it is, because dump would put quotes around it. A numeric id such as 42
// becomes the text 42.
QString idText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string&>());
  return QString::fromStdString(value.dump());
}

}  // namespace

// Only the ASCII digits count, so digits of other scripts are dropped along with spaces and signs:
// "+1 (20) 3" becomes "1203".
QString ErrorReportContact::digitsOf(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  }
  return out;
}

ErrorReportContact ErrorReportContact::defaults() {
  return {QStringLiteral("0850 333 65 52"), QStringLiteral("0530 333 65 52")};
}

ErrorReportContact ErrorReportContact::fromBody(const Json& body) {
  ErrorReportContact out = defaults();
  const auto result = body.is_object() ? body.find("result") : body.end();
  // The object test comes first, so the iterator is followed only when it points at a member of a
  // real object.
  if (!body.is_object() || result == body.end() || !result->is_object()) return out;
  const auto take = [&](const char* key, QString& into) {
    const auto it = result->find(key);
    if (it == result->end() || !it->is_string()) return;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (!text.isEmpty()) into = text;
  };
  take("contactPhone", out.contactPhone);
  take("whatsAppPhone", out.whatsAppPhone);
  return out;
}

QString ErrorReportSupport::whatsAppChatBase() { return QStringLiteral("https://wa.me/"); }
QString ErrorReportSupport::email() { return QStringLiteral("destek@oklavo.com.tr"); }

HttpErrorReportRepository::HttpErrorReportRepository(std::shared_ptr<RestClient> rest) : rest_(std::move(rest)) {}

QCoro::Task<std::optional<QString>> HttpErrorReportRepository::submit(ErrorReportRequest request) {
  // The copy lives in the coroutine frame and keeps the client alive across the await, even if
  // this repository is destroyed meanwhile.
  const auto rest = rest_;
  const RawReply reply = co_await rest->sendErrorReport(std::move(request));
  // A reply without a status counts as 0 and is therefore rejected, like 199 or 300; 204 passes.
  const int status = reply.statusCode().value_or(0);
  if (status < 200 || status > 299) {
    throw std::runtime_error(QStringLiteral("error report rejected: %1").arg(status).toStdString());
  }
  // From here on the report has been accepted. An unexpected body only means there is no reference
  // to show; throwing would present a delivered report as failed.
  if (!reply.data || !reply.data->is_object()) co_return std::nullopt;
  const auto result = reply.data->find("result");
  if (result == reply.data->end() || !result->is_object()) co_return std::nullopt;
  const auto id = result->find("reportId");
  if (id == result->end() || id->is_null()) co_return std::nullopt;
  co_return idText(*id);
}

QCoro::Task<ErrorReportContact> HttpErrorReportRepository::fetchContact() {
  const auto rest = rest_;
  const RawReply reply = co_await rest->getErrorReportContact();
  // Throwing makes loadContact keep its cached contact and ask again next time. An object without
  // usable numbers does not throw: it counts as loaded, with the defaults.
  if (!reply.data || !reply.data->is_object()) throw std::runtime_error("error report contact malformed");
  co_return ErrorReportContact::fromBody(*reply.data);
}

void ErrorReportSalesPoint::remember(const QString& salesPointId) {
  rememberedSalesPoint() = nonBlank(salesPointId);
}

std::optional<QString> ErrorReportSalesPoint::remembered() { return rememberedSalesPoint(); }

ErrorReportService::ErrorReportService(std::shared_ptr<ErrorReportRepository> repository, Providers providers)
    : repository_(std::move(repository)), providers_(std::move(providers)) {}

// An unset provider means signed in, but one that throws means anonymous, in which case canReport
// also requires a sales point.
bool ErrorReportService::isAnonymous() const {
  try {
    return providers_.anonymous && providers_.anonymous();
  } catch (...) {
    return true;
  }
}

// A provider that is set replaces the remembered value entirely: if it returns none, the
// remembered one is not consulted.
std::optional<QString> ErrorReportService::anonymousSalesPointId() const {
  return nonBlank(providers_.salesPointId ? providers_.salesPointId() : ErrorReportSalesPoint::remembered());
}

bool ErrorReportService::canReport() const { return !isAnonymous() || anonymousSalesPointId().has_value(); }

// Works from its arguments alone, without touching the service's state. The note is scrubbed
// before it is cut, because cutting first could leave part of a card number that scrubbing no
// longer recognises.
ErrorReportRequest ErrorReportService::buildRequest(const ErrorReportContext& context,
                                                    const std::optional<QString>& appVersion,
                                                    const std::optional<QString>& deviceInfo,
                                                    const std::optional<QString>& salesPointId,
                                                    const QString& note) {
  using T = ErrorReportText;
  ErrorReportRequest out;
  out.displayedMessage = T::truncate(context.displayedMessage, kMaxDisplayedMessage);
  out.errorCode = T::truncate(context.errorCode, kMaxErrorCode);
  out.serverMessage = context.serverMessage;
  out.correlationId = T::truncate(context.correlationId, kMaxCorrelationId);
  // What the cashier typed is scrubbed like every other text of the report:
  // a card number or a PIN written into the note never leaves the till.
  out.userNote = T::truncate(ProjectLogger::scrub(nonBlank(note)), kMaxUserNote);
  out.screen = T::truncate(context.screen, kMaxScreen);
  out.action = T::truncate(context.action, kMaxAction);
  // With no entries the field stays unset instead of holding an empty map.
  if (!context.clientState.empty()) {
    std::map<QString, QString> state;
    for (const auto& [key, value] : context.clientState) state[key] = value;
    out.clientState = std::move(state);
  }
  out.appVersion = T::truncate(appVersion, kMaxAppVersion);
  out.deviceInfo = T::truncate(deviceInfo, kMaxDeviceInfo);
  out.salesPointId = salesPointId;
  return out;
}

QCoro::Task<std::optional<QString>> ErrorReportService::submit(ErrorReportContext context, QString note) {
  const std::optional<QString> version =
      quietly(providers_.appVersion, [] { return build_info::version(); });
  const std::optional<QString> device = quietly(providers_.deviceInfo, [] {
    return QSysInfo::productType() + QLatin1Char(' ') + QSysInfo::productVersion();
  });
  // The sales point is sent only for an anonymous till. canReport is not consulted here, so asking
  // it beforehand is up to the caller.
  const std::optional<QString> salesPoint = isAnonymous() ? anonymousSalesPointId() : std::nullopt;
  const auto repository = repository_;
  co_return co_await repository->submit(buildRequest(context, version, device, salesPoint, note));
}

QCoro::Task<ErrorReportContact> ErrorReportService::loadContact() {
  if (loaded_) co_return contact_;
  if (pending_) {
    // The running load resets pending_ when it ends, so a waiter holds its own copy. Three calls
    // during one fetch thus cause a single request.
    const Completer<ErrorReportContact> running = *pending_;
    co_return co_await running.task();
  }
  // Members are written after the await, so the service must survive it. The lock yields null for
  // a service not owned by a shared_ptr; its owner must then outlive the call.
  const auto keep = weak_from_this().lock();
  const auto repository = repository_;
  Completer<ErrorReportContact> done;
  // Set before the first suspension, so that a call arriving during the fetch finds it and waits.
  pending_ = done;
  ErrorReportContact result = contact_;
  try {
    result = co_await repository->fetchContact();
    contact_ = result;
    loaded_ = true;
  } catch (...) {
    // The last known contact stays; the next call asks again.
  }
  // Cleared before completing, so that a waiter resumed by the completion that calls again does
  // not find the finished load still pending.
  pending_.reset();
  done.complete(result);
  co_return result;
}

}  // namespace oklavo

#include <QPointer>

#include "core/utils/project_logger.h"

namespace oklavo {

ErrorReportCubit::ErrorReportCubit(std::shared_ptr<ErrorReportService> service, ErrorReportContext context,
                                   QObject* parent)
    : BaseCubit(ErrorReportState{}, parent), service_(std::move(service)), context_(std::move(context)) {}

QCoro::Task<void> ErrorReportCubit::submit(QString note) {
  using Kind = ErrorReportState::Kind;
  if (state().kind == Kind::submitting || state().kind == Kind::success) co_return;
  // Becomes null if the cubit is destroyed while the report is being sent. The sending goes on
  // with the copied service and context; only the state change is skipped.
  QPointer<ErrorReportCubit> self(this);
  const auto service = service_;
  const ErrorReportContext context = context_;
  // Emitted before the first suspension, so a second tap during sending already meets the guard
  // above.
  emit(ErrorReportState{Kind::submitting, std::nullopt});
  try {
    const std::optional<QString> id = co_await service->submit(context, std::move(note));
    if (self) self->emit(ErrorReportState{Kind::success, id});
  } catch (const std::exception& error) {
    ProjectLogger::error(lcErrors(), QStringLiteral("Error report submit failed"), QString::fromUtf8(error.what()));
    if (self) self->emit(ErrorReportState{Kind::failure, std::nullopt});
  } catch (...) {
    ProjectLogger::error(lcErrors(), QStringLiteral("Error report submit failed"));
    if (self) self->emit(ErrorReportState{Kind::failure, std::nullopt});
  }
}

}  // namespace oklavo
