#pragma once
// The "Terazi PLU Listesi" screen's bridge to its state holder: what the
// form, the summary bar and the product cards show, and the user's edits and
// taps forwarded. Each notice is shown once as a toast and then cleared.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <QtQml/qqmlregistration.h>

#include "feature/scale_setup/cubit/scale_plu_list_cubit.h"
#include "feature/scale_setup/view/scale_plu_product_list_model.h"

namespace oklavo {

class AppScaffoldMessenger;

class ScalePluListViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "loading", "error" or "content".
  Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY changed)
  Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
  Q_PROPERTY(QString brand READ brand NOTIFY changed)
  Q_PROPERTY(QString model READ model NOTIFY changed)
  Q_PROPERTY(QStringList formatCodes READ formatCodes NOTIFY changed)
  Q_PROPERTY(QString selectedFormat READ selectedFormat NOTIFY changed)
  // Per regular field: key, label, text, invalid, numeric, options,
  // optionIndex (-1 when the text is none of them), maxLength.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)
  Q_PROPERTY(int selectedFormatIndex READ selectedFormatIndex NOTIFY changed)
  Q_PROPERTY(QStringList allowedFlags READ allowedFlags CONSTANT)
  Q_PROPERTY(int weightFlagIndex READ weightFlagIndex NOTIFY changed)
  Q_PROPERTY(int pieceFlagIndex READ pieceFlagIndex NOTIFY changed)
  Q_PROPERTY(QString weightFlag READ weightFlag NOTIFY changed)
  Q_PROPERTY(QString pieceFlag READ pieceFlag NOTIFY changed)
  Q_PROPERTY(bool folderSupported READ folderSupported NOTIFY changed)
  Q_PROPERTY(QString folderLabel READ folderLabel NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool generating READ generating NOTIFY changed)
  Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
  Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY changed)
  Q_PROPERTY(QString readyText READ readyText NOTIFY changed)
  Q_PROPERTY(QString conflictText READ conflictText NOTIFY changed)
  Q_PROPERTY(bool conflictWarning READ conflictWarning NOTIFY changed)
  // Empty while the count is 0.
  Q_PROPERTY(QString priceMissingText READ priceMissingText NOTIFY changed)
  Q_PROPERTY(QString priceOutOfRangeText READ priceOutOfRangeText NOTIFY changed)
  // The scale products, one row each (ScalePluProductListModel's roles).
  Q_PROPERTY(oklavo::ScalePluProductListModel* products READ products CONSTANT)

 public:
  // Over a new state holder of the registry; the load starts at once.
  explicit ScalePluListViewModel(QObject* parent = nullptr);
  ScalePluListViewModel(std::shared_ptr<ScalePluListCubit> cubit, AppScaffoldMessenger* toasts,
                        QObject* parent = nullptr);
  ~ScalePluListViewModel() override;

  ScalePluListCubit& cubit() const { return *cubit_; }

  QString bodyKind() const;
  QString errorText() const;
  QString brand() const { return cubit_->state().brand; }
  QString model() const { return cubit_->state().model; }
  QStringList formatCodes() const;
  QString selectedFormat() const { return cubit_->state().selectedFormat.value_or(QString()); }
  QVariantList fields() const;
  int selectedFormatIndex() const { return formatCodes().indexOf(selectedFormat()); }
  QStringList allowedFlags() const { return ScalePluListCubit::allowedFlags(); }
  int weightFlagIndex() const { return allowedFlags().indexOf(weightFlag()); }
  int pieceFlagIndex() const { return allowedFlags().indexOf(pieceFlag()); }
  QString weightFlag() const { return cubit_->state().weightFlag; }
  QString pieceFlag() const { return cubit_->state().pieceFlag; }
  bool folderSupported() const { return cubit_->state().folderSupported; }
  QString folderLabel() const;
  bool saving() const { return cubit_->state().saving; }
  bool generating() const { return cubit_->state().generating; }
  bool canSave() const { return cubit_->state().activeFormat() && !cubit_->state().saving; }
  bool canGenerate() const { return !cubit_->state().generating && cubit_->state().readyCount != 0; }
  QString readyText() const;
  QString conflictText() const;
  bool conflictWarning() const { return cubit_->state().conflictCount > 0; }
  QString priceMissingText() const;
  QString priceOutOfRangeText() const;
  ScalePluProductListModel* products() { return &products_; }

  Q_INVOKABLE void retry();
  Q_INVOKABLE void setBrand(const QString& text) { cubit_->setBrand(text); }
  Q_INVOKABLE void setModel(const QString& text) { cubit_->setModel(text); }
  Q_INVOKABLE void selectFormat(const QString& code) { cubit_->selectFormat(code); }
  Q_INVOKABLE void setValue(const QString& key, const QString& text) { cubit_->setValue(key, text); }
  Q_INVOKABLE void setWeightFlag(const QString& flag) { cubit_->setWeightFlag(flag); }
  Q_INVOKABLE void setPieceFlag(const QString& flag) { cubit_->setPieceFlag(flag); }
  // The folder the folder dialog gave.
  Q_INVOKABLE void pickFolder(const QUrl& folder);
  Q_INVOKABLE void save();
  Q_INVOKABLE void generate();

  // "1.234,50": Turkish grouping, two decimals, no currency sign.
  static QString priceText(double price);

 Q_SIGNALS:
  void changed();

 private:
  void onState();
  AppScaffoldMessenger& toasts() const;

  std::shared_ptr<ScalePluListCubit> cubit_;
  AppScaffoldMessenger* toasts_ = nullptr;
  ScalePluProductListModel products_;
  std::optional<qint64> shownNotice_;
};

}  // namespace oklavo
