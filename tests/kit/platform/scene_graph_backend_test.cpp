/*
 * Checks how the scene graph backend is picked, in three parts: telling a software renderer by its
 * name, looking for graphics nodes below a device folder, and making the choice for the running
 * machine. The first two take their input as arguments, so plain strings and temporary folders are
 * enough to try them. The third depends on the process's environment and on Qt Quick's global
 * graphics API, so it removes the variable it sets and checks that the API is unchanged.
 */
#include "kit/platform/scene_graph_backend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickWindow>
#include <QTemporaryDir>

namespace oklavo {
namespace {

TEST(SceneGraphBackend, SoftwareRasterisersAreToldFromGpus) {
  for (const char* software : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 swrast",
                               "Software Rasterizer", "Google SwiftShader", "Microsoft Basic Render Driver"}) {
    EXPECT_TRUE(SceneGraphBackend::isSoftwareRenderer(QString::fromLatin1(software))) << software;
  }
  // The AMD name carries "LLVM 15.0.6" just as llvmpipe's does, so matching on "LLVM" alone would
  // fail here. An empty name must count as not software.
  for (const char* gpu : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)",
                          "NVIDIA GeForce GTX 1650/PCIe/SSE2", "Mali-G52", ""}) {
    EXPECT_FALSE(SceneGraphBackend::isSoftwareRenderer(QString::fromLatin1(gpu))) << gpu;
  }
}

TEST(SceneGraphBackend, OnlyADriOrNvidiaDeviceCountsAsAGraphicsDevice) {
  struct Case {
    QStringList files;  // below the device folder
    bool expected;
  };
  // "dri/by-path/x" creates the dri folder without a card or render node in it, so the folder's
  // mere presence must not be enough.
  const Case cases[] = {{{}, false},
                        {{QStringLiteral("null"), QStringLiteral("tty0"), QStringLiteral("fb0")}, false},
                        {{QStringLiteral("dri/by-path/x")}, false},
                        {{QStringLiteral("dri/renderD128")}, true},
                        {{QStringLiteral("dri/card0")}, true},
                        {{QStringLiteral("nvidiactl")}, true}};
  for (const Case& c : cases) {
    QTemporaryDir devices;
    ASSERT_TRUE(devices.isValid());
    for (const QString& name : c.files) {
      const QString path = devices.filePath(name);
      ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(SceneGraphBackend::hasGraphicsDevice(devices.path()), c.expected) << c.files.join(u',').toStdString();
  }
  EXPECT_FALSE(SceneGraphBackend::hasGraphicsDevice(QStringLiteral("/no/such/folder")));
}

TEST(SceneGraphBackend, PlatformsWithoutOpenGlAndAnExplicitChoiceAreLeftAlone) {
  // The tests run offscreen, which Qt Quick already draws in software.
  const auto before = QQuickWindow::graphicsApi();
  EXPECT_EQ(SceneGraphBackend::chooseForThisMachine(), SceneGraphBackend::Choice::platformDefault);
  qputenv("QSG_RHI_BACKEND", "opengl");
  EXPECT_EQ(SceneGraphBackend::chooseForThisMachine(), SceneGraphBackend::Choice::platformDefault);
  // The environment belongs to the whole process, so a variable left set would reach the tests
  // that run later.
  qunsetenv("QSG_RHI_BACKEND");
  EXPECT_EQ(QQuickWindow::graphicsApi(), before);
}

}  // namespace
}  // namespace oklavo
