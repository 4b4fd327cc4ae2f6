#pragma once
// What every scale transport (serial port, TCP, USB adapter) offers the scale
// service: list devices, open one, stream its bytes, write poll commands,
// close, and tell when the device list may have changed.

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/scale/scale_profile.h"

namespace oklavo {

struct ScaleDeviceInfo {
  ScaleDeviceRef ref;
  QString name;
  std::optional<QString> description;
  bool operator==(const ScaleDeviceInfo&) const = default;
};

enum class ScaleTransportErrorCode { generic, notOpen, deviceNotFound, permissionDenied, connectionFailed, connectionLost, timeout };
QString toString(ScaleTransportErrorCode code);

class ScaleTransportException : public std::exception {
 public:
  ScaleTransportException(QString message, ScaleTransportErrorCode code)
      : message_(std::move(message)), code_(code), text_(message_.toStdString()) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const QString& message() const { return message_; }
  ScaleTransportErrorCode code() const { return code_; }

 private:
  QString message_;
  ScaleTransportErrorCode code_;
  std::string text_;
};

// The received chunks of one link. It ends (`done`) once, when the link ends
// for any reason; a transport may report a failure (`failed`) first.
class ScaleByteChannel : public QObject {
  Q_OBJECT

 public:
  bool isClosed() const { return closed_; }
  void add(const QByteArray& chunk) {
    if (!closed_) Q_EMIT chunkReceived(chunk);
  }
  void addError(const QString& message, ScaleTransportErrorCode code) {
    if (!closed_) Q_EMIT failed(message, int(code));
  }
  void close() {
    if (closed_) return;
    closed_ = true;
    Q_EMIT done();
  }

  Q_SIGNAL void chunkReceived(const QByteArray& chunk);
  Q_SIGNAL void failed(const QString& message, int code);
  Q_SIGNAL void done();

 private:
  bool closed_ = false;
};

class ScaleTransport : public QObject {
  Q_OBJECT

 public:
  ~ScaleTransport() override = default;

  // Completes once bytes can flow; closes an earlier link of this transport
  // first. Throws `ScaleTransportException`.
  virtual QCoro::Task<void> open(ScaleDeviceRef device, SerialPortSettings settings) = 0;
  // Throws `ScaleTransportException` (`notOpen` without a link).
  virtual QCoro::Task<void> write(QByteArray bytes) = 0;
  // The current link's chunks; throws `ScaleTransportException` (`notOpen`)
  // without a link.
  virtual std::shared_ptr<ScaleByteChannel> bytes() = 0;
  // Ends the current link; never throws.
  virtual QCoro::Task<void> close() = 0;
  virtual QCoro::Task<std::vector<ScaleDeviceInfo>> listDevices() = 0;

  // `deviceListMayHaveChanged` is emitted while at least one watcher holds on.
  void watchDevices() {
    if (watchers_++ == 0) setWatching(true);
  }
  void unwatchDevices() {
    if (watchers_ > 0 && --watchers_ == 0) setWatching(false);
  }
  Q_SIGNAL void deviceListMayHaveChanged();

 protected:
  explicit ScaleTransport(QObject* parent = nullptr) : QObject(parent) {}
  virtual void setWatching(bool) {}

 private:
  int watchers_ = 0;
};

}  // namespace oklavo
