#pragma once
// The links that reach the running till from outside: the one it was started
// with (its command line) and those handed over while it runs (a second
// start of the program, the local hand-over socket, a test). The listener of
// the partner payment app's return links reads both.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace oklavo {

class DeepLinkSource : public QObject {
  Q_OBJECT

 public:
  // A link longer than this is dropped (logged) where it comes in.
  static constexpr qsizetype kMaxLinkLength = 4096;

  static DeepLinkSource& instance();

  // The first argument that reads as an absolute address ("scheme://...")
  // becomes the initial link; the others are ignored.
  void setInitialArguments(const QStringList& arguments);
  std::optional<QString> initialLink() const { return initial_; }
  // Hands the arguments of a later start over: each address among them is
  // delivered in order.
  void deliverArguments(const QStringList& arguments);
  // One link that arrived while the till runs. Until a listener is attached
  // the links wait (in order, at most kMaxWaiting) for `takeWaiting`.
  void deliver(const QString& link);
  QStringList takeWaiting();
  static constexpr int kMaxWaiting = 16;

  // The link as an address argument, or none.
  static std::optional<QString> linkIn(const QString& argument);

  void resetForTesting() {
    initial_.reset();
    waiting_.clear();
  }

  Q_SIGNAL void linkReceived(const QString& link);

 private:
  std::optional<QString> initial_;
  QStringList waiting_;
};

}  // namespace oklavo
