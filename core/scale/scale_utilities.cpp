/*
 * Splits, checks and composes the "host:port" text of a network scale, and collects raw frames for
 * display. The line buffer keeps a working list that grows with each frame and a published copy
 * that readers see; a single-shot timer moves one to the other, so a burst causes one
 * linesChanged.
 */
#include "core/scale/scale_utilities.h"

namespace oklavo {

namespace {
QString unbracket(const QString& text) {
  if (text.startsWith(u'[') && text.endsWith(u']') && text.size() >= 2) return text.mid(1, text.size() - 2);
  // A bracket still without its partner, as in "[fe80", is dropped too.
  if (text.startsWith(u'[') && !text.contains(u']')) return text.mid(1);
  return text;
}
}  // namespace

std::pair<QString, QString> ScaleTcpEndpoint::split(const std::optional<QString>& text) {
  const QString t = text.value_or(QString()).trimmed();
  // The last colon separates the port, unless a "]" follows it: "[::1]:5000" gives "::1" and
  // "5000", while "[::1]" is all host with an empty port.
  const qsizetype colon = t.lastIndexOf(u':');
  if (colon < 0) return {t, QString()};
  const qsizetype bracket = t.lastIndexOf(u']');
  if (bracket > colon) return {unbracket(t), QString()};
  return {unbracket(t.left(colon)), t.mid(colon + 1)};
}

std::optional<ScaleTcpEndpoint> ScaleTcpEndpoint::tryParse(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const auto [host, portText] = split(text);
  bool ok = false;
  const int port = portText.toInt(&ok, 10);
  // Only plain digits (toInt would take a sign or surrounding space).
  for (const QChar c : portText) {
    if (c < u'0' || c > u'9') ok = false;
  }
  if (!ok || port < 1 || port > 65535 || !isValidHost(host)) return std::nullopt;
  return ScaleTcpEndpoint{host, port};
}

QString ScaleTcpEndpoint::compose(const QString& host, const QString& port) {
  QString h = host.trimmed();
  // The host must come without brackets, since one that has them would get a second pair.
  if (h.contains(u':')) h = u'[' + h + u']';
  return h + u':' + port.trimmed();
}

bool ScaleTcpEndpoint::isValidHost(const QString& host) {
  if (host.isEmpty()) return false;
  for (const QChar c : host) {
    if (c.isSpace()) return false;
  }
  return true;
}

ScaleTerminalLineBuffer::ScaleTerminalLineBuffer(TimerSource* timers, QObject* parent)
    : QObject(parent), timers_(timers) {}

void ScaleTerminalLineBuffer::add(const ScaleFrame& frame) {
  if (disposed_) return;
  lines_.append(ScaleTerminalLine{frame});
  while (lines_.size() > kMaxLines) lines_.removeFirst();
  changed_ = true;
  // A running timer is not restarted: frames at 0, 40 and 149 ms go out together at 150 ms.
  if (!pending_.isActive()) pending_ = timersOr(timers_).singleShot(kPublishDelayMs, [this] { publish(); });
}

void ScaleTerminalLineBuffer::clear() {
  if (disposed_) return;
  lines_.clear();
  changed_ = true;
  pending_.cancel();
  // Clearing skips the delay, so readers see the empty list at once.
  publish();
}

void ScaleTerminalLineBuffer::dispose() {
  disposed_ = true;
  pending_.cancel();
}

void ScaleTerminalLineBuffer::publish() {
  pending_.cancel();
  if (disposed_ || !changed_) return;
  changed_ = false;
  // QList shares its data, so the real copy is made only when the next frame changes lines_.
  published_ = lines_;
  Q_EMIT linesChanged();
}

}  // namespace oklavo

#include "moc_scale_utilities.cpp"
