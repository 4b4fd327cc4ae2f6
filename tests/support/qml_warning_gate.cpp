#include "tests/support/qml_warning_gate.h"

#include <gtest/gtest.h>

#include <QtGlobal>
#include <array>
#include <vector>

namespace oklavo::testing {

namespace {

// What a QML runtime warning says.
constexpr std::array kWarningMarks = {
    "Unable to assign",
    "TypeError",
    "ReferenceError",
    "invalid QRegularExpression",
    "Binding loop detected",
    "Cannot read property",
    // A shipped asset that is not there: the image loader's own line, the
    // application's SVG provider's (through the image loader), the line the
    // views write for an animation the player could not read, and a QML
    // module the build needs that is not installed.
    "Cannot open:",
    "Failed to get image from provider",
    "is not installed",
    "Failed to load non-native",
};

// Warnings that are no fault of a screen, each with its reason (none now:
// add a line only with the reason Qt itself is the source).
constexpr std::array<const char*, 0> kAllowed = {};

QtMessageHandler g_previous = nullptr;
bool g_installed = false;

struct ExpectedEntry {
  QString fragment;
  QStringList seen;
};
std::vector<ExpectedEntry>& expected() {
  static std::vector<ExpectedEntry> entries;
  return entries;
}

void gate(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if ((type == QtWarningMsg || type == QtCriticalMsg) && QmlWarningGate::failsTest(message)) {
    bool wanted = false;
    for (ExpectedEntry& entry : expected()) {
      if (message.contains(entry.fragment)) {
        entry.seen.append(message);
        wanted = true;
      }
    }
    if (!wanted) ADD_FAILURE() << "QML runtime warning: " << message.toStdString();
  }
  if (g_previous) g_previous(type, context, message);
}

}  // namespace

bool QmlWarningGate::failsTest(const QString& message) {
  bool warning = false;
  for (const char* mark : kWarningMarks) warning = warning || message.contains(QLatin1String(mark));
  if (!warning) return false;
  for (const char* allowed : kAllowed) {
    if (message.contains(QLatin1String(allowed))) return false;
  }
  return true;
}

void QmlWarningGate::install() {
  if (g_installed) return;
  g_installed = true;
  g_previous = qInstallMessageHandler(gate);
}

QmlWarningGate::Expected::Expected(QString fragment) : fragment_(std::move(fragment)) {
  expected().push_back({fragment_, {}});
}

QmlWarningGate::Expected::~Expected() {
  auto& entries = expected();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->fragment == fragment_) {
      entries.erase(it);
      break;
    }
  }
}

QStringList QmlWarningGate::Expected::seen() const {
  for (const ExpectedEntry& entry : expected()) {
    if (entry.fragment == fragment_) return entry.seen;
  }
  return {};
}

}  // namespace oklavo::testing
