// Reassembly of a relay frame from its chunks.
//
// BM_RelayReassemble1MiB   accept the sixteen 64 KiB chunk frames of a 1 MiB
//                          frame (parse each, keep its piece, join) into the
//                          whole frame text
// BM_RelaySplit1MiB        the sender's side: cut the same frame into its
//                          chunk frames
// BM_PlainCopy1MiB         the floor: copy the frame's UTF-8 bytes and make
//                          the text from them once

#include <benchmark/benchmark.h>

#include <QString>

#include "core/till_link/relay_frame_chunks.h"

namespace {

QString megabyteFrame() {
  // An API answer of mostly JSON text with a few non-ASCII letters.
  QString frame = QStringLiteral("{\"v\":1,\"type\":\"API_RESPONSE\",\"payload\":{\"body\":\"");
  const QString line = QStringLiteral("{\\\"productName\\\":\\\"Çay ürün\\\",\\\"unitPrice\\\":12.5},");
  while (frame.size() < 1024 * 1024) frame += line;
  frame.truncate(1024 * 1024 - 3);
  frame += QStringLiteral("\"}}");
  return frame;
}

void BM_RelayReassemble1MiB(benchmark::State& state) {
  const QStringList chunks = oklavo::RelayFrameChunker::split(megabyteFrame());
  oklavo::RelayFrameReassembler reassembler;
  for (auto _ : state) {
    std::optional<QString> joined;
    for (const QString& chunk : chunks) joined = reassembler.accept(QStringLiteral("pairing-1"), chunk);
    if (!joined) state.SkipWithError("frame not joined");
    benchmark::DoNotOptimize(joined);
  }
  state.counters["chunks"] = double(chunks.size());
  state.SetBytesProcessed(state.iterations() * megabyteFrame().toUtf8().size());
}
BENCHMARK(BM_RelayReassemble1MiB)->Unit(benchmark::kMicrosecond);

void BM_RelaySplit1MiB(benchmark::State& state) {
  const QString frame = megabyteFrame();
  for (auto _ : state) benchmark::DoNotOptimize(oklavo::RelayFrameChunker::split(frame));
  state.SetBytesProcessed(state.iterations() * megabyteFrame().toUtf8().size());
}
BENCHMARK(BM_RelaySplit1MiB)->Unit(benchmark::kMicrosecond);

void BM_PlainCopy1MiB(benchmark::State& state) {
  const QByteArray bytes = megabyteFrame().toUtf8();
  for (auto _ : state) {
    QByteArray copy(bytes.constData(), bytes.size());
    benchmark::DoNotOptimize(QString::fromUtf8(copy));
  }
  state.SetBytesProcessed(state.iterations() * megabyteFrame().toUtf8().size());
}
BENCHMARK(BM_PlainCopy1MiB)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
