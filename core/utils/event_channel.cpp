/*
 * Maps channel names to native sources in one process-wide registry. Listening looks the source
 * up, starts it with the sink and wraps the stop function it returns in a subscription.
 */
#include "core/utils/event_channel.h"

#include "core/utils/method_channel.h"

namespace oklavo {

EventChannelRegistry& EventChannelRegistry::instance() {
  static EventChannelRegistry registry;
  return registry;
}

void EventChannelRegistry::setSource(const QString& channel, Source source) { sources_[channel] = std::move(source); }

void EventChannelRegistry::removeSource(const QString& channel) { sources_.erase(channel); }

EventChannelRegistry::Source EventChannelRegistry::source(const QString& channel) const {
  const auto found = sources_.find(channel);
  return found == sources_.end() ? Source() : found->second;
}

std::unique_ptr<EventSubscription> EventChannel::listen(EventSink sink) const {
  // A copy, so the source stays callable even if starting it changes the registry.
  const EventChannelRegistry::Source source = EventChannelRegistry::instance().source(name_);
  if (!source) throw MissingPluginException(QStringLiteral("listen"), name_);
  return std::make_unique<EventSubscription>(source(std::move(sink)));
}

}  // namespace oklavo
