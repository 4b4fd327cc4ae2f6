#pragma once
// The "host:port" text of a TCP scale, and the bounded list of recent raw
// frames behind the set-up's raw-data terminal.

#include <QList>
#include <QObject>
#include <QString>
#include <optional>
#include <utility>

#include "core/scale/scale_frame.h"
#include "core/utils/clock.h"

namespace oklavo {

struct ScaleTcpEndpoint {
  QString host;  // without brackets
  int port = 0;  // 1 to 65535

  bool operator==(const ScaleTcpEndpoint&) const = default;
  QString toString() const { return compose(host, QString::number(port)); }

  static std::optional<ScaleTcpEndpoint> tryParse(const std::optional<QString>& text);
  // (host, port text); a bracketed IPv6 host loses its brackets.
  static std::pair<QString, QString> split(const std::optional<QString>& text);
  // A host with ":" is bracketed.
  static QString compose(const QString& host, const QString& port);
  static bool isValidHost(const QString& host);
};

struct ScaleTerminalLine {
  ScaleFrame frame;
  bool operator==(const ScaleTerminalLine&) const = default;
};

// At most 200 lines, published at most once per 150 ms.
class ScaleTerminalLineBuffer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 200;
  static constexpr qint64 kPublishDelayMs = 150;

  explicit ScaleTerminalLineBuffer(TimerSource* timers = nullptr, QObject* parent = nullptr);

  const QList<ScaleTerminalLine>& lines() const { return published_; }
  void add(const ScaleFrame& frame);
  void clear();
  void dispose();

  Q_SIGNAL void linesChanged();

 private:
  void publish();

  TimerSource* timers_;
  QList<ScaleTerminalLine> lines_;
  QList<ScaleTerminalLine> published_;
  TimerHandle pending_;
  bool changed_ = false;
  bool disposed_ = false;
};

}  // namespace oklavo
