#pragma once
// The computer's own serial ports as a scale transport. Lists the ports with
// their USB details in natural order (COM2 before COM10), opens one with the
// profile's line settings, and ends the link when the port disappears
// (watched every 2 s) or its input fails.

#include "core/scale/scale_transport.h"
#include "core/scale/serial_port_backend.h"
#include "core/utils/clock.h"

namespace oklavo {

class LibSerialTransport final : public ScaleTransport {
  Q_OBJECT

 public:
  static constexpr qint64 kPollIntervalMs = 2000;
  static constexpr int kMaxZeroWrites = 3;
  static constexpr int kWriteTimeoutMs = 1000;

  explicit LibSerialTransport(std::shared_ptr<SerialPortBackend> backend, TimerSource* timers = nullptr);
  ~LibSerialTransport() override;

  QCoro::Task<void> open(ScaleDeviceRef device, SerialPortSettings settings) override;
  QCoro::Task<void> write(QByteArray bytes) override;
  std::shared_ptr<ScaleByteChannel> bytes() override;
  QCoro::Task<void> close() override;
  QCoro::Task<std::vector<ScaleDeviceInfo>> listDevices() override;

  // Natural order: equal prefixes compare by their trailing numbers.
  static bool naturalLess(const QString& a, const QString& b);
  QStringList sortedPortNames();

 protected:
  void setWatching(bool on) override;

 private:
  void terminate(SerialPortHandle* handle);
  void checkPortStillThere();

  std::shared_ptr<SerialPortBackend> backend_;
  TimerSource* timers_;
  std::unique_ptr<SerialPortHandle> handle_;
  QString portName_;
  std::shared_ptr<ScaleByteChannel> channel_;
  TimerHandle watchdog_;
  TimerHandle devicePoll_;
  QString signature_;
};

}  // namespace oklavo
