#pragma once
// State holders. A cubit holds one immutable state value and publishes every
// change. Emitting after close, or emitting a state equal to the current one,
// is ignored. A process-wide observer sees every creation, change and close.

#include <QObject>
#include <QString>
#include <functional>
#include <utility>

namespace oklavo {

class CubitCore;

// The global observer hook (one per process; tests may install their own).
class CubitObserver {
 public:
  virtual ~CubitObserver() = default;
  virtual void onCreate(const CubitCore&) {}
  virtual void onChange(const CubitCore&) {}
  virtual void onClose(const CubitCore&) {}
};

class CubitCore : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool closed READ isClosed NOTIFY closedChanged)

 public:
  ~CubitCore() override;

  bool isClosed() const { return closed_; }
  // The class name of the concrete cubit, for logs and the observer.
  virtual QString cubitName() const;

  // Closes the cubit: later emits are ignored. Closing twice does nothing.
  void close();

  static void setObserver(CubitObserver* observer);
  static CubitObserver* observer();

  Q_SIGNAL void stateChanged();
  Q_SIGNAL void closedChanged();

 protected:
  explicit CubitCore(QObject* parent = nullptr);
  void notifyCreated();
  void notifyChanged();
  virtual void onClose() {}

 private:
  bool closed_ = false;
};

template <typename State>
class BaseCubit : public CubitCore {
 public:
  using StateType = State;

  const State& state() const { return state_; }

  // Replaces the state and publishes it, unless the cubit is closed or the
  // new state equals the current one.
  void emit(State next) {
    if (isClosed()) return;
    if (next == state_) return;
    state_ = std::move(next);
    notifyChanged();
  }

 protected:
  explicit BaseCubit(State initial, QObject* parent = nullptr)
      : CubitCore(parent), state_(std::move(initial)) {
    notifyCreated();
  }

 private:
  State state_;
};

}  // namespace oklavo
