#pragma once
// The PLU list screen's state: the offered formats, the sales point's scale
// products and counts, the PLU settings form (brand, model, format, the
// format's fields, the two flags), the target folder, and one-shot notices.
// Saving validates the form first; a refusal of the save is reported, never
// shown as saved, and leaves the form as the user left it.

#include <QMap>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/base_cubit.h"
#include "feature/scale_setup/repository/scale_plu_repository.h"

namespace oklavo {

enum class ScalePluNoticeType { saved, saveFailed, saveForbidden, validationFailed, fileShared, fileSharedWithSkipped, fileFailed };

struct ScalePluNotice {
  qint64 id = 0;
  ScalePluNoticeType type = ScalePluNoticeType::saved;
  qint64 count = 0;
  std::optional<QString> message;
  // What the screen shows.
  QString text() const;
  bool operator==(const ScalePluNotice&) const = default;
};

struct ScalePluListState {
  bool loading = true;
  bool hasLoadError = false;
  std::optional<QString> loadErrorMessage;
  std::vector<ScalePluProduct> products;
  qint64 totalCount = 0;
  qint64 readyCount = 0;
  qint64 conflictCount = 0;
  qint64 priceMissingCount = 0;
  qint64 priceOutOfRangeCount = 0;
  std::vector<ScalePluFormat> formats;
  std::optional<QString> selectedFormat;
  QString brand;
  QString model;
  QMap<QString, QString> values;
  QSet<QString> invalidKeys;
  QString weightFlag = QStringLiteral("27");
  QString pieceFlag = QStringLiteral("24");
  std::optional<QString> folderName;
  bool folderSupported = false;
  bool saving = false;
  bool generating = false;
  std::optional<ScalePluNotice> notice;

  const ScalePluFormat* activeFormat() const;
  bool operator==(const ScalePluListState&) const = default;
};

class ScalePluListCubit : public BaseCubit<ScalePluListState> {
 public:
  explicit ScalePluListCubit(std::shared_ptr<ScalePluRepository> repository);
  QString cubitName() const override { return QStringLiteral("ScalePluListCubit"); }

  // "20" to "29".
  static const QStringList& allowedFlags();
  static std::vector<ScalePluSettingField> regularFields(const ScalePluFormat& format);
  static bool isIntegerField(const ScalePluSettingField& field);
  static bool isValid(const ScalePluSettingField& field, const QString& text);

  // All never throw.
  QCoro::Task<void> initialize();
  void setBrand(const QString& text);
  void setModel(const QString& text);
  void selectFormat(const QString& code);
  void setValue(const QString& key, const QString& text);
  void setWeightFlag(const QString& flag);
  void setPieceFlag(const QString& flag);
  // The folder the dialog gave; empty when it was cancelled.
  QCoro::Task<void> pickFolder(QString path);
  QCoro::Task<void> save();
  QCoro::Task<void> generateAndShare();
  QCoro::Task<void> refreshProducts();
  void clearNotice();

 private:
  template <typename F>
  void update(F change) {
    ScalePluListState next = state();
    change(next);
    emit(std::move(next));
  }
  void notify(ScalePluNoticeType type, qint64 count = 0, std::optional<QString> message = std::nullopt);
  Json buildPlu(const ScalePluFormat& format) const;

  std::shared_ptr<ScalePluRepository> repository_;
  ScaleSettingsDocument document_;
  qint64 notices_ = 0;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace oklavo
