// Chunking of relay frames: where the pieces are cut, that any order of
// arrival joins them back, the verdict on every kind of hostile chunk, the
// assembly time-out on the test's clock, and that what a flood of chunks can
// make the reassembler hold stays bounded (measured on the heap).

#include "core/till_link/relay_frame_chunks.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <numeric>
#include <nlohmann/json.hpp>
#include <random>

#include "core/config/diagnostic_switches.h"
#include "core/diagnostics/relay_file_log.h"
#include "tests/support/manual_clock.h"

namespace oklavo {
namespace {

using Limits = RelayChunkingLimits;

// Tests both ends of relay chunking: the chunker cuts a long frame into JSON chunks, and the
// reassembler collects them by pairing and id until the last missing piece brings the frame out.
// The helper writes chunks by hand and takes index, count and data as free JSON values, so that a
// row can send a wrong type or range. Time passes only through the manual clock, which makes the
// time-outs exact. Besides the frames delivered, the tests watch the counters for rejections,
// frames in flight and bytes held, which must fall back to zero once nothing is pending.
QString chunkText(const std::string& id, nlohmann::json i, nlohmann::json n, nlohmann::json data) {
  // Members are written in the order they are set, so the text begins with the id as
  // looksLikeChunk expects. A plain json object sorts its keys and would begin with data.
  nlohmann::ordered_json chunk;
  chunk["id"] = id;
  chunk["i"] = std::move(i);
  chunk["n"] = std::move(n);
  chunk["data"] = std::move(data);
  return QString::fromStdString(chunk.dump());
}

// Sizes are taken after parsing, so they count the UTF-8 bytes of each piece without the escapes
// of the chunk text.
std::vector<qint64> pieceSizes(const QStringList& chunks) {
  std::vector<qint64> sizes;
  for (const QString& chunk : chunks) {
    sizes.push_back(qint64(nlohmann::json::parse(chunk.toStdString())["data"].get<std::string>().size()));
  }
  return sizes;
}

TEST(RelayFrameChunkerTest, CutsAtTheLimitsAndOnlyAboveTheWholeFrameSize) {
  struct Row {
    qint64 bytes;
    std::vector<qint64> expected;  // empty: sent whole
  };
  // The largest frame divides evenly: 128 x 65,536 = 8,388,608 bytes, so there is no short piece
  // at the end.
  const std::vector<qint64> ofFullFrame = [] {
    std::vector<qint64> sizes(128, Limits::pieceBytes);
    return sizes;
  }();
  // The limit for a whole frame is two full pieces, 131,072 bytes. A frame of that size goes out
  // uncut; one byte more gives 65,536 + 65,536 + 1.
  const std::vector<Row> rows = {
      {10, {}},
      {Limits::maxWholeFrameBytes, {}},
      {Limits::maxWholeFrameBytes + 1, {65'536, 65'536, 1}},
      {Limits::maxFrameBytes, ofFullFrame},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.bytes);
    // An ASCII letter is one byte in UTF-8, so the number of characters is the number of bytes.
    const QString frame(qsizetype(row.bytes), QLatin1Char('a'));
    const QStringList out = RelayFrameChunker::split(frame);
    if (row.expected.empty()) {
      ASSERT_EQ(out, QStringList{frame});
      continue;
    }
    EXPECT_EQ(pieceSizes(out), row.expected);
    // Every chunk names the same id and its own index, and begins as the
    // receiver's test expects.
    const auto first = nlohmann::json::parse(out.front().toStdString());
    for (qsizetype i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(RelayFrameChunker::looksLikeChunk(out[i]));
      const auto chunk = nlohmann::json::parse(out[i].toStdString());
      EXPECT_EQ(chunk["id"], first["id"]);
      EXPECT_EQ(chunk["i"], i);
      EXPECT_EQ(chunk["n"], out.size());
    }
    // 36 characters stay within the 64 that the reassembler accepts for an id.
    EXPECT_EQ(first["id"].get<std::string>().size(), 36u);
  }
}

// Both frames are one byte over the limit: 8,388,609 ASCII letters, and 2,796,203 letters of three
// bytes, which make the same 8,388,609.
TEST(RelayFrameChunkerTest, RefusesAFrameAboveTheLargestSize) {
  const QString frame(qsizetype(Limits::maxFrameBytes + 1), QLatin1Char('a'));
  // Caught by hand because the size, the limit and the text of the exception are checked too.
  try {
    RelayFrameChunker::split(frame);
    FAIL() << "no exception";
  } catch (const RelayFrameTooLargeException& e) {
    EXPECT_EQ(e.size(), Limits::maxFrameBytes + 1);
    EXPECT_EQ(e.limit(), Limits::maxFrameBytes);
    EXPECT_STREQ(e.what(), "RelayFrameTooLargeException(size: 8388609, limit: 8388608)");
  }
  // Counted in UTF-8 bytes, not characters: 2,796,203 three-byte letters.
  EXPECT_THROW(RelayFrameChunker::split(QString(2'796'203, QChar(0x20AC))), RelayFrameTooLargeException);
}

TEST(RelayFrameChunkerTest, ACharacterAcrossAPieceBoundaryMovesWholeAndAnyOrderJoinsBack) {
  // "€" takes three bytes; with one ASCII letter in front, one of them
  // straddles every 65,536-byte boundary.
  QString frame = QStringLiteral("{\"v\":1,\"payload\":\"x");
  // 9 bytes a round.
  for (int k = 0; k < 33'400; ++k) frame += QStringLiteral("€ğ😀");
  // Every character the chunk text must escape, across the frame.
  for (int k = 0; k < 0x20; ++k) frame.insert(k * 9'001, QChar(k));
  // The position must not fall inside the surrogate pair of 😀, or the frame could not survive
  // UTF-8. Eight characters were inserted before it and the opening has 19: 70,000 - 8 - 19 =
  // 69,973, which leaves 1 when divided by the 4 units of a round, so the text lands between € and
  // ğ. The step of 9,001 above keeps to the same gap, as each insertion moves the rest by one.
  frame.insert(70'000, QStringLiteral("\\\"\\"));
  frame += QStringLiteral("\"}");
  const QStringList chunks = RelayFrameChunker::split(frame);
  // The 33,400 rounds alone are 300,600 bytes, about 4.6 pieces, so at least five are needed.
  ASSERT_GE(chunks.size(), 5);
  // At most, not exactly: a piece ends a few bytes early when the next character would cross its
  // limit.
  for (const qint64 size : pieceSizes(chunks)) EXPECT_LE(size, Limits::pieceBytes);
  for (const QString& chunk : chunks) {
    // Strict decoding of every piece: no replacement character appeared.
    const auto data = nlohmann::json::parse(chunk.toStdString())["data"].get<std::string>();
    EXPECT_FALSE(QString::fromStdString(data).contains(QChar(0xFFFD)));
  }

  // The fixed seed repeats the same shuffles on each run, so a failing order can be reproduced.
  std::mt19937 random(7);
  std::vector<std::vector<int>> orders;
  std::vector<int> order(std::size_t(chunks.size()));
  std::iota(order.begin(), order.end(), 0);
  // Five orders in all: as sent, reversed, and three shuffles, each made from the one before.
  orders.push_back(order);
  orders.emplace_back(order.rbegin(), order.rend());
  for (int k = 0; k < 3; ++k) {
    std::shuffle(order.begin(), order.end(), random);
    orders.push_back(order);
  }
  testing::ManualClock clock;
  // One reassembler takes all five orders, with the same pairing and id each time. Anything left
  // of a delivered frame would turn the next round's pieces into duplicates.
  RelayFrameReassembler reassembler(&clock);
  for (const auto& arrival : orders) {
    std::optional<QString> joined;
    for (std::size_t k = 0; k < arrival.size(); ++k) {
      joined = reassembler.accept(QStringLiteral("p-1"), chunks[arrival[k]]);
      if (k + 1 < arrival.size()) {
        ASSERT_FALSE(joined) << "delivered before the last piece";
      }
    }
    ASSERT_TRUE(joined);
    EXPECT_EQ(*joined, frame);
    EXPECT_EQ(reassembler.partialFrames(), 0);
    EXPECT_EQ(reassembler.heldBytes(), 0);
  }
}

// The test is on the literal start of the text: the first sample is not complete JSON and still
// passes, while a blank after the brace is enough to fail.
TEST(RelayFrameChunkerTest, OnlyTheChunkPrefixLooksLikeAChunk) {
  EXPECT_TRUE(RelayFrameChunker::looksLikeChunk(QStringLiteral("{\"id\":\"x\"")));
  EXPECT_FALSE(RelayFrameChunker::looksLikeChunk(QStringLiteral("{\"v\":1,\"type\":\"PING\"}")));
  EXPECT_FALSE(RelayFrameChunker::looksLikeChunk(QStringLiteral("{ \"id\":\"x\"")));
  EXPECT_FALSE(RelayFrameChunker::looksLikeChunk(QString()));
}

// One step of a hostile exchange: a chunk under a pairing, or time passing.
struct Step {
  QString pairing;
  QString text;
  // A value above zero makes the step a wait, and its pairing and text are then ignored.
  qint64 advanceMs = 0;
};
Step chunk(const QString& text, const QString& pairing = QStringLiteral("p-1")) { return {pairing, text, 0}; }
Step wait(qint64 ms) { return {{}, {}, ms}; }

struct HostileRow {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> delivered;  // the frames that came out, in order
  // Reasons left out of the map must have a count of zero.
  std::map<RelayChunkRejection, qint64> rejections;
  int partialsLeft = 0;
};

TEST(RelayFrameReassemblerTest, HostileChunksGetTheirVerdict) {
  const std::string id = "5b0c2f4e-1d7a-4c9e-9a53-0e6f8a1b2c3d";
  using R = RelayChunkRejection;
  // Together 9,000,000 bytes, more than one frame may have (8,388,608) and more than may be held
  // at once. In the last row the 4,000,000 are refused while the 5,000,000 already held stay, so
  // that frame can still be finished with its z.
  const std::string big(5'000'000, 'b');
  const std::string mid(4'000'000, 'm');
  // What remains after a rejection differs by row. When index 0 comes again with other data, the
  // whole frame is dropped; pieces 1 and 2 then open a new one that lacks piece 0, hence one
  // partial left. A piece naming another count drops the frame and opens none. After a time-out, b
  // at index 1 begins afresh and z at index 0 completes it as zb, without the old a. The count of
  // 2 to the power 63 does not fit a signed 64-bit number and must be refused, not wrapped.
  const std::vector<HostileRow> rows = {
      {"in order", {chunk(chunkText(id, 0, 2, "ab")), chunk(chunkText(id, 1, 2, "cd"))}, {"abcd"}, {}, 0},
      {"out of order", {chunk(chunkText(id, 2, 3, "e")), chunk(chunkText(id, 0, 3, "a")), chunk(chunkText(id, 1, 3, "c"))},
       {"ace"}, {}, 0},
      {"duplicate keeps the frame",
       {chunk(chunkText(id, 0, 2, "ab")), chunk(chunkText(id, 0, 2, "ab")), chunk(chunkText(id, 1, 2, "cd"))},
       {"abcd"}, {{R::duplicate, 1}}, 0},
      {"overlapping index with other data loses the frame",
       {chunk(chunkText(id, 0, 3, "ab")), chunk(chunkText(id, 0, 3, "xy")), chunk(chunkText(id, 1, 3, "cd")),
        chunk(chunkText(id, 2, 3, "ef"))},
       {}, {{R::inconsistent, 1}}, 1},
      {"other count for the same id", {chunk(chunkText(id, 0, 2, "ab")), chunk(chunkText(id, 1, 3, "cd"))}, {},
       {{R::inconsistent, 1}}, 0},
      {"missing piece is never delivered and times out",
       {chunk(chunkText(id, 0, 3, "a")), chunk(chunkText(id, 2, 3, "c")), wait(29'999)}, {}, {}, 1},
      {"missing piece times out at 30 s",
       {chunk(chunkText(id, 0, 3, "a")), chunk(chunkText(id, 2, 3, "c")), wait(30'000)}, {}, {{R::timeout, 1}}, 0},
      {"a late last piece starts a new frame",
       {chunk(chunkText(id, 0, 2, "a")), wait(30'000), chunk(chunkText(id, 1, 2, "b")), chunk(chunkText(id, 0, 2, "z"))},
       {"zb"}, {{R::timeout, 1}}, 0},
      {"count 0", {chunk(chunkText(id, 0, 0, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"count 1", {chunk(chunkText(id, 0, 1, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"count 513", {chunk(chunkText(id, 0, 513, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"huge count", {chunk(chunkText(id, 0, std::uint64_t(1) << 63, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"huge count as a real number", {chunk(chunkText(id, 0, 1e300, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"negative count", {chunk(chunkText(id, 0, -2, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"index equal to the count", {chunk(chunkText(id, 2, 2, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"negative index", {chunk(chunkText(id, -1, 2, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"index as a real number", {chunk(chunkText(id, 1.0, 2, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"empty id", {chunk(chunkText("", 0, 2, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"id of 65 characters", {chunk(chunkText(std::string(65, 'i'), 0, 2, "a"))}, {}, {{R::corrupt, 1}}, 0},
      {"id of 64 characters kept",
       {chunk(chunkText(std::string(64, 'i'), 0, 2, "a")), chunk(chunkText(std::string(64, 'i'), 1, 2, "b"))}, {"ab"},
       {}, 0},
      {"data not a string", {chunk(chunkText(id, 0, 2, 12))}, {}, {{R::corrupt, 1}}, 0},
      {"members missing", {chunk(QStringLiteral("{\"id\":\"x\",\"i\":0}"))}, {}, {{R::corrupt, 1}}, 0},
      {"not JSON after the prefix", {chunk(QStringLiteral("{\"id\":\"x\",\"i\":0,\"n\":2,\"data\":\"a"))}, {},
       {{R::corrupt, 1}}, 0},
      {"nested deep after the prefix",
       {chunk(QStringLiteral("{\"id\":\"x\",\"i\":0,\"n\":2,\"data\":\"a\",\"z\":") + QString(100'000, QLatin1Char('[')))},
       {}, {{R::corrupt, 1}}, 0},
      {"same id under two pairings collected apart",
       {chunk(chunkText(id, 0, 2, "a"), QStringLiteral("p-1")), chunk(chunkText(id, 0, 2, "x"), QStringLiteral("p-2")),
        chunk(chunkText(id, 1, 2, "y"), QStringLiteral("p-2")), chunk(chunkText(id, 1, 2, "b"), QStringLiteral("p-1"))},
       {"xy", "ab"}, {}, 0},
      {"one frame over the largest size",
       {chunk(chunkText(id, 0, 3, big)), chunk(chunkText(id, 1, 3, mid))}, {}, {{R::tooLarge, 1}}, 0},
      {"all frames together over the cap",
       {chunk(chunkText(id, 0, 2, big)), chunk(chunkText("other", 0, 2, mid)), chunk(chunkText(id, 1, 2, "z"))},
       {big + "z"}, {{R::memoryCap, 1}}, 0},
  };
  for (const HostileRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own clock and reassembler, so counts and partial frames do not carry over
    // to the next.
    testing::ManualClock clock;
    RelayFrameReassembler reassembler(&clock);
    std::vector<std::string> delivered;
    for (const Step& step : row.steps) {
      if (step.advanceMs > 0) {
        clock.advance(step.advanceMs);
        continue;
      }
      if (auto frame = reassembler.accept(step.pairing, step.text)) delivered.push_back(frame->toStdString());
    }
    EXPECT_EQ(delivered, row.delivered);
    // All six reasons are asked for, so a chunk rejected under the wrong one fails twice: once
    // where it is missing and once where it appears.
    for (const R reason : {R::corrupt, R::tooLarge, R::memoryCap, R::duplicate, R::inconsistent, R::timeout}) {
      const auto expected = row.rejections.find(reason);
      EXPECT_EQ(reassembler.rejectionCount(reason), expected == row.rejections.end() ? 0 : expected->second)
          << relayChunkRejectionName(reason).toStdString();
    }
    EXPECT_EQ(reassembler.partialFrames(), row.partialsLeft);
  }
}

TEST(RelayFrameReassemblerTest, ClearingAPairingDropsOnlyItsFramesAndTheirTimers) {
  testing::ManualClock clock;
  RelayFrameReassembler reassembler(&clock);
  reassembler.accept(QStringLiteral("p-1"), chunkText("a", 0, 2, "1"));
  reassembler.accept(QStringLiteral("p-1"), chunkText("b", 0, 2, "2"));
  // p-10 begins with p-1: clearing must compare the whole pairing name, not its start.
  reassembler.accept(QStringLiteral("p-10"), chunkText("a", 0, 2, "3"));
  reassembler.accept(QStringLiteral("p-2"), chunkText("a", 0, 2, "4"));
  reassembler.clearPairing(QStringLiteral("p-1"));
  EXPECT_EQ(reassembler.partialFrames(), 2);
  // One byte each for the pieces 3 and 4, under p-10 and p-2.
  EXPECT_EQ(reassembler.heldBytes(), 2);
  EXPECT_EQ(reassembler.accept(QStringLiteral("p-10"), chunkText("a", 1, 2, "x")), QStringLiteral("3x"));
  // The cleared frame's piece starts over.
  EXPECT_FALSE(reassembler.accept(QStringLiteral("p-1"), chunkText("a", 1, 2, "y")));
  // Two frames are open at this point, the one of p-2 and the one just begun again under p-1, so
  // there are timers to cancel.
  reassembler.clear();
  EXPECT_EQ(reassembler.partialFrames(), 0);
  EXPECT_EQ(reassembler.heldBytes(), 0);
  EXPECT_EQ(clock.pendingTimers(), 0);
  // Twice the 30 s of the assembly time-out: a timer left behind would fire here and be counted as
  // a rejection.
  clock.advance(60'000);
  EXPECT_EQ(reassembler.rejectionCount(RelayChunkRejection::timeout), 0);
}

TEST(RelayFrameReassemblerTest, FramesInFlightAreCapped) {
  testing::ManualClock clock;
  RelayFrameReassembler reassembler(&clock);
  for (int k = 0; k < Limits::maxPartialFrames; ++k) {
    // One piece of 512 keeps each frame open, and the single byte of data makes the number of
    // frames the limit that is met, not their size.
    reassembler.accept(QStringLiteral("p-1"), chunkText("f" + std::to_string(k), 0, 512, "x"));
  }
  EXPECT_EQ(reassembler.partialFrames(), Limits::maxPartialFrames);
  EXPECT_FALSE(reassembler.accept(QStringLiteral("p-1"), chunkText("one-more", 0, 2, "x")));
  EXPECT_EQ(reassembler.rejectionCount(RelayChunkRejection::memoryCap), 1);
  // A piece of a frame already in flight still counts.
  EXPECT_EQ(reassembler.accept(QStringLiteral("p-1"), chunkText("f0", 1, 512, "y")), std::nullopt);
  // One byte for each frame plus the y just added to f0; the refused piece of one-more holds
  // nothing.
  EXPECT_EQ(reassembler.heldBytes(), Limits::maxPartialFrames + 1);
  // Time-outs free the room.
  clock.advance(Limits::assemblyTimeout);
  // The clock stood still while the frames were opened, so one advance by the time-out ends them
  // all.
  EXPECT_EQ(reassembler.partialFrames(), 0);
  EXPECT_EQ(reassembler.rejectionCount(RelayChunkRejection::timeout), Limits::maxPartialFrames);
}

// The log file is global state, so the test switches it on and points it at its own folder first,
// then lets the reassembler reject, flushes, and only then reads the file.
TEST(RelayFrameReassemblerTest, EachRejectionWritesOneLineWithThePairingAndReason) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DiagnosticSwitches::setRelayFileLog(true);
  RelayFileLog::setFolder(dir.path());
  {
    testing::ManualClock clock;
    RelayFrameReassembler reassembler(&clock);
    reassembler.accept(QStringLiteral("p-1"), QStringLiteral("{\"id\":\"broken"));
    // The line break in the pairing must come out escaped; written as it is, it would split one
    // rejection over two lines. This first piece is accepted and writes nothing, the repeat below
    // is the duplicate.
    reassembler.accept(QStringLiteral("p\n2"), chunkText("a", 0, 2, "1"));
    reassembler.accept(QStringLiteral("p\n2"), chunkText("a", 0, 2, "1"));
    reassembler.accept(QStringLiteral("p-3"), chunkText("a", 0, 2, "1"));
    // Two frames are still open, those of the second and third pairing, and each writes its own
    // time-out line in the order they began.
    clock.advance(Limits::assemblyTimeout);
  }
  RelayFileLog::flushPending();
  QFile file(RelayFileLog::filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList lines;
  for (const QString& entry : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // Drops everything up to the first blank of the entry, so the comparison covers the message
    // alone.
    lines << entry.mid(entry.indexOf(QLatin1Char(' ')) + 1);
  }
  // Put back before the comparison, so that later tests do not log into a folder that is deleted
  // with this test.
  DiagnosticSwitches::setAllOff();
  RelayFileLog::setFolder(std::nullopt);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("RelayChunk: reddedildi pairing=p-1 sebep=corrupt"),
                                QStringLiteral("RelayChunk: reddedildi pairing=p\\n2 sebep=duplicate"),
                                QStringLiteral("RelayChunk: reddedildi pairing=p\\n2 sebep=timeout"),
                                QStringLiteral("RelayChunk: reddedildi pairing=p-3 sebep=timeout")}));
}

// Bytes the process holds on its heap now (glibc's count), or none where the
// count does not see the allocations (a sanitizer's own allocator).
std::optional<qint64> heapInUse() {
  const auto now = [] {
    const struct mallinfo2 info = mallinfo2();
    // Both counts are needed: glibc serves large blocks by mapping them separately, and those
    // appear in hblkhd, not in uordblks.
    return qint64(info.uordblks + info.hblkhd);
  };
  const qint64 before = now();
  auto* probe = new std::vector<char>(16 * 1024 * 1024, 'x');
  const qint64 during = now();
  delete probe;
  // The probe is 16 MiB; asking for only 15 leaves room for other changes of the heap between the
  // two readings.
  if (during - before < 15 * 1024 * 1024) return std::nullopt;
  // Read again after the probe is gone, so that its memory is not part of the result.
  return now();
}

TEST(RelayFrameReassemblerTest, AFloodOfPiecesHoldsNoMoreThanTheCap) {
  // Taken before the reassembler exists, so that everything it allocates counts as growth.
  const auto baseline = heapInUse();
  if (!baseline) GTEST_SKIP() << "the heap count does not see this build's allocations";
  testing::ManualClock clock;
  RelayFrameReassembler reassembler(&clock);
  // 2,000 pieces of 64 KiB (125 MiB) for frames that never complete, with
  // the largest piece count, many ids, repeats and two pairings.
  const std::string data(Limits::pieceBytes, 'f');
  qint64 peak = 0;
  qint64 peakHeld = 0;
  for (int k = 0; k < 2'000; ++k) {
    const std::string id = "flood-" + std::to_string(k % 300);
    const QString pairing = k % 2 ? QStringLiteral("p-1") : QStringLiteral("p-2");
    // The index is at most 510, so piece 511 of 512 is never sent and no frame can complete. As
    // 300 is even, k % 300 is odd exactly when k is, so each id stays under one pairing and the
    // flood names 300 frames.
    EXPECT_FALSE(reassembler.accept(pairing, chunkText(id, k % 511, 512, data)));
    // The heap is read 40 times over the 2,000 pieces, while the reassembler's own count is
    // compared after each one. The reading is direct, without the 16 MiB probe of heapInUse.
    if (k % 50 == 0) {
      const struct mallinfo2 info = mallinfo2();
      peak = std::max(peak, qint64(info.uordblks + info.hblkhd) - *baseline);
    }
    peakHeld = std::max(peakHeld, reassembler.heldBytes());
  }
  // The reassembler's own figures come first; the heap reading below checks that they do not
  // understate what is really allocated.
  EXPECT_LE(peakHeld, Limits::maxHeldBytes);
  EXPECT_LE(reassembler.partialFrames(), Limits::maxPartialFrames);
  // The pieces held plus their slots and the text of the chunk being read,
  // with room for the allocator's own rounding.
  EXPECT_LT(peak, Limits::maxHeldBytes + 4 * 1024 * 1024) << "heap grew by " << peak << " bytes";
  reassembler.clear();
}

}  // namespace
}  // namespace oklavo
