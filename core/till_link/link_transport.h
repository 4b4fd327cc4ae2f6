#pragma once
// The link transport: one conversation between one linked ("slave") till
// and its master, whichever path it runs on (the shop's LAN web socket, or a
// pairing on the cloud relay). The session code and the pairing client talk
// only to this interface, so they never know the path.
//
//   listen(sink)   the one listener of the received frames. Each received
//                  item goes to `sink.frame` in order: a text frame as a
//                  QString, a binary frame (only a LAN peer can send one) as
//                  a QByteArray. When the transport has closed, for any
//                  reason (the peer closed, this side closed, it failed),
//                  `sink.done` is called once; a failure first calls
//                  `sink.error` with a short text. Items that arrive before
//                  the listener is set are kept and handed to it first, and
//                  so is the end.
//   send(text)     queues one text frame and returns at once. Throws a
//                  `std::runtime_error` when the transport can no longer
//                  send (`LinkTransportClosed` here; the relay transport
//                  throws `RelaySendException` with `notConnected`).
//                  Callers catch it and treat it as a failed send.
//   close(code)    closes the transport; the LAN transport puts the code in
//                  its close frame (none: a close frame without status). A
//                  second close is harmless.
//   closeCode(),   once `done` was called: the code and reason text the
//   closeReason()  peer's close frame carried (LAN), none when it carried
//                  none; the relay transport always reports none.
//
// "Closed" means, for every user, that `done` was called; nothing else is
// waited for. A transport is created open, ends once and is never reopened.
//
// The delivery rules are kept here, in the base, so that every transport
// behaves alike: deliveries never re-enter the listener (an item received
// while the listener runs is handed over after it returns), and a listener
// may destroy the transport from inside a callback; nothing is delivered
// after that.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

namespace oklavo {

using LinkFrame = std::variant<QString, QByteArray>;

struct LinkFrameSink {
  std::function<void(const LinkFrame& frame)> frame;
  std::function<void(const QString& error)> error;
  std::function<void()> done;
};

// Sending on a transport that has closed.
class LinkTransportClosed : public std::runtime_error {
 public:
  LinkTransportClosed() : std::runtime_error("LinkTransportClosed") {}
};

class LinkTransport {
 public:
  LinkTransport();
  virtual ~LinkTransport();
  LinkTransport(const LinkTransport&) = delete;
  LinkTransport& operator=(const LinkTransport&) = delete;

  // Sets the one listener; a second call replaces it.
  void listen(LinkFrameSink sink);
  virtual void send(const QString& frame) = 0;
  virtual QCoro::Task<void> close(std::optional<int> code = std::nullopt) = 0;
  virtual std::optional<int> closeCode() const = 0;
  virtual std::optional<QString> closeReason() const = 0;

  // The end has been reached (`done` was or will be called).
  bool hasEnded() const { return ended_; }

 protected:
  // For the implementations: a received item; a failure; the end. Items
  // after the end are ignored, and so is a second end.
  void deliver(LinkFrame frame);
  void fail(const QString& error);
  void finish();

 private:
  struct Event {
    enum class Kind { frame, error, done } kind;
    LinkFrame frame;
    QString error;
  };
  void drain();

  std::shared_ptr<LinkFrameSink> sink_;
  bool draining_ = false;
  bool ended_ = false;
  std::deque<Event> pending_;
  std::shared_ptr<bool> alive_;
};

}  // namespace oklavo
