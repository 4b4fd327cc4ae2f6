#pragma once
// One till per user profile. A second start of the program does not open a
// second window: it hands its command line to the running till over a local
// socket whose name is derived from the profile's data folder, and ends. The
// running till delivers the addresses among those arguments as incoming
// links (`DeepLinkSource`). The same socket is how a helper program (the
// simulated partner payment app) hands a return link over.
//
// Wire form: the client writes one JSON array of texts followed by "\n" (at
// most kMaxMessageBytes); the server answers "ok\n" and closes.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

namespace oklavo {

class LinkHandOverServer : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxMessageBytes = 64 * 1024;

  explicit LinkHandOverServer(QObject* parent = nullptr);
  ~LinkHandOverServer() override;

  // "oklavo-" and a digest of the profile's data folder.
  static QString serverName();
  // Sends `arguments` to the till that listens on `name` (the profile's when
  // empty); true when one took them. Blocks for at most `timeoutMs`: it runs
  // before the event loop of a second start.
  static bool sendToRunningInstance(const QStringList& arguments, int timeoutMs = 3000, QString name = {});

  // Listens on `name` (the profile's when empty), replacing a socket left by
  // a till that ended without closing it. False when it cannot listen.
  bool start(QString name = {});
  bool isListening() const { return server_.isListening(); }

  // The arguments of one hand-over.
  Q_SIGNAL void argumentsReceived(const QStringList& arguments);

 private:
  void onConnection();

  QLocalServer server_;
};

}  // namespace oklavo
