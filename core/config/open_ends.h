#pragma once
// The open ends of the program: every port, hook, link, sink, factory or
// handler that one part of the code offers for another part to fill. Each
// is declared once, next to what offers it, with a test that says whether
// the running program has filled it:
//
//   OKLAVO_OPEN_END("ErrorReportSink", [] { return ErrorReportSink::installed() != nullptr; });
//
// The test runs after the registry is built the way the program builds it,
// so it may look into the registry (`Locator::instance()`).
//
// The CTest test `open_ends` (tests/app/open_ends) builds the registry and the
// application root as the program does and fails for every declared end that
// is still empty unless scripts/open_ends.txt names it, one line each:
//
//   PaymentDeviceGatewayFactory — card terminals
//
// (the end's name, " — ", the capability that will fill it). It also fails for
// a line whose end is filled or that names no declared end: remove the line.
//
// Offering a new hook: declare it here with OKLAVO_OPEN_END; filling one:
// install it in app/composition/ and remove its line from the file.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace oklavo {

class OpenEnds {
 public:
  struct End {
    QString name;
    std::function<bool()> filled;
  };

  // Adds an end; a name declared twice keeps the first. Returns true, so a
  // declaration can be a static initialiser.
  static bool declare(const QString& name, std::function<bool()> filled);
  // For ends of a set of hooks handed over when something is built (a
  // service's dependencies): declares the end, or updates it, as filled or
  // not, from what the latest build was given.
  static void note(const QString& name, bool filled);
  // Every declared end, in the order of their names.
  static std::vector<End> all();
  // The names of the ends whose test says "not filled" now.
  static QStringList unfilled();
};

}  // namespace oklavo

#define OKLAVO_OPEN_END_JOIN2(a, b) a##b
#define OKLAVO_OPEN_END_JOIN(a, b) OKLAVO_OPEN_END_JOIN2(a, b)
// Declares an open end at namespace scope of a source file.
#define OKLAVO_OPEN_END(name, ...)                                                         \
  namespace {                                                                              \
  [[maybe_unused]] const bool OKLAVO_OPEN_END_JOIN(oklavoOpenEnd_, __LINE__) =            \
      ::oklavo::OpenEnds::declare(QStringLiteral(name), __VA_ARGS__);                      \
  }
