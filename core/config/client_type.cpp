/*
 * Turns the build's client type text into a `ClientType`. `buildClientType` parses whatever
 * `buildClientTypeText` answers, which is the testing override when one is set and the build
 * constant otherwise. Nothing is cached, so an override takes effect on the next read.
 */
#include "core/config/client_type.h"

#include <optional>

#include "core/config/build_info.h"

namespace oklavo {

namespace {
std::optional<QString>& overriddenBuildValue() {
  static std::optional<QString> value;
  return value;
}

QString composeMessage(const QString& rejected) {
  return QStringLiteral("InvalidClientTypeException: CLIENT_TYPE (-DOKLAVO_CLIENT_TYPE) must be one of ") +
         clientTypeNames().join(QStringLiteral(", ")) + QStringLiteral(", got \"") + rejected +
         QStringLiteral("\"");
}
}  // namespace

QString clientTypeName(ClientType type) {
  switch (type) {
    case ClientType::POS:
      return QStringLiteral("POS");
    case ClientType::ExternalDevice:
      return QStringLiteral("ExternalDevice");
  }
  // Reached only by a value outside the enum; the switch has no default.
  return {};
}

QStringList clientTypeNames() {
  return {clientTypeName(ClientType::POS), clientTypeName(ClientType::ExternalDevice)};
}

// The base class is initialised before `rejected_`, so the message is composed while `rejected`
// still holds its text; the move comes after.
InvalidClientTypeException::InvalidClientTypeException(QString rejected)
    : std::runtime_error(composeMessage(rejected).toStdString()), rejected_(std::move(rejected)) {}

QString InvalidClientTypeException::message() const { return composeMessage(rejected_); }

ClientType parseClientType(const QString& value) {
  // A new enum member must be added to this list and to `clientTypeNames`, or its name is rejected
  // or missing from the message.
  for (ClientType t : {ClientType::POS, ClientType::ExternalDevice}) {
    if (clientTypeName(t) == value) return t;
  }
  throw InvalidClientTypeException(value);
}

QString buildClientTypeText() {
  if (overriddenBuildValue()) return *overriddenBuildValue();
  return build_info::clientType();
}

void setBuildClientTypeTextForTesting(const QString& value) { overriddenBuildValue() = value; }

ClientType buildClientType() { return parseClientType(buildClientTypeText()); }

}  // namespace oklavo
