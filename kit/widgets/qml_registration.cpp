#include "kit/widgets/qml_registration.h"

#include <QFont>
#include <QQmlEngine>

#include "kit/widgets/svg_image_provider.h"
#include "kit/theme/theme_object.h"

namespace oklavo {

namespace {

void substituteFontsOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  // The brand families fall back to the fonts installed with the till.
  const QStringList fallbacks{QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
  for (const char* family : {"DM Sans", "Manrope", "Inter"}) {
    QFont::insertSubstitutions(QString::fromLatin1(family), fallbacks);
  }
  // The price display's digits: the shipped seven-segment face; the comma,
  // which it lacks, comes from the fallbacks.
  QFont::insertSubstitutions(QStringLiteral("DigitalNumbers"), QStringList{QStringLiteral("DSEG7 Classic")} + fallbacks);
  // The receipt preview's monospace face: the shipped DejaVu Sans Mono.
  QFont::insertSubstitutions(QStringLiteral("ReceiptMono"),
                             QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
}

}  // namespace

ThemeObject* registerKitQmlTypes(QQmlEngine& engine, AppThemeCubit* themeCubit, std::optional<ThemeMode> forcedMode) {
  substituteFontsOnce();
  // The engine's `Theme` singleton (ThemeObject::create) is this object.
  auto* theme = qobject_cast<ThemeObject*>(engine.property("oklavoTheme").value<QObject*>());
  if (!theme) {
    theme = new ThemeObject(themeCubit, forcedMode, &engine);
    engine.setProperty("oklavoTheme", QVariant::fromValue<QObject*>(theme));
  }
  // The compiled modules live at qrc:/<URI as a path>.
  if (!engine.importPathList().contains(QStringLiteral("qrc:/"))) engine.addImportPath(QStringLiteral("qrc:/"));
  if (!engine.imageProvider(QLatin1String(kit::SvgImageProvider::kProviderId))) {
    engine.addImageProvider(QLatin1String(kit::SvgImageProvider::kProviderId), new kit::SvgImageProvider);
  }
  return theme;
}

}  // namespace oklavo

// The QML faces of core's types have no source of their own.
#include "moc_kit_qml_types.cpp"
