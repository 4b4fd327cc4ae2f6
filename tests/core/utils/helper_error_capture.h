/*
 * Swaps in a Qt message handler for the object's lifetime and keeps the text of warnings and
 * criticals, dropping other levels.
 */
#pragma once
// Collects the error lines the shared helpers write while a test runs.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace oklavo::testing {

class HelperErrorCapture {
 public:
  HelperErrorCapture() {
    // The list is static because Qt takes a plain function pointer, so lines from an earlier
    // capture must be cleared here.
    lines() = QStringList();
    previous_ = qInstallMessageHandler(&HelperErrorCapture::handle);
  }
  ~HelperErrorCapture() { qInstallMessageHandler(previous_); }
  HelperErrorCapture(const HelperErrorCapture&) = delete;
  HelperErrorCapture& operator=(const HelperErrorCapture&) = delete;

  QStringList captured() const { return lines(); }

 private:
  static QStringList& lines() {
    static QStringList all;
    return all;
  }
  static void handle(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg || type == QtCriticalMsg) lines().append(message);
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace oklavo::testing
