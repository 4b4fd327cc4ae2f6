#include "kit/theme/brand_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QResource>

#include "core/utils/project_logger.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace oklavo {

namespace {

QStringList& families() {
  static QStringList list;
  return list;
}

// The font file's bytes where the resource keeps them: read in place when
// stored uncompressed (the font database keeps them for the process's life,
// and a copy would sit on the heap for good), else unpacked.
struct FontFile {
  QByteArray bytes;
  bool inPlace = false;
};
FontFile fontFile(const QString& path) {
  const QResource resource(path);
  if (!resource.isValid()) return {};
  if (resource.compressionAlgorithm() == QResource::NoCompression) {
    return {QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())), true};
  }
  return {resource.uncompressedData(), false};
}

// The in-place files added so far.
QList<QByteArray>& inPlaceFiles() {
  static QList<QByteArray> list;
  return list;
}

// Adding a face reads most of its file, and the font database reads every
// added file again each time one more is added (it rebuilds itself on the
// next look-up). Once it has, only the glyphs and tables drawn with are read
// again, so the whole pages of the files kept in place in the library are
// handed back: they are the library's, unchanged, and come back from the
// file when read.
void handBackReadPages() {
#if defined(__linux__)
  QFontDatabase::families();  // the rebuild, now rather than at the next look-up
  const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
  for (const QByteArray& bytes : inPlaceFiles()) {
    const auto start = (reinterpret_cast<quintptr>(bytes.constData()) + page - 1) / page * page;
    const auto end = (reinterpret_cast<quintptr>(bytes.constData()) + quintptr(bytes.size())) / page * page;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
  }
#endif
}

// The files of the receipt preview's monospace face, which only that screen
// draws with.
bool isReceiptFace(const QString& name) { return name.startsWith(QStringLiteral("DejaVuSansMono")); }

// Adds the shipped font files `wanted` picks.
void addFiles(bool (*wanted)(const QString&)) {
  const QDir folder(QStringLiteral(":/assets/fonts"));
  for (const QString& name : folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files)) {
    if (!wanted(name)) continue;
    const FontFile file = fontFile(folder.filePath(name));
    const int id = file.bytes.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(file.bytes);
    if (id >= 0 && file.inPlace) inPlaceFiles().append(file.bytes);
    if (id < 0) {
      ProjectLogger::error(lcUi(), QStringLiteral("⚠️ Yazı tipi yüklenemedi: ") + name);
      continue;
    }
    for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
      if (!families().contains(family)) families().append(family);
    }
  }
  handBackReadPages();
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
