#include <QFileInfo>
#include <QGuiApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  // Keep every test away from the real user folders.
  QStandardPaths::setTestModeEnabled(true);
  QGuiApplication app(argc, argv);
  // One folder per test program: programs run in parallel and must not share
  // settings files.
  QCoreApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName());
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
