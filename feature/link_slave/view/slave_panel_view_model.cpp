/*
 * Turns the link holder and the pairing holder into texts, colours and tiles, and keeps a pairing
 * code on offer. Changes of either holder arrive in onLinkState and onPairingState, which act only
 * when the status or the kind of state differs from the last, then emit changed for the view. The
 * two holders change independently, so both handlers can lead to restartIfSucceeded, which weighs
 * the two states together. User commands run as coroutines held in running_, and their outcome is
 * read back from the link holder's state.
 */
#include "feature/link_slave/view/slave_panel_view_model.h"

#include <QLocale>
#include <QVariantMap>

#include "core/config/registered.h"
#include "l10n/till_link_slave_texts_tr.h"

namespace oklavo {
namespace {

namespace tx = texts::till_link_slave;

// The panel's colours.
const QString kPanelText = QStringLiteral("#FFFFFF");
// Qt reads eight digits as alpha first: B3 is 179 of 255, so this is white at about 70 % opacity.
const QString kPanelMuted = QStringLiteral("#B3FFFFFF");
const QString kPanelSuccess = QStringLiteral("#00E676");
const QString kPanelWarning = QStringLiteral("#FFD740");

QString joinSeparator() { return QStringLiteral("  •  "); }

// The subtitle's parts as one line, so that the line is cut with an
// ellipsis as a whole.
QString styledLine(const QVariantList& parts, bool leadingSeparator, bool trailingSeparator) {
  // Plain text: a master's name and number come from the link, and no label
  // of the till reads markup.
  QString line;
  // Parts A and B with a trailing separator give "A  •  B  •  ". An empty list gives an empty line
  // whatever the flags say, so no separator stands alone.
  for (int i = 0; i < parts.size(); ++i) {
    if (i > 0 || leadingSeparator) line += joinSeparator();
    line += parts[i].toMap().value(QStringLiteral("text")).toString();
  }
  if (trailingSeparator && !parts.isEmpty()) line += joinSeparator();
  return line;
}

}  // namespace

// Whole units, rounded down: 59 s is just now, 3599 s is 59 minutes, 86399 s is 23 hours and 90000
// s is 1 day. A time later than now gives a negative difference and also reads as just now.
QString slaveLastSeenLabel(const QDateTime& seen, const QDateTime& now) {
  const qint64 seconds = seen.secsTo(now);
  if (seconds < 60) return tx::lastSeenJustNow();
  if (seconds < 3600) return tx::lastSeenMinutes(seconds / 60);
  if (seconds < 86400) return tx::lastSeenHours(seconds / 3600);
  return tx::lastSeenDays(seconds / 86400);
}

QString slaveLinkLabel(SlaveLinkStatus status) {
  switch (status) {
    case SlaveLinkStatus::unpaired: return tx::linkUnpaired();
    case SlaveLinkStatus::connecting: return tx::linkConnecting();
    case SlaveLinkStatus::masterNotFound: return tx::linkMasterNotFound();
    case SlaveLinkStatus::connected: return tx::linkConnected();
    case SlaveLinkStatus::disconnectedByUser: return tx::linkDisconnectedByUser();
    case SlaveLinkStatus::removed: return tx::linkRemoved();
  }
  return tx::linkUnpaired();
}

SlavePanelViewModel::SlavePanelViewModel(QObject* parent)
    : SlavePanelViewModel(registered<SlaveLinkCubit>(), registered<SlavePairingCubit>(), nullptr, parent) {}

// lastStatus_ is read through the member link_, since the parameter has been moved from by then.
// Members are initialised in declaration order, so link_ must stay declared before lastStatus_.
// Both holders are closed by the destructor, also when they were passed in.
SlavePanelViewModel::SlavePanelViewModel(std::shared_ptr<SlaveLinkCubit> link,
                                         std::shared_ptr<SlavePairingCubit> pairing, Clock* clock, QObject* parent)
    : QObject(parent),
      link_(std::move(link)),
      pairing_(std::move(pairing)),
      clock_(clockOr(clock)),
      lastStatus_(link_->state().status) {
  wire();
}

SlavePanelViewModel::~SlavePanelViewModel() {
  // Closing the pairing holder disposes its flow: the pairing stops with the panel.
  pairing_->close();
  link_->close();
}

void SlavePanelViewModel::wire() {
  // The handlers are connected and the starting kind is noted before the holders are initialised,
  // so a state emitted during initialize is neither missed nor compared with an unset kind.
  QObject::connect(link_.get(), &CubitCore::stateChanged, this, [this] { onLinkState(); });
  QObject::connect(pairing_.get(), &CubitCore::stateChanged, this, [this] { onPairingState(); });
  lastPairingKind_ = pairing_->state().pairing.index();
  pairing_->initialize();
  link_->initialize();
}

// QCoro tasks start at once, so the command is already under way here. Only an unfinished one is
// kept, and finished ones are dropped at each call, so the list does not grow with use.
void SlavePanelViewModel::run(QCoro::Task<void> task) {
  std::erase_if(running_, [](const QCoro::Task<void>& t) { return t.isReady(); });
  if (!task.isReady()) running_.push_back(std::move(task));
}

void SlavePanelViewModel::start() {
  // onLinkState announces only a change of status, so a link that was connected before the panel
  // opened has to be announced here. No pairing is started in that case.
  if (link_->state().status == SlaveLinkStatus::connected) {
    Q_EMIT connected();
    return;
  }
  if (std::holds_alternative<SlavePairingIdle>(pairing_->state().pairing)) pairing_->startPairing();
}

void SlavePanelViewModel::onLinkState() {
  const SlaveLinkStatus status = link_->state().status;
  // The link holder also emits when only the saved masters change. The comparison keeps connected
  // from being announced again for those.
  if (status != lastStatus_) {
    lastStatus_ = status;
    if (status == SlaveLinkStatus::connected) {
      Q_EMIT connected();
    } else {
      restartIfSucceeded();
    }
  }
  Q_EMIT changed();
}

void SlavePanelViewModel::onPairingState() {
  const SlavePairingState& pairing = pairing_->state().pairing;
  const std::size_t kind = pairing.index();
  // The countdown emits the same kind every second and stops here. The new kind is stored before
  // startPairing is called, so a state emitted from inside that call is compared with the right
  // one.
  if (kind != lastPairingKind_) {
    lastPairingKind_ = kind;
    if (std::holds_alternative<SlavePairingSucceeded>(pairing)) {
      restartIfSucceeded();
    } else if (std::holds_alternative<SlavePairingExpired>(pairing) ||
               std::holds_alternative<SlavePairingIdle>(pairing)) {
      pairing_->startPairing();
    }
  }
  Q_EMIT changed();
}

// A succeeded pairing stays while the link is connecting or connected. With any other status, such
// as masterNotFound, a new pairing starts so the panel has a code to show. Either state may be the
// last to arrive, hence the call from both handlers.
void SlavePanelViewModel::restartIfSucceeded() {
  const SlaveLinkStatus status = link_->state().status;
  if (status == SlaveLinkStatus::connected || status == SlaveLinkStatus::connecting) return;
  if (std::holds_alternative<SlavePairingSucceeded>(pairing_->state().pairing)) pairing_->startPairing();
}

bool SlavePanelViewModel::removed() const { return link_->state().status == SlaveLinkStatus::removed; }
QString SlavePanelViewModel::removedText() const { return tx::linkRemoved(); }

QString SlavePanelViewModel::section() const {
  const SlavePairingState& pairing = pairing_->state().pairing;
  if (std::holds_alternative<SlavePairingWaiting>(pairing)) return QStringLiteral("qr");
  // A succeeded pairing shows progress until the link is connected too; only then is the section
  // empty.
  if (std::holds_alternative<SlavePairingSucceeded>(pairing) &&
      link_->state().status == SlaveLinkStatus::connected) {
    return QStringLiteral("none");
  }
  return QStringLiteral("progress");
}

QString SlavePanelViewModel::qrText() const {
  const auto* waiting = std::get_if<SlavePairingWaiting>(&pairing_->state().pairing);
  return waiting ? QString::fromStdString(waiting->qr.encode()) : QString();
}

int SlavePanelViewModel::qrSide() const { return link_->state().status == SlaveLinkStatus::connected ? 120 : 200; }
QString SlavePanelViewModel::qrCaption() const { return tx::qrCaption(); }
QString SlavePanelViewModel::remainingText() const { return tx::qrRemaining(pairing_->state().remainingSeconds); }
// Turkish rules turn i into İ, where the plain upper-casing would give I.
QString SlavePanelViewModel::savedHeading() const { return QLocale(QLocale::Turkish).toUpper(tx::savedHeading()); }

QVariantList SlavePanelViewModel::tiles() const {
  const SlaveLinkState& link = link_->state();
  // Read once, so the last-seen labels of one list are measured from the same moment.
  const QDateTime now = clock_.now();
  QVariantList list;
  for (const SlavePairingRecord& record : link.saved) {
    // With no active master the empty optional equals no id, so no tile is active.
    const bool active = link.activeMasterId == record.masterId;
    const SlaveLinkStatus status = link.status;
    QVariantList parts;
    auto text = [](const QString& value, const QString& color, const QString& kind = QStringLiteral("text")) {
      return QVariantMap{{QStringLiteral("kind"), kind}, {QStringLiteral("text"), value},
                         {QStringLiteral("color"), color}};
    };
    // The order of appending is the order on screen: number, link status, last seen. Each may be
    // absent.
    if (record.masterNumber) parts.append(text(*record.masterNumber, kPanelMuted));
    if (active) {
      switch (status) {
        case SlaveLinkStatus::connecting:
          parts.append(text(tx::statusConnecting(), kPanelText, QStringLiteral("ring")));
          break;
        case SlaveLinkStatus::connected:
          parts.append(text(tx::statusConnected(), kPanelSuccess, QStringLiteral("status")));
          break;
        case SlaveLinkStatus::masterNotFound:
          parts.append(text(tx::statusUnreachable(), kPanelWarning, QStringLiteral("status")));
          break;
        case SlaveLinkStatus::disconnectedByUser:
          parts.append(text(tx::statusDisconnected(), kPanelMuted, QStringLiteral("status")));
          break;
        case SlaveLinkStatus::unpaired:
        case SlaveLinkStatus::removed:
          break;
      }
    }
    // Left out for the connected master, whose status already says it is there. An unreachable
    // active master shows both its status and when it was last seen.
    if (record.lastSeenAt && !(active && status == SlaveLinkStatus::connected)) {
      parts.append(text(slaveLastSeenLabel(*record.lastSeenAt, now), kPanelMuted));
    }
    // The status belongs to the one link, so it says something only about the active tile.
    // Inactive tiles offer connect whatever it is. The active one offers connect when unreachable
    // or disconnected by the user, and disconnect otherwise, also while connecting. tileAction
    // makes the same choice and must change together with this.
    const bool reconnectable =
        status == SlaveLinkStatus::masterNotFound || status == SlaveLinkStatus::disconnectedByUser;
    const bool showForget = !active || reconnectable;
    const bool highlighted = active && status == SlaveLinkStatus::connected;
    QVariantMap tile;
    tile[QStringLiteral("masterId")] = record.masterId;
    tile[QStringLiteral("title")] = record.masterName.value_or(tx::unnamedMaster());
    tile[QStringLiteral("parts")] = parts;
    tile[QStringLiteral("separator")] = joinSeparator();
    // The line around the connecting ring, when there is one.
    QVariantList before, after;
    bool ring = false;
    // The ring part goes into neither line. While connecting, a tile with a number and a last-seen
    // time gets the number and a separator before the ring, and a separator and the time after it.
    // Without a ring everything lands in the first line with no outer separator.
    for (const QVariant& part : parts) {
      if (part.toMap().value(QStringLiteral("kind")).toString() == QLatin1String("ring")) {
        ring = true;
        continue;
      }
      (ring ? after : before).append(part);
    }
    tile[QStringLiteral("ring")] = ring;
    tile[QStringLiteral("lineBefore")] = styledLine(before, false, ring);
    tile[QStringLiteral("lineAfter")] = styledLine(after, ring, false);
    tile[QStringLiteral("active")] = active;
    tile[QStringLiteral("highlighted")] = highlighted;
    tile[QStringLiteral("iconColor")] = highlighted ? kPanelSuccess : kPanelMuted;
    tile[QStringLiteral("showForget")] = showForget;
    tile[QStringLiteral("buttonText")] = showForget ? tx::connectButton() : tx::disconnectButton();
    list.append(tile);
  }
  return list;
}

std::optional<SlavePairingRecord> SlavePanelViewModel::recordOf(const QString& masterId) const {
  for (const SlavePairingRecord& record : link_->state().saved) {
    if (record.masterId == masterId) return record;
  }
  return std::nullopt;
}

void SlavePanelViewModel::tileAction(const QString& masterId) {
  const SlaveLinkState& link = link_->state();
  // The saved list may have changed since the tile was drawn, so an id no longer in it is ignored.
  if (!recordOf(masterId)) return;
  // Another master needs a switch; connect and disconnect act on the active one.
  if (link.activeMasterId != masterId) {
    run(link_->switchTo(masterId));
  } else if (link.status == SlaveLinkStatus::masterNotFound || link.status == SlaveLinkStatus::disconnectedByUser) {
    run(link_->connect());
  } else {
    run(link_->disconnect());
  }
}

// Only opens the question; nothing is forgotten until confirmForget. Asking about another master
// replaces the id in question.
void SlavePanelViewModel::askForget(const QString& masterId) {
  if (!recordOf(masterId)) return;
  forgetMaster_ = masterId;
  Q_EMIT changed();
}

QString SlavePanelViewModel::forgetTitle() const { return tx::forgetTitle(); }
QString SlavePanelViewModel::forgetText() const {
  if (!forgetMaster_) return QString();
  const std::optional<SlavePairingRecord> record = recordOf(*forgetMaster_);
  // The record is looked up anew, so if it has left the list while the question is open, the text
  // falls back to the unnamed label.
  return tx::forgetText(record && record->masterName ? *record->masterName : tx::unnamedMaster());
}
QString SlavePanelViewModel::forgetCancelLabel() const { return tx::forgetCancel(); }
QString SlavePanelViewModel::forgetConfirmLabel() const { return tx::forgetConfirm(); }

void SlavePanelViewModel::confirmForget() {
  if (!forgetMaster_) return;
  // Copied before the reset, which destroys the stored id. The question is closed before the
  // result of forgetting is known.
  const QString masterId = *forgetMaster_;
  forgetMaster_.reset();
  Q_EMIT changed();
  run(link_->forgetSaved(masterId));
}

void SlavePanelViewModel::cancelForget() {
  // With no question open there is nothing to close, and no change is signalled.
  if (!forgetMaster_) return;
  forgetMaster_.reset();
  Q_EMIT changed();
}

}  // namespace oklavo

#include "moc_slave_panel_view_model.cpp"
