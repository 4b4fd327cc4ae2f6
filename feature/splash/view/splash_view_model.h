#pragma once
// The splash screen's bridge to QML: owns the splash's state holder for as
// long as the screen lives and starts its decision once the first frame is up.

#include <QObject>
#include <memory>
#include <QtQml/qqmlregistration.h>

namespace oklavo {

class SplashCubit;

class SplashViewModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool started READ started NOTIFY startedChanged)

 public:
  explicit SplashViewModel(QObject* parent = nullptr);
  ~SplashViewModel() override;

  bool started() const { return started_; }
  // Starts the decision with the screen's logical width; later calls do nothing.
  Q_INVOKABLE void start(double screenWidth);

  Q_SIGNAL void startedChanged();

 private:
  std::unique_ptr<SplashCubit> cubit_;
  bool started_ = false;
};

}  // namespace oklavo
