#pragma once
// The count of the guest count sheet: it starts at the given value as it is
// (a bill of 25 guests shows 25) and every change through minus, plus or a
// quick choice is clamped to 1..20.

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class GuestCountModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count WRITE setInitial NOTIFY countChanged)
  Q_PROPERTY(QVariantList quickChoices READ quickChoices CONSTANT)

 public:
  static constexpr int kMin = 1;
  static constexpr int kMax = 20;
  using QObject::QObject;

  int count() const { return count_; }
  void setInitial(int value);
  QVariantList quickChoices() const { return {2, 4, 6, 10}; }
  Q_INVOKABLE void minus() { change(count_ - 1); }
  Q_INVOKABLE void plus() { change(count_ + 1); }
  Q_INVOKABLE void choose(int value) { change(value); }

  Q_SIGNAL void countChanged();

 private:
  void change(int value);
  int count_ = 2;
};

}  // namespace oklavo
