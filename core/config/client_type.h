#pragma once
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace oklavo {

// The kind of client this build is. The build-time constant OKLAVO_CLIENT_TYPE
// carries one of the names.
enum class ClientType { POS, ExternalDevice };

QString clientTypeName(ClientType type);
// The names in declaration order.
QStringList clientTypeNames();

class InvalidClientTypeException : public std::runtime_error {
 public:
  explicit InvalidClientTypeException(QString rejected);
  const QString& rejected() const { return rejected_; }
  // "InvalidClientTypeException: CLIENT_TYPE (-DOKLAVO_CLIENT_TYPE) must be one of POS, ExternalDevice, got "x""
  QString message() const;

 private:
  QString rejected_;
};

// The ClientType whose name equals `value` exactly (case-sensitive);
// throws InvalidClientTypeException otherwise.
ClientType parseClientType(const QString& value);

// `parseClientType` of the build-time constant.
ClientType buildClientType();
// The build-time constant as it was given.
QString buildClientTypeText();
void setBuildClientTypeTextForTesting(const QString& value);

}  // namespace oklavo
