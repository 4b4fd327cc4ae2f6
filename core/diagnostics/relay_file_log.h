#pragma once
// The relay diagnostics file "relay_diag.txt" in the documents folder: one
// line per entry, the local time in ISO-8601 form, a blank and the line. It
// takes lines only while the relay-file switch is on, and only those of the
// link and payment components.

#include <QString>
#include <optional>

namespace oklavo {

class RelayFileLog {
 public:
  static constexpr qint64 kMaxFileBytes = 512 * 1024;

  // True while the relay-file switch is on and the line starts, with this
  // letter case, with "Relay", "Slave", "Master", "LocalMaster", "Standby" or
  // "Payment".
  static bool accepts(const QString& line);
  // Stamps the line and queues it; the event loop appends it later (a file
  // already over kMaxFileBytes is replaced by the new entry). Writes happen
  // in call order; failures lose that line only.
  static void write(const QString& line);
  // Writes what is queued now (for a test, or before the process ends).
  static void flushPending();

  // The file's path: in the documents folder unless a folder was set.
  static QString filePath();
  // Uses `folder` instead of the documents folder (none restores it).
  static void setFolder(const std::optional<QString>& folder);
};

}  // namespace oklavo
