#pragma once
// The PLU screen's back-end and disk work: the formats, the scale products,
// the PLU section of the scale settings document, the remembered target
// folder, and the PLU file written as the back-end sent it.
//
// The file is written in one piece through QSaveFile (a temporary file in the
// target folder, renamed over the old one), so a failed or interrupted write
// never leaves half a file. It goes into the remembered folder when one is
// kept and can be written, else into the documents folder; a failed write
// into the remembered folder forgets it.

#include <QByteArray>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/scale/scale_settings_service.h"
#include "core/service/cache_service.h"
#include "feature/scale_setup/model/scale_plu_models.h"
#include "feature/scale_setup/service/scale_plu_service.h"

namespace oklavo {

// The file name as it is written: its last path piece, with the characters
// Windows refuses in names (and control characters) replaced by "_", trimmed;
// "terazi.txt" for what is left empty, ".", "..", a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension), a name
// ending in a dot or a blank, or a name over 100 characters.
QString safePluFileName(const QString& name);

// A generated file that could not be written (the folder or the disk).
class ScalePluWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The back-end's reply had no bytes: nothing is written over an earlier file.
class ScalePluEmptyFile : public std::runtime_error {
 public:
  ScalePluEmptyFile() : std::runtime_error("the PLU file reply is empty") {}
};
// The skipped-count header came more than once.
class ScalePluRepeatedHeader : public std::runtime_error {
 public:
  ScalePluRepeatedHeader() : std::runtime_error("x-scale-plu-skipped-count is repeated") {}
};

class ScalePluRepository {
 public:
  static inline const QString kFolderUriKey = QStringLiteral("scale_plu_folder_uri");
  static inline const QString kFolderNameKey = QStringLiteral("scale_plu_folder_name");

  // `documentsFolder` gives the fallback folder (the user's documents).
  ScalePluRepository(std::shared_ptr<ScalePluService> service, std::shared_ptr<ScaleSettingsRepository> settings,
                     std::shared_ptr<CacheService> cache, std::function<QString()> documentsFolder = {});
  virtual ~ScalePluRepository() = default;

  virtual QCoro::Task<QString> resolveSalesPointId();
  virtual QCoro::Task<std::vector<ScalePluFormat>> listFormats();
  virtual QCoro::Task<ScalePluProductList> listProducts(std::optional<QString> salesPointId = std::nullopt);
  virtual QCoro::Task<ScaleSettingsDocument> getSettings(QString salesPointId);
  virtual QCoro::Task<ScaleSettingsDocument> updateSettings(std::optional<QString> brand,
                                                            std::optional<QString> model, Json plu);
  // The remembered folder's display name; none while no folder is kept.
  virtual QCoro::Task<std::optional<QString>> loadFolderName();
  // Keeps the folder the user chose in the folder dialog and gives its display
  // name; an empty path (the dialog was cancelled) keeps what was there.
  virtual QCoro::Task<std::optional<QString>> rememberFolder(QString path);
  virtual QCoro::Task<ScalePluGeneratedFile> generateFile(QString fileName);

  // The last piece of a path, or the whole path when that piece is empty.
  static QString displayNameOf(const QString& path);

 private:
  static QString writeInto(const QString& folder, const QString& fileName, const QByteArray& bytes);

  std::shared_ptr<ScalePluService> service_;
  std::shared_ptr<ScaleSettingsRepository> settings_;
  std::shared_ptr<CacheService> cache_;
  std::function<QString()> documentsFolder_;
};

}  // namespace oklavo
