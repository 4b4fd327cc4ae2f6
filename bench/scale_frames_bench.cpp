// How many scale frames the pipeline (frame decoder, the default regular
// expression parser, stability detector) handles per second, against what a
// 9600-baud line can deliver: 960 bytes a second with 8N1 framing, that is
// about 53 frames of "ST,GS,+  1.250kg" CR LF. The counter "line_rate_x" is
// how many such lines one UI thread keeps up with (printed as a rate: "2.3k/s"
// means 2,300 lines).

#include <benchmark/benchmark.h>

#include <QByteArray>

#include "core/scale/scale_frame.h"
#include "core/scale/scale_parser.h"
#include "core/scale/scale_stability.h"

namespace {

using namespace oklavo;

constexpr double kLineBytesPerSecond = 9600.0 / 10.0;  // start + 8 data + stop bits

QByteArray streamOf(int frames) {
  QByteArray out;
  for (int i = 0; i < frames; ++i) {
    const double kg = 1.0 + (i % 50) / 1000.0;
    out += (i % 7 == 0 ? "US" : "ST");
    out += ",GS,+" + QByteArray::number(kg, 'f', 3).rightJustified(7, ' ') + "kg\r\n";
  }
  return out;
}

void pipeline(benchmark::State& state, qsizetype chunkBytes, ScaleParserKind kind) {
  const int frames = 1000;
  const QByteArray stream = streamOf(frames);
  ScaleParserConfig config;
  config.kind = kind;
  auto parser = ScaleParserFactory::create(config);
  ScaleStabilityDetector stability{ScaleStabilityConfig{}};
  std::int64_t parsed = 0;
  for (auto _ : state) {
    ScaleFrameDecoder decoder(256, "\r\n");
    for (qsizetype at = 0; at < stream.size(); at += chunkBytes) {
      for (const ScaleFrame& frame : decoder.add(stream.mid(at, chunkBytes))) {
        benchmark::DoNotOptimize(stability.apply(parser->parse(frame)));
        ++parsed;
      }
    }
  }
  state.counters["frames_per_s"] = benchmark::Counter(double(parsed), benchmark::Counter::kIsRate);
  const double lineFramesPerSecond = kLineBytesPerSecond / (double(stream.size()) / frames);
  state.counters["line_rate_x"] =
      benchmark::Counter(double(parsed) / lineFramesPerSecond, benchmark::Counter::kIsRate);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * stream.size());
}

// A serial line delivers a few bytes per read; a network scale whole frames.
void BM_RegexParser_8ByteChunks(benchmark::State& s) { pipeline(s, 8, ScaleParserKind::regex); }
void BM_RegexParser_1ByteChunks(benchmark::State& s) { pipeline(s, 1, ScaleParserKind::regex); }
void BM_RegexParser_4KChunks(benchmark::State& s) { pipeline(s, 4096, ScaleParserKind::regex); }
void BM_DelimiterParser_8ByteChunks(benchmark::State& s) { pipeline(s, 8, ScaleParserKind::delimiter); }
void BM_SubstringParser_8ByteChunks(benchmark::State& s) { pipeline(s, 8, ScaleParserKind::substring); }

BENCHMARK(BM_RegexParser_8ByteChunks);
BENCHMARK(BM_RegexParser_1ByteChunks);
BENCHMARK(BM_RegexParser_4KChunks);
BENCHMARK(BM_DelimiterParser_8ByteChunks);
BENCHMARK(BM_SubstringParser_8ByteChunks);

}  // namespace

BENCHMARK_MAIN();
