#pragma once
// Named method channels to the native side of the application. Each channel
// name ("oklavo/app_restart") maps to at most one native handler in the
// process-wide registry; tests install fake handlers there.

#include <QCoroTask>
#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <map>
#include <string>

namespace oklavo {

struct MethodCall {
  QString method;
  QVariant arguments;
};

// No native handler answers the channel.
class MissingPluginException : public std::exception {
 public:
  MissingPluginException(QString method, QString channel);
  const char* what() const noexcept override { return text_.c_str(); }
  const QString& method() const { return method_; }
  const QString& channel() const { return channel_; }
  QString message() const;

 private:
  QString method_;
  QString channel_;
  std::string text_;
};

// The native side ran the method and reported an error.
class PlatformException : public std::exception {
 public:
  explicit PlatformException(QString code, QString message = {}, QVariant details = {});
  const char* what() const noexcept override { return text_.c_str(); }
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const QVariant& details() const { return details_; }
  // "PlatformException(code, message, details)".
  QString toString() const;

 private:
  QString code_;
  QString message_;
  QVariant details_;
  std::string text_;
};

class MethodChannelRegistry {
 public:
  // Runs one call; reports a native error by throwing PlatformException.
  using Handler = std::function<QCoro::Task<QVariant>(const MethodCall&)>;

  static MethodChannelRegistry& instance();

  void setHandler(const QString& channel, Handler handler);
  void removeHandler(const QString& channel);
  // The handler of `channel`, empty when none is installed.
  Handler handler(const QString& channel) const;

 private:
  std::map<QString, Handler> handlers_;
};

class MethodChannel {
 public:
  explicit MethodChannel(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }

  // The native handler's result. Throws MissingPluginException when no handler
  // is installed for the channel, and whatever the handler throws.
  QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& args = {}) const;

 private:
  QString name_;
};

}  // namespace oklavo
