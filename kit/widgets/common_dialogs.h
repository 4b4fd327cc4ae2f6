#pragma once
// The shared dialogs' rules: the sizes of the confirmation and table-sheet
// frames, the date picker's month page, and the tutorial dialog's video,
// which is prepared (not played) while the dialog is shown.

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqml.h>
#include <functional>
#include <memory>

#include "core/utils/clock.h"
#include "l10n/dialog_texts_tr.h"

namespace oklavo {

namespace dialog_sizes {
// Confirmation and date dialogs: at most 480 wide, 16 from both edges.
double confirmWidth(double screenWidth);
// The table sheets' frame: `maxWidth` (420; 360 for the guest count), less
// when the window is narrower than it plus 32.
double tableManagementWidth(double windowWidth, double maxWidth = 420);
// Their height: the window height less 96, between 360 and 620.
double tableManagementBoundedHeight(double windowHeight);
}  // namespace dialog_sizes

// The texts of the shared dialogs, as the QML singleton `DialogTexts`.
class DialogTextsObject : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(DialogTexts)
  QML_SINGLETON
  Q_PROPERTY(QString pickDate READ pickDate CONSTANT)
  Q_PROPERTY(QString today READ today CONSTANT)
  Q_PROPERTY(QString cancel READ cancel CONSTANT)
  Q_PROPERTY(QString tutorialTitle READ tutorialTitle CONSTANT)
  Q_PROPERTY(QString tutorialDescription READ tutorialDescription CONSTANT)
  Q_PROPERTY(QString videoFailed READ videoFailed CONSTANT)
  Q_PROPERTY(QString customersTitle READ customersTitle CONSTANT)
  Q_PROPERTY(QString addNewCustomer READ addNewCustomer CONSTANT)
  Q_PROPERTY(QString save READ save CONSTANT)
  Q_PROPERTY(QString searchCustomer READ searchCustomer CONSTANT)
  Q_PROPERTY(QString noCustomerFound READ noCustomerFound CONSTANT)
  Q_PROPERTY(QString retry READ retry CONSTANT)
  Q_PROPERTY(QString missingInfoTitle READ missingInfoTitle CONSTANT)
  Q_PROPERTY(QString missingInfoMessage READ missingInfoMessage CONSTANT)
  Q_PROPERTY(QString giveUp READ giveUp CONSTANT)
  Q_PROPERTY(QString edit READ edit CONSTANT)
 public:
  using QObject::QObject;
  static QString pickDate() { return dialog_texts::pickDate(); }
  static QString today() { return dialog_texts::today(); }
  static QString cancel() { return dialog_texts::cancel(); }
  static QString tutorialTitle() { return dialog_texts::tutorialTitle(); }
  static QString tutorialDescription() { return dialog_texts::tutorialDescription(); }
  static QString videoFailed() { return dialog_texts::videoFailed(); }
  static QString customersTitle() { return dialog_texts::customersTitle(); }
  static QString addNewCustomer() { return dialog_texts::addNewCustomer(); }
  static QString save() { return dialog_texts::save(); }
  static QString searchCustomer() { return dialog_texts::searchCustomer(); }
  static QString noCustomerFound() { return dialog_texts::noCustomerFound(); }
  static QString retry() { return dialog_texts::retry(); }
  static QString missingInfoTitle() { return dialog_texts::missingInfoTitle(); }
  static QString missingInfoMessage() { return dialog_texts::missingInfoMessage(); }
  static QString giveUp() { return dialog_texts::giveUp(); }
  static QString edit() { return dialog_texts::edit(); }

  Q_INVOKABLE double confirmWidth(double screenWidth) const { return dialog_sizes::confirmWidth(screenWidth); }
  Q_INVOKABLE double tableManagementWidth(double windowWidth, double maxWidth) const {
    return dialog_sizes::tableManagementWidth(windowWidth, maxWidth);
  }
  Q_INVOKABLE double tableManagementBoundedHeight(double windowHeight) const {
    return dialog_sizes::tableManagementBoundedHeight(windowHeight);
  }
};

// The date picker: one month page between `firstDate` and `lastDate`, the
// initial date selected. A day closes the dialog with that date, "Bugün"
// with today (from the clock, not checked against the limits), "İptal" and
// the close box without a date.
//
// In `rangeMode` the initial date to `rangeEnd` shows selected and two days
// are picked: the first tap marks the start, the second closes with the
// range (`rangePicked`); a second tap before the start moves the start, the
// same day twice is a one-day range, and a start on the last day closes at
// once. "Bugün" closes with the start marked (or today) to today.
class DatePickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool rangeMode READ rangeMode WRITE setRangeMode NOTIFY changed)
  Q_PROPERTY(QDateTime rangeEnd READ rangeEndDateTime WRITE setRangeEndDateTime NOTIFY changed)
  // The limits and the initial date as QML dates (local midnight); an
  // invalid initial date selects nothing.
  Q_PROPERTY(QDateTime firstDate READ firstDateTime WRITE setFirstDateTime NOTIFY changed)
  Q_PROPERTY(QDateTime lastDate READ lastDateTime WRITE setLastDateTime NOTIFY changed)
  Q_PROPERTY(QDateTime initialDate READ initialDateTime WRITE setInitialDateTime NOTIFY changed)
  Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY changed)
  // Six weeks from Monday: {day, iso, inMonth, enabled, selected, today}.
  Q_PROPERTY(QVariantList days READ days NOTIFY changed)
  Q_PROPERTY(QStringList weekdayNames READ weekdayNames CONSTANT)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY changed)
 public:
  explicit DatePickerModel(QObject* parent = nullptr);
  // `clock` gives today; the system clock when null.
  DatePickerModel(QDate firstDate, QDate initialDate, QDate lastDate, const Clock* clock, QObject* parent = nullptr);

  QDate firstDate() const { return first_; }
  QDate lastDate() const { return last_; }
  QDate initialDate() const { return initial_; }
  void setFirstDate(QDate date);
  void setLastDate(QDate date);
  void setInitialDate(QDate date);
  QDateTime firstDateTime() const { return QDateTime(first_, QTime(0, 0)); }
  QDateTime lastDateTime() const { return QDateTime(last_, QTime(0, 0)); }
  QDateTime initialDateTime() const { return initial_.isValid() ? QDateTime(initial_, QTime(0, 0)) : QDateTime(); }
  void setFirstDateTime(const QDateTime& date) { setFirstDate(date.toLocalTime().date()); }
  void setLastDateTime(const QDateTime& date) { setLastDate(date.toLocalTime().date()); }
  void setInitialDateTime(const QDateTime& date) { setInitialDate(date.isValid() ? date.toLocalTime().date() : QDate()); }
  bool rangeMode() const { return rangeMode_; }
  void setRangeMode(bool on);
  QDate rangeEnd() const { return rangeEnd_; }
  void setRangeEnd(QDate date);
  QDateTime rangeEndDateTime() const { return rangeEnd_.isValid() ? QDateTime(rangeEnd_, QTime(0, 0)) : QDateTime(); }
  void setRangeEndDateTime(const QDateTime& date) { setRangeEnd(date.isValid() ? date.toLocalTime().date() : QDate()); }
  // The start the first tap marked in range mode (invalid before it).
  QDate markedStart() const { return marked_; }
  // Forgets the marked start (the dialog shown again).
  Q_INVOKABLE void clearMark();
  // The month shown: the initial date's, else today's, kept within the limits.
  QDate shownMonth() const { return month_; }
  QString monthTitle() const;
  QVariantList days() const;
  static QStringList weekdayNames();
  bool canGoBack() const;
  bool canGoForward() const;

  Q_INVOKABLE void previousMonth();
  Q_INVOKABLE void nextMonth();
  // A day of the page ("2026-12-15"); days outside the limits are refused.
  Q_INVOKABLE void pickDay(const QString& isoDate);
  Q_INVOKABLE void pickToday();
  Q_INVOKABLE void cancel();

  // The dialog's result: a date, or `dismissed` without one.
  Q_SIGNAL void picked(QDate date);
  Q_SIGNAL void rangePicked(QDate first, QDate last);
  Q_SIGNAL void dismissed();
  Q_SIGNAL void changed();

 private:
  void resetMonth();
  QDate today() const;

  const Clock* clock_ = nullptr;
  QDate first_{2000, 1, 1};
  QDate last_{2100, 1, 1};
  QDate initial_;
  QDate month_;
  bool rangeMode_ = false;
  QDate rangeEnd_;
  QDate marked_;
};

// The video of the tutorial dialog. `prepare` loads it without playing;
// exactly one of `prepared` or `failed` follows, unless it is destroyed first.
class VideoController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void prepare(const QUrl& url) = 0;
  Q_SIGNAL void prepared();
  Q_SIGNAL void failed();
};

// Qt Multimedia's player (the media module, loaded on the first video) as
// the video controller.
std::unique_ptr<VideoController> makeMediaVideoController();

class TutorialIntroModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString videoUrl READ videoUrl WRITE setVideoUrl NOTIFY videoUrlChanged)
  Q_PROPERTY(QString description READ description CONSTANT)
  Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
  Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
  Q_PROPERTY(QObject* player READ player NOTIFY stateChanged)
 public:
  using ControllerFactory = std::function<std::unique_ptr<VideoController>()>;

  explicit TutorialIntroModel(QObject* parent = nullptr);
  TutorialIntroModel(ControllerFactory factory, QObject* parent = nullptr);
  ~TutorialIntroModel() override;

  QString videoUrl() const { return url_; }
  // Set once, when the dialog is created: starts preparing the video.
  void setVideoUrl(const QString& url);
  QString description() const { return dialog_texts::tutorialDescription(); }
  bool failed() const { return failed_; }
  bool ready() const { return ready_; }
  // The controller while there is one (none after a failure or teardown).
  QObject* player() const { return controller_.get(); }
  bool hasController() const { return controller_ != nullptr; }

  // The dialog goes: the controller is released.
  Q_INVOKABLE void teardown();

  Q_SIGNAL void videoUrlChanged();
  Q_SIGNAL void stateChanged();

 private:
  void fail();

  ControllerFactory factory_;
  QString url_;
  std::unique_ptr<VideoController> controller_;
  bool failed_ = false;
  bool ready_ = false;
  bool tornDown_ = false;
};

}  // namespace oklavo
