#pragma once
// A weighing scale for the tests and for scripts/run: it sends frames in the
// common counter-scale format ("ST,GS,+  1.250kg" CR LF; "US" while moving,
// "OL" with dashes when overloaded) to every link it serves, either
// continuously or in answer to the poll byte ENQ (0x05). It serves links
// over TCP (`TcpScaleServer`) and over pseudo-terminals (`PtySerialBackend`,
// the serial backend the tests put in place of libserialport).

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "core/scale/serial_port_backend.h"

namespace oklavo::scale_sim {

enum class ScaleCondition { stable, moving, overload };

class SimulatedScale : public QObject {
  Q_OBJECT

 public:
  explicit SimulatedScale(QObject* parent = nullptr);

  void setWeight(double kilograms) { weight_ = kilograms; }
  void setCondition(ScaleCondition condition) { condition_ = condition; }
  // Continuous output every `ms` (0: only in answer to ENQ).
  void setInterval(int ms);
  QByteArray frame() const;

  // A link's writer; the scale sends its frames through every writer.
  using Writer = std::function<void(const QByteArray&)>;
  int addLink(Writer writer);
  void removeLink(int id);
  // Bytes the till sent on a link.
  void received(const QByteArray& bytes);
  QByteArray receivedBytes() const { return received_; }

  Q_SIGNAL void bytesReceived();

 private:
  void broadcast();

  double weight_ = 0.0;
  ScaleCondition condition_ = ScaleCondition::stable;
  QTimer ticker_;
  QHash<int, Writer> links_;
  int nextLink_ = 1;
  QByteArray received_;
};

// Serves the scale to TCP clients on loopback.
class TcpScaleServer : public QObject {
  Q_OBJECT

 public:
  explicit TcpScaleServer(SimulatedScale& scale, QObject* parent = nullptr);
  // 0 picks a free port; false when it cannot listen.
  bool listen(quint16 port = 0);
  quint16 port() const { return server_.serverPort(); }
  int clientCount() const { return int(clients_.size()); }
  // Drops every client (a pulled network cable seen from the till).
  void dropClients();
  // Accepts connections but never answers nor sends (a hung converter).
  void setSilent(bool silent) { silent_ = silent; }
  void close();

 private:
  SimulatedScale& scale_;
  QTcpServer server_;
  std::vector<std::pair<QTcpSocket*, int>> clients_;
  bool silent_ = false;
};

// Pseudo-terminal serial ports: each plugged port is a pty whose master the
// scale drives; the till opens the slave through this backend.
class PtySerialBackend final : public SerialPortBackend {
 public:
  explicit PtySerialBackend(SimulatedScale& scale);
  ~PtySerialBackend() override;

  // Plugs in a port with that adapter description; its name is the slave's
  // path (a new one on each plug, like an adapter that comes back under
  // another name). Empty on failure.
  QString plug(const SerialPortDescriptor& adapter);
  // Pulls the port out: the master closes, the port leaves the list.
  void unplug(const QString& name);
  // The slave was opened outside this backend (by the USB bridge's stand-in):
  // the scale hears what the till sends again.
  void opened(const QString& name);

  QStringList portNames() override;
  SerialPortDescriptor describe(const QString& portName) override;
  std::unique_ptr<SerialPortHandle> open(const QString& portName, const SerialPortSettings& settings) override;

 private:
  struct Port {
    int master = -1;
    SerialPortDescriptor adapter;
    std::unique_ptr<QSocketNotifier> notifier;
    int link = 0;
  };
  SimulatedScale& scale_;
  std::map<QString, std::unique_ptr<Port>> ports_;
};

}  // namespace oklavo::scale_sim
