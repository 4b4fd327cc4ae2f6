// The decision of the scene-graph back-end, with nothing but Qt: the program
// `Oklavo` compiles it in as well, to decide before its first frame.

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include "kit/platform/scene_graph_backend.h"

namespace oklavo {

bool SceneGraphBackend::isSoftwareRenderer(const QString& glRenderer) {
  const QString name = glRenderer.toLower();
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                               "microsoft basic render"}) {
    if (name.contains(QLatin1String(software))) return true;
  }
  return false;
}

QString SceneGraphBackend::openGlRenderer() {
  QOpenGLContext context;
  if (!context.create()) return {};
  QOffscreenSurface surface;
  surface.setFormat(context.format());
  surface.create();
  if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
  const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
  const QString renderer = text ? QString::fromLatin1(text) : QString();
  context.doneCurrent();
  return renderer;
}

bool SceneGraphBackend::hasGraphicsDevice(const QString& deviceFolder) {
  const QDir dri(deviceFolder + QStringLiteral("/dri"));
  if (!dri.entryList({QStringLiteral("renderD*"), QStringLiteral("card*")}, QDir::System | QDir::Files | QDir::Dirs |
                                                                            QDir::NoDotAndDotDot)
           .isEmpty()) {
    return true;
  }
  return QFileInfo::exists(deviceFolder + QStringLiteral("/nvidiactl"));
}

SceneGraphBackend::Decision SceneGraphBackend::decideForThisMachine() {
  // Chosen by whoever started the till, or a platform without OpenGL
  // (offscreen, minimal), which Qt Quick already draws in software.
  if (qEnvironmentVariableIsSet("QSG_RHI_BACKEND") || qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) return {};
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return {};
#ifdef Q_OS_WIN
  // Windows draws through Direct3D, which has no software rasteriser to avoid.
  return {};
#else
#ifdef Q_OS_LINUX
  // No graphics device (a virtual display, a terminal without a GPU): the
  // software back-end, without loading OpenGL's rasteriser to ask it.
  if (!hasGraphicsDevice(QStringLiteral("/dev"))) return {Choice::software, {}};
#endif
  const QString renderer = openGlRenderer();
  if (!renderer.isEmpty() && !isSoftwareRenderer(renderer)) return {Choice::platformDefault, renderer};
  return {Choice::software, renderer};
#endif
}

void SceneGraphBackend::apply(const Decision& decision) {
  if (decision.choice == Choice::software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

}  // namespace oklavo
