#include "app/platform/pavo_terminal_stand_in.h"

#include <QCoroProcess>
#include <QPointer>
#include <QProcess>
#include <QVariantMap>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "core/diagnostics/log_categories.h"
#include "core/payment_device/pavo/pavo_intent_client.h"
#include "core/utils/json_limits.h"
#include "core/utils/method_channel.h"
#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

using Json = nlohmann::ordered_json;

std::set<QProcess*>& running() {
  static std::set<QProcess*> calls;
  return calls;
}

Json toJson(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return Json(value.toBool());
    case QMetaType::QString: return Json(value.toString().toStdString());
    case QMetaType::QVariantMap: {
      Json object = Json::object();
      const QVariantMap map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) object[it.key().toStdString()] = toJson(it.value());
      return object;
    }
    default:
      if (!value.isValid() || value.isNull()) return Json(nullptr);
      return Json(value.toString().toStdString());
  }
}

QVariant toVariant(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_null()) return QVariant();
  return QString::fromStdString(value.dump());
}

QCoro::Task<QVariant> runCall(QString program, QProcessEnvironment environment, MethodCall call) {
  auto process = std::make_unique<QProcess>();
  QPointer<QProcess> guard(process.get());
  process->setProgram(program);
  process->setArguments({QStringLiteral("--call")});
  process->setProcessEnvironment(environment);
  running().insert(process.get());
  struct Forget {
    QProcess* p;
    ~Forget() { running().erase(p); }
  } forget{process.get()};

  Json request = Json::object();
  request["method"] = call.method.toStdString();
  request["arguments"] = toJson(call.arguments);
  process->start();
  if (!co_await qCoro(*process).waitForStarted(std::chrono::milliseconds(10'000))) {
    throw PlatformException(QStringLiteral("PAVO_NATIVE_UNAVAILABLE"), QStringLiteral("PAVO uygulaması başlatılamadı."));
  }
  process->write(QByteArray::fromStdString(request.dump()));
  process->closeWriteChannel();
  const bool finished = co_await qCoro(*process).waitForFinished(PavoTerminalStandIn::kCallLimit);
  if (!guard) throw PlatformException(QStringLiteral("PAVO_NATIVE_ERROR"), QStringLiteral("PAVO çağrısı sonlandırıldı."));
  if (!finished) {
    process->kill();
    process->waitForFinished(2000);
    throw PlatformException(QStringLiteral("PAVO_NATIVE_ERROR"), QStringLiteral("PAVO uygulaması yanıt vermedi."));
  }
  const QByteArray out = process->readAllStandardOutput();
  if (process->exitStatus() != QProcess::NormalExit) {
    throw PlatformException(QStringLiteral("PAVO_NATIVE_ERROR"),
                            QStringLiteral("PAVO uygulaması işlem sırasında kapandı."));
  }
  // The reply may be large (a 10 MB answer is the till's to refuse), so
  // the envelope is read without the reply size limit.
  JsonLimits limits;
  limits.maxBytes = std::size_t(64) * 1024 * 1024;
  const std::optional<Json> answer = parseJsonLimited<Json>(out.toStdString(), limits);
  if (!answer || !answer->is_object()) {
    throw PlatformException(QStringLiteral("PAVO_NATIVE_ERROR"), QStringLiteral("PAVO uygulaması yanıt vermeden kapandı."));
  }
  if (const auto error = answer->find("error"); error != answer->end() && error->is_object()) {
    throw PlatformException(QString::fromStdString(error->value("code", std::string())),
                            QString::fromStdString(error->value("message", std::string())));
  }
  const auto reply = answer->find("reply");
  co_return reply == answer->end() ? QVariant() : toVariant(*reply);
}

}  // namespace

bool PavoTerminalStandIn::installFromEnvironment() {
  const QString program = qEnvironmentVariable(kProgramVariable);
  if (program.isEmpty()) return false;
  install(program);
  ProjectLogger::info(lcPaymentDevice(), QStringLiteral("PAVO: terminal stand-in installed: ") + program);
  return true;
}

void PavoTerminalStandIn::install(const QString& program, const QProcessEnvironment& environment) {
  MethodChannelRegistry::instance().setHandler(
      PavoIntentClient::kChannel,
      [program, environment](const MethodCall& call) { return runCall(program, environment, call); });
}

void PavoTerminalStandIn::uninstall() {
  MethodChannelRegistry::instance().removeHandler(PavoIntentClient::kChannel);
  const std::set<QProcess*> calls = running();
  for (QProcess* p : calls) p->kill();
}

int PavoTerminalStandIn::runningCalls() { return int(running().size()); }

}  // namespace oklavo
