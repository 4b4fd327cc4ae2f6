#pragma once
// The landing screen of a signed-in user: the clock, the user's name for the
// avatar and the module buttons (sales or the table plan, the dashboard, the
// transaction history and the customers). The permission gates and the
// account menu are the kit's and the menu's own.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <QtQml/qqmlregistration.h>

#include "core/utils/clock.h"

namespace oklavo {

class AppRouter;

// The avatar's name parts: the text before the first space, and the other
// pieces joined by single spaces when there are at least two.
struct HomeUserName {
  QString firstName;
  std::optional<QString> lastName;
  bool operator==(const HomeUserName&) const = default;
};
HomeUserName splitHomeUserName(const std::optional<QString>& name);

// What the home screen reads and where it navigates; `ofRegistry` takes the
// registry's holders and the router on screen.
struct HomeLinks {
  std::function<std::shared_ptr<AppRouter>()> router;
  std::function<bool()> isRestaurant;
  std::function<std::optional<QString>()> userName;
  static HomeLinks ofRegistry();
};

class HomeViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // "HH:mm", the weekday and "dd MMMM yyyy" in Turkish; they change together
  // with the minute.
  Q_PROPERTY(QString time READ time NOTIFY clockChanged)
  Q_PROPERTY(QString day READ day NOTIFY clockChanged)
  Q_PROPERTY(QString date READ date NOTIFY clockChanged)
  // While false (the screen is not shown) the clock is not redrawn.
  Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
  Q_PROPERTY(QString firstName READ firstName NOTIFY userChanged)
  Q_PROPERTY(QString lastName READ lastName NOTIFY userChanged)

 public:
  explicit HomeViewModel(QObject* parent = nullptr);
  HomeViewModel(HomeLinks links, Clock& clock, TimerSource& timers, QObject* parent = nullptr);

  QString time() const { return time_; }
  QString day() const { return day_; }
  QString date() const { return date_; }
  bool active() const { return active_; }
  void setActive(bool active);
  QString firstName() const { return user_.firstName; }
  QString lastName() const { return user_.lastName.value_or(QString()); }
  // How often the clock texts were redrawn.
  int clockRedraws() const { return redraws_; }

  // "Satış Ekranı": the table plan over home in a restaurant, otherwise the
  // basket screen (phone) or the sales screen in place of home.
  Q_INVOKABLE void openSales(bool phoneLayout);
  // "Güncel Durum": the dashboard in place of home.
  Q_INVOKABLE void openDashboard();
  // "İşlemler" and "Müşteriler", over home.
  Q_INVOKABLE void openTransactions();
  Q_INVOKABLE void openCustomers();
  // Reads the cached user again (the screen calls it when it is shown).
  Q_INVOKABLE void refreshUser();

  Q_SIGNAL void clockChanged();
  Q_SIGNAL void activeChanged();
  Q_SIGNAL void userChanged();

 private:
  void tick();
  void redraw(const QDateTime& now);

  HomeLinks links_;
  Clock* clock_;
  TimerHandle ticker_;
  int shownMinute_ = -1;
  bool active_ = true;
  int redraws_ = 0;
  QString time_;
  QString day_;
  QString date_;
  HomeUserName user_;
};

}  // namespace oklavo
