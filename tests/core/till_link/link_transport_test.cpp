// The delivery rules every link transport shares: what came before the
// listener is handed to it first, in order; a delivery never re-enters the
// listener; a failure reports its error and then the one end; nothing comes
// after the end; and a listener may destroy the transport while it runs.

#include "core/till_link/link_transport.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace oklavo {
namespace {

// A transport whose peer is the test.
class ScriptedLinkTransport final : public LinkTransport {
 public:
  void send(const QString& frame) override {
    // Asked before the frame is recorded, so a frame sent after the end throws and leaves the sent
    // list unchanged.
    if (hasEnded()) throw LinkTransportClosed();
    sent << frame;
  }
  // A QCoro task starts running at once, so finish has already been called when close returns,
  // even if nobody awaits the task.
  QCoro::Task<void> close(std::optional<int> = std::nullopt) override {
    finish();
    co_return;
  }
  std::optional<int> closeCode() const override { return std::nullopt; }
  std::optional<QString> closeReason() const override { return std::nullopt; }

  void peerSends(LinkFrame frame) { deliver(std::move(frame)); }
  void peerFails(const QString& why) { fail(why); }
  void peerCloses() { finish(); }

  QStringList sent;
};

// What the listener saw, as one line per event.
struct LinkEventLog {
  QStringList events;
  LinkFrameSink sink(std::function<void(const LinkFrame&)> alsoOnFrame = {}) {
    // The callbacks keep a pointer to this log, so it must stay alive and in place for as long as
    // events can arrive.
    return {[this, alsoOnFrame](const LinkFrame& frame) {
              if (const auto* text = std::get_if<QString>(&frame)) {
                events << QStringLiteral("frame ") + *text;
              } else {
                events << QStringLiteral("bytes ") + QString::number(std::get<QByteArray>(frame).size());
              }
              // Runs last, after the entry is logged: it may send, close or even destroy the
              // transport, and nothing is used here afterwards.
              if (alsoOnFrame) alsoOnFrame(frame);
            },
            [this](const QString& error) { events << QStringLiteral("error ") + error; },
            [this] { events << QStringLiteral("done"); }};
  }
};

TEST(LinkTransportTest, DeliveryFollowsTheSharedRules) {
  struct Row {
    const char* name;
    std::function<void(ScriptedLinkTransport&, LinkEventLog&)> run;
    QStringList expected;
  };
  const std::vector<Row> rows = {
      {"items before the listener come first, in order, then the end",
       [](ScriptedLinkTransport& t, LinkEventLog& log) {
         t.peerSends(QStringLiteral("a"));
         t.peerSends(QByteArray("xyz"));
         t.peerCloses();
         // Dropped and not queued: the end counts from peerCloses, although no listener has been
         // told of it yet.
         t.peerSends(QStringLiteral("after the end"));
         t.listen(log.sink());
       },
       {QStringLiteral("frame a"), QStringLiteral("bytes 3"), QStringLiteral("done")}},
      {"a failure reports its error and ends once",
       [](ScriptedLinkTransport& t, LinkEventLog& log) {
         t.listen(log.sink());
         t.peerSends(QStringLiteral("a"));
         t.peerFails(QStringLiteral("socket reset"));
         // The first failure has already ended the transport, so this one and the close below add
         // neither an error nor a second done.
         t.peerFails(QStringLiteral("again"));
         t.peerCloses();
       },
       {QStringLiteral("frame a"), QStringLiteral("error socket reset"), QStringLiteral("done")}},
      {"an item received inside the listener waits for it to return",
       [](ScriptedLinkTransport& t, LinkEventLog& log) {
         bool once = false;
         // The flag is captured by value and lives inside the stored callback; it stops the inner
         // frame from sending yet another one.
         t.listen(log.sink([&t, &log, once](const LinkFrame&) mutable {
           if (once) return;
           once = true;
           // The listener is still running here, so this frame has to wait, which puts "listener
           // returns" ahead of "frame inner" in the log.
           t.peerSends(QStringLiteral("inner"));
           log.events << QStringLiteral("listener returns");
         }));
         t.peerSends(QStringLiteral("outer"));
       },
       {QStringLiteral("frame outer"), QStringLiteral("listener returns"), QStringLiteral("frame inner")}},
      {"closing from inside the listener ends after the current item",
       [](ScriptedLinkTransport& t, LinkEventLog& log) {
         t.peerSends(QStringLiteral("1"));
         t.peerSends(QStringLiteral("2"));
         // Called on frame 1 while frame 2 is queued: frame 2 is still delivered, and done follows
         // it. The second close, on frame 2, adds no further done.
         t.listen(log.sink([&t](const LinkFrame&) { auto closing = t.close(); }));
       },
       {QStringLiteral("frame 1"), QStringLiteral("frame 2"), QStringLiteral("done")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedLinkTransport transport;
    LinkEventLog log;
    row.run(transport, log);
    EXPECT_EQ(log.events, row.expected);
    // Works one way only: if done is expected, the transport must have ended. The row with the
    // inner frame expects no done and passes with the transport still open.
    EXPECT_TRUE(transport.hasEnded() || !row.expected.contains(QStringLiteral("done")));
  }
}

TEST(LinkTransportTest, AListenerMayDestroyTheTransportWhileItRuns) {
  auto transport = std::make_unique<ScriptedLinkTransport>();
  LinkEventLog log;
  transport->peerSends(QStringLiteral("1"));
  transport->peerSends(QStringLiteral("2"));
  transport->peerCloses();
  // Destroyed on the first item: nothing more is delivered, nothing touches
  // the freed transport.
  transport->listen(log.sink([&transport](const LinkFrame&) { transport.reset(); }));
  // Frame 2 and the end were queued as well, but go with the transport, so not even done is
  // logged.
  EXPECT_EQ(log.events, QStringList{QStringLiteral("frame 1")});
  EXPECT_EQ(transport, nullptr);
}

TEST(LinkTransportTest, SendingAfterTheEndThrows) {
  ScriptedLinkTransport transport;
  transport.send(QStringLiteral("ok"));
  // No listener is attached, so the end must take effect here and not only once done is delivered.
  transport.peerCloses();
  EXPECT_THROW(transport.send(QStringLiteral("late")), LinkTransportClosed);
  EXPECT_EQ(transport.sent, QStringList{QStringLiteral("ok")});
}

}  // namespace
}  // namespace oklavo
