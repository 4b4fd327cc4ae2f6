#pragma once
// QML runtime warnings fail the test that is running when they arrive: a
// property the QML could not assign, a script error, an invalid regular
// expression or a binding loop is a fault of the screen, even when every
// check of the test holds. Installed once by the tests' main function; what
// Qt itself says that is no fault of ours is on the allow-list in
// qml_warning_gate.cpp.

#include <QString>
#include <QStringList>

namespace oklavo::testing {

class QmlWarningGate {
 public:
  // Installs the message handler (a second call does nothing). Handlers
  // installed later (the program's own) pass the messages on to it.
  static void install();

  // Whether this message is a QML runtime warning that fails a test.
  static bool failsTest(const QString& message);

  // A test that provokes a warning on purpose (a check of what the program
  // does with one) names its text while it runs; a matching warning is
  // kept here instead of failing the test.
  class Expected {
   public:
    explicit Expected(QString fragment);
    ~Expected();
    Expected(const Expected&) = delete;
    Expected& operator=(const Expected&) = delete;
    QStringList seen() const;

   private:
    QString fragment_;
  };
};

}  // namespace oklavo::testing
