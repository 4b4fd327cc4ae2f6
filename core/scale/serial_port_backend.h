#pragma once
// The computer's serial ports, behind a small interface: listing names,
// describing a port (its USB details) and opening one. The till uses
// libserialport; tests put a pseudo-terminal backend in its place.

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/scale/scale_profile.h"

namespace oklavo {

struct SerialPortDescriptor {
  std::optional<std::int64_t> vendorId;
  std::optional<std::int64_t> productId;
  std::optional<QString> serialNumber;
  std::optional<QString> description;
  std::optional<QString> manufacturer;
};

// One open port. Received bytes arrive on the event loop (no reader thread:
// the port's descriptor is watched for input).
class SerialPortHandle : public QObject {
  Q_OBJECT

 public:
  ~SerialPortHandle() override = default;
  // Bytes written, 0 when nothing could be written within `timeoutMs`.
  // Throws `ScaleTransportException` on a port error.
  virtual qint64 write(const QByteArray& bytes, int timeoutMs) = 0;
  virtual bool isOpen() const = 0;
  // Releases the port; idempotent. No input signal follows.
  virtual void close() = 0;

  Q_SIGNAL void chunkReceived(const QByteArray& chunk);
  Q_SIGNAL void inputFailed(const QString& message);
  Q_SIGNAL void inputEnded();
};

// A handle over a file descriptor of an open port: reads when the
// descriptor is readable; end of input or a read error ends the input.
class FdSerialPortHandle : public SerialPortHandle {
  Q_OBJECT

 public:
  // `release` closes the port; it is called once.
  FdSerialPortHandle(int fd, std::function<void()> release);
  ~FdSerialPortHandle() override;

  qint64 write(const QByteArray& bytes, int timeoutMs) override;
  bool isOpen() const override { return !closed_; }
  void close() override;

 private:
  void readAvailable();

  int fd_;
  std::function<void()> release_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool closed_ = false;
};

class SerialPortBackend {
 public:
  virtual ~SerialPortBackend() = default;
  virtual QStringList portNames() = 0;
  // May throw.
  virtual SerialPortDescriptor describe(const QString& portName) = 0;
  // Throws `ScaleTransportException`.
  virtual std::unique_ptr<SerialPortHandle> open(const QString& portName, const SerialPortSettings& settings) = 0;
};

// Over libserialport.
class LibSerialPortBackend final : public SerialPortBackend {
 public:
  QStringList portNames() override;
  SerialPortDescriptor describe(const QString& portName) override;
  std::unique_ptr<SerialPortHandle> open(const QString& portName, const SerialPortSettings& settings) override;
};

// The serial backend the till's transports use: libserialport unless a
// `SerialPortBackendOverride` is in place (how a test puts its own ports
// under the real composition root).
std::shared_ptr<SerialPortBackend> defaultSerialPortBackend();

class SerialPortBackendOverride {
 public:
  explicit SerialPortBackendOverride(std::shared_ptr<SerialPortBackend> backend);
  ~SerialPortBackendOverride();
  SerialPortBackendOverride(const SerialPortBackendOverride&) = delete;
  SerialPortBackendOverride& operator=(const SerialPortBackendOverride&) = delete;

 private:
  std::shared_ptr<SerialPortBackend> previous_;
};

}  // namespace oklavo
