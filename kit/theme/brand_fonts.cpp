#include "kit/theme/brand_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>

#include "core/utils/project_logger.h"

namespace oklavo {

namespace {

QStringList& families() {
  static QStringList list;
  return list;
}

// The font file's bytes where the resource keeps them: read in place when
// stored uncompressed (the font database keeps them for the process's life,
// and a copy would sit on the heap for good), else unpacked.
QByteArray fontBytes(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid()) return {};
  if (resource.compressionAlgorithm() == QResource::NoCompression) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
  }
  return resource.uncompressedData();
}

// The files of the receipt preview's monospace face, which only that screen
// draws with.
bool isReceiptFace(const QString& name) { return name.startsWith(QStringLiteral("DejaVuSansMono")); }

// Adds the shipped font files `wanted` picks.
void addFiles(bool (*wanted)(const QString&)) {
  const QDir folder(QStringLiteral(":/assets/fonts"));
  for (const QString& name : folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
    if (!wanted(name)) continue;
    const QByteArray bytes = fontBytes(folder.filePath(name));
    const int id = bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(bytes);
    if (id < 0) {
      ProjectLogger::error(lcUi(), QStringLiteral("⚠️ Yazı tipi yüklenemedi: ") + name);
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families().contains(family)) families().append(family);
    }
  }
}

}  // namespace

QStringList BrandFonts::load() {
  static bool loaded = false;
  if (loaded) return families();
  loaded = true;
  addFiles([](const QString& name) { return !isReceiptFace(name); });
  return families();
}

QStringList BrandFonts::loadReceiptFaces() {
  static bool loaded = false;
  if (loaded) return families();
  loaded = true;
  addFiles(isReceiptFace);
  return families();
}

QStringList BrandFonts::loadedFamilies() { return families(); }

}  // namespace oklavo
