// The heap trim: once, a quiet spell after the last ask, after what frees
// memory first; and the trim itself hands freed heap pages back to the system.

#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/utils/heap_trim.h"
#include "tests/support/manual_clock.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace oklavo {
namespace {

using namespace std::chrono_literals;

// Asks in bursts, and how many trims each step has made in all.
TEST(HeapTrim, TrimsOnceAQuietSpellAfterTheLastAsk) {
  testing::ManualClock clock;
  int trims = 0;
  HeapTrim trim(&clock, [&] { ++trims; });
  const struct {
    const char* step;
    bool ask;
    std::chrono::milliseconds advance;
    int trims;
  } steps[] = {
      {"nothing asked", false, 5s, 0},
      {"asked", true, HeapTrim::kQuiet - 1ms, 0},
      {"asked again before it was due", true, HeapTrim::kQuiet - 1ms, 0},
      {"quiet since the last ask", false, 1ms, 1},
      {"no ask since", false, 10s, 1},
      {"asked once more", true, HeapTrim::kQuiet, 2},
  };
  for (const auto& s : steps) {
    if (s.ask) trim.soon();
    EXPECT_TRUE(!s.ask || trim.pending()) << s.step;
    clock.advance(s.advance);
    EXPECT_EQ(trims, s.trims) << s.step;
    EXPECT_EQ(trim.done(), s.trims) << s.step;
  }
  EXPECT_FALSE(trim.pending());
}

// What frees memory first (the QML engine's collector) runs just before each
// trim and at no other time, so that what it lets go of goes back too.
TEST(HeapTrim, WhatFreesFirstRunsJustBeforeEachTrim) {
  testing::ManualClock clock;
  std::string order;
  HeapTrim trim(&clock, [&] { order += 't'; });
  trim.soon();
  clock.advance(HeapTrim::kQuiet);
  EXPECT_EQ(order, "t") << "nothing set to free first";
  trim.setFreeFirst([&] { order += 'f'; });
  clock.advance(10s);
  EXPECT_EQ(order, "t") << "not without a trim";
  trim.soon();
  trim.soon();
  clock.advance(HeapTrim::kQuiet - 1ms);
  EXPECT_EQ(order, "t") << "not before the trim is due";
  clock.advance(1ms);
  EXPECT_EQ(order, "tft");
  trim.setFreeFirst({});
  trim.soon();
  clock.advance(HeapTrim::kQuiet);
  EXPECT_EQ(order, "tftt") << "cleared";
}

// Resident kilobytes of this process.
long residentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return -1;
}

// Small blocks freed under one that stays: the allocator cannot shrink the
// heap by itself, and keeps the pages until they are trimmed.
TEST(HeapTrim, HandsFreedHeapPagesBack) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "no malloc_trim in this C library";
#else
  if (residentKb() < 0) GTEST_SKIP() << "no /proc/self/status";
  constexpr int kBlocks = 32 * 1024;  // 32 MB of 1 KB blocks, below the mapping threshold
  std::vector<char*> blocks;
  blocks.reserve(kBlocks);
  for (int i = 0; i < kBlocks; ++i) {
    auto* block = static_cast<char*>(std::malloc(1024));
    ASSERT_NE(block, nullptr);
    for (int j = 0; j < 1024; j += 256) block[j] = char(i + j);
    blocks.push_back(block);
  }
  std::unique_ptr<char, decltype(&std::free)> above(static_cast<char*>(std::malloc(1024)), &std::free);
  above.get()[0] = 1;
  for (char* block : blocks) std::free(block);
  const long kept = residentKb();
  HeapTrim::trimNow();
  const long trimmed = residentKb();
  EXPECT_GT(kept - trimmed, 16 * 1024) << kept << " kB before, " << trimmed << " kB after";
#endif
}

}  // namespace
}  // namespace oklavo
