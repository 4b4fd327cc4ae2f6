#pragma once
// Named event channels from the native side of the application: a stream of
// events (a received chunk of bytes, a device plugged in) that the native
// side pushes while someone listens. Each channel name maps to at most one
// native source in the process-wide registry; tests and stand-ins install
// theirs there. A source starts sending when it is listened to and stops
// when the listener cancels.

#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace oklavo {

// Where a source delivers: events, a native error (code, message), the end.
struct EventSink {
  std::function<void(const QVariant& event)> event;
  std::function<void(const QString& code, const QString& message)> error;
  std::function<void()> done;
};

// One listener's subscription; cancelling (or dropping it) stops delivery.
class EventSubscription {
 public:
  explicit EventSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~EventSubscription() { cancel(); }
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;
  void cancel() {
    if (auto c = std::move(cancel_)) {
      cancel_ = nullptr;
      c();
    }
  }

 private:
  std::function<void()> cancel_;
};

class EventChannelRegistry {
 public:
  // Starts delivering to the sink; the returned function stops it.
  using Source = std::function<std::function<void()>(EventSink sink)>;

  static EventChannelRegistry& instance();

  void setSource(const QString& channel, Source source);
  void removeSource(const QString& channel);
  Source source(const QString& channel) const;

 private:
  std::map<QString, Source> sources_;
};

class EventChannel {
 public:
  explicit EventChannel(QString name) : name_(std::move(name)) {}
  const QString& name() const { return name_; }

  // Throws MissingPluginException (core/utils/method_channel.h) when no
  // native source is installed for the channel.
  std::unique_ptr<EventSubscription> listen(EventSink sink) const;

 private:
  QString name_;
};

}  // namespace oklavo
