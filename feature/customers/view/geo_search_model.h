#pragma once
// The province or district pick sheet: the full list when it opens, then a
// look-up 300 ms after the last edit of its search field. Each sheet has its
// own state holder, closed with the sheet, so a late reply of a closed sheet
// (another province's districts) is dropped.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

#include "core/utils/clock.h"

namespace oklavo {

class CitySearchCubit;
class DistrictSearchCubit;
class DebounceMixin;

class GeoSearchModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "city" or "district".
  Q_PROPERTY(QString kind MEMBER kind_ NOTIFY changed)
  Q_PROPERTY(int cityId MEMBER cityId_ NOTIFY changed)
  // "initial", "loading", "success" or "error".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  // {id, name}
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)

 public:
  static constexpr std::chrono::milliseconds kDelay{300};

  explicit GeoSearchModel(QObject* parent = nullptr);
  GeoSearchModel(std::shared_ptr<CitySearchCubit> cities, std::shared_ptr<DistrictSearchCubit> districts,
                 TimerSource* timers, QObject* parent = nullptr);
  ~GeoSearchModel() override;

  QString state() const;
  QVariantList rows() const;
  QString message() const;
  QString title() const;
  QString hint() const;

  Q_INVOKABLE void start();
  Q_INVOKABLE void textChanged(const QString& text);
  Q_INVOKABLE void teardown();

  Q_SIGNAL void changed();

 private:
  void lookUp(std::optional<QString> key);
  bool district() const { return kind_ == QLatin1String("district"); }

  QString kind_ = QStringLiteral("city");
  int cityId_ = 0;
  std::shared_ptr<CitySearchCubit> cities_;
  std::shared_ptr<DistrictSearchCubit> districts_;
  std::unique_ptr<DebounceMixin> debounce_;
  bool shown_ = true;
};

}  // namespace oklavo
