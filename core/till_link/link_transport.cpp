/*
 * Queues what a transport receives and hands it to the listener one event at a time. Frames, the
 * error and the end share one queue, which keeps them in order. Events wait there until a listener
 * is set.
 */
#include "core/till_link/link_transport.h"

namespace oklavo {

LinkTransport::LinkTransport() : alive_(std::make_shared<bool>(true)) {}

LinkTransport::~LinkTransport() { *alive_ = false; }

void LinkTransport::listen(LinkFrameSink sink) {
  sink_ = std::make_shared<LinkFrameSink>(std::move(sink));
  drain();
}

void LinkTransport::deliver(LinkFrame frame) {
  if (ended_) return;
  pending_.push_back({Event::Kind::frame, std::move(frame), {}});
  drain();
}

void LinkTransport::fail(const QString& error) {
  if (ended_) return;
  // Queued before `finish` adds the end, so the listener hears of the error first; `finish` also
  // does the draining.
  pending_.push_back({Event::Kind::error, {}, error});
  finish();
}

void LinkTransport::finish() {
  if (ended_) return;
  ended_ = true;
  pending_.push_back({Event::Kind::done, {}, {}});
  drain();
}

void LinkTransport::drain() {
  // A call made from inside a callback returns here, and the loop already running picks up its
  // event.
  if (!sink_ || draining_) return;
  draining_ = true;
  const std::shared_ptr<bool> alive = alive_;
  while (!pending_.empty()) {
    Event event = std::move(pending_.front());
    pending_.pop_front();
    // The listener may replace itself or destroy this transport while it
    // runs: hold it for the call, and stop once the transport is gone.
    const std::shared_ptr<LinkFrameSink> sink = sink_;
    switch (event.kind) {
      case Event::Kind::frame:
        if (sink->frame) sink->frame(event.frame);
        break;
      case Event::Kind::error:
        if (sink->error) sink->error(event.error);
        break;
      case Event::Kind::done:
        if (sink->done) sink->done();
        break;
    }
    if (!*alive) return;
  }
  draining_ = false;
}

}  // namespace oklavo
