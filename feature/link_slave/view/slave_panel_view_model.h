#pragma once
// The link panel's bridge to QML: the removed notice, the pairing section
// (the QR with its countdown, a progress indicator, or nothing), the saved
// masters as tiles with their status and buttons, and the forget dialog.
//
// The panel starts a pairing after its first frame unless the link is
// connected, starts a new one whenever the QR ran out or was cancelled, and
// again when a pairing succeeded but the link then cannot reach the master.
// `connected` is raised whenever the link becomes connected (and at the first
// frame when it already is).

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"
#include "feature/link_slave/cubit/slave_link_cubit.h"
#include "feature/link_slave/cubit/slave_pairing_cubit.h"

namespace oklavo {

// "Az önce", "{n} dk önce", "{n} sa önce" or "{n} gün önce" for the time
// from `seen` to `now` in whole units (a time in the future is "Az önce").
QString slaveLastSeenLabel(const QDateTime& seen, const QDateTime& now);
// The label of a link status.
QString slaveLinkLabel(SlaveLinkStatus status);

class SlavePanelViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool removed READ removed NOTIFY changed)
  Q_PROPERTY(QString removedText READ removedText CONSTANT)
  // "qr", "progress" or "none".
  Q_PROPERTY(QString section READ section NOTIFY changed)
  Q_PROPERTY(QString qrText READ qrText NOTIFY changed)
  Q_PROPERTY(int qrSide READ qrSide NOTIFY changed)
  Q_PROPERTY(QString qrCaption READ qrCaption CONSTANT)
  Q_PROPERTY(QString remainingText READ remainingText NOTIFY changed)
  Q_PROPERTY(QString savedHeading READ savedHeading CONSTANT)
  // One map per saved master: masterId, title, parts (a list of {kind: "text",
  // "status" or "ring", text, color}), the subtitle as styled text before and
  // after the connecting ring (lineBefore, ring, lineAfter), active,
  // highlighted, iconColor, showForget, buttonText.
  Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
  Q_PROPERTY(bool forgetDialogOpen READ forgetDialogOpen NOTIFY changed)
  Q_PROPERTY(QString forgetTitle READ forgetTitle CONSTANT)
  Q_PROPERTY(QString forgetText READ forgetText NOTIFY changed)
  Q_PROPERTY(QString forgetCancelLabel READ forgetCancelLabel CONSTANT)
  Q_PROPERTY(QString forgetConfirmLabel READ forgetConfirmLabel CONSTANT)

 public:
  // Over new state holders from the service registry.
  explicit SlavePanelViewModel(QObject* parent = nullptr);
  SlavePanelViewModel(std::shared_ptr<SlaveLinkCubit> link, std::shared_ptr<SlavePairingCubit> pairing,
                      Clock* clock = nullptr, QObject* parent = nullptr);
  ~SlavePanelViewModel() override;

  bool removed() const;
  QString removedText() const;
  QString section() const;
  QString qrText() const;
  int qrSide() const;
  QString qrCaption() const;
  QString remainingText() const;
  QString savedHeading() const;
  QVariantList tiles() const;
  bool forgetDialogOpen() const { return forgetMaster_.has_value(); }
  QString forgetTitle() const;
  QString forgetText() const;
  QString forgetCancelLabel() const;
  QString forgetConfirmLabel() const;

  // After the panel's first frame.
  Q_INVOKABLE void start();
  // The text button of a tile ("Bağlan" or "Kopar").
  Q_INVOKABLE void tileAction(const QString& masterId);
  // The bin of a tile: opens the forget dialog.
  Q_INVOKABLE void askForget(const QString& masterId);
  // "Kaldır" of the dialog; "Vazgeç" or closing it otherwise.
  Q_INVOKABLE void confirmForget();
  Q_INVOKABLE void cancelForget();

  SlaveLinkCubit& linkCubit() const { return *link_; }
  SlavePairingCubit& pairingCubit() const { return *pairing_; }

  Q_SIGNAL void changed();
  Q_SIGNAL void connected();

 private:
  void wire();
  void onLinkState();
  void onPairingState();
  void restartIfSucceeded();
  void run(QCoro::Task<void> task);
  std::optional<SlavePairingRecord> recordOf(const QString& masterId) const;

  std::shared_ptr<SlaveLinkCubit> link_;
  std::shared_ptr<SlavePairingCubit> pairing_;
  Clock& clock_;
  SlaveLinkStatus lastStatus_;
  std::size_t lastPairingKind_ = 0;
  std::optional<QString> forgetMaster_;
  std::vector<QCoro::Task<void>> running_;
};

}  // namespace oklavo
