// The till link envelope's cost on a typical sale message (an API request
// posting a basket of twelve lines).
//
// BM_LinkSignAndVerifySale   encode (canonical form, HMAC, frame text) and
//                            verify (parse, checks, canonical form, HMAC,
//                            constant-time compare) of one frame
// BM_LinkSignSale, BM_LinkVerifySale   each side alone
// BM_LinkHmacOfSigningString HMAC-SHA256 alone over the same signing string:
//                            the floor under the pair (its goal is at most
//                            1.5 times this, for each side)

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <variant>

#include "core/till_link/message_signer.h"
#include "core/till_link/signed_message_codec.h"

namespace {

using oklavo::Json;

Json saleMessage() {
  Json lines = Json::array();
  for (int i = 0; i < 12; ++i) {
    lines.push_back({{"productId", "p-" + std::to_string(1000 + i)},
                     {"productName", "Ürün " + std::to_string(i)},
                     {"quantity", 1.0 + i % 3},
                     {"unitPrice", 12.5 * (i + 1)},
                     {"taxType", 2},
                     {"barcode", "869" + std::to_string(100000000 + i)}});
  }
  return {{"method", "POST"},
          {"path", "/api/v1/sales"},
          {"headers", {{"Content-Type", "application/json"}}},
          {"body", {{"basketId", "b-7f3a9c"}, {"lines", lines}, {"total", 975.0}, {"currency", "TRY"}}}};
}

const oklavo::LinkKey benchKey = oklavo::MessageSigner::deriveKey("slave-1", "master-1", "bench-token");

// The sender's arguments, built once as a caller holding its payload does
// (a copy of the payload tree per message is not the codec's cost).
oklavo::EncodeArguments saleArguments() {
  return {1'734'600'000'000, "slave-1", oklavo::MessageDirection::slaveToMaster, oklavo::LocalMessageType::apiRequest,
          saleMessage(), std::string_view("req-1")};
}

void BM_LinkSignAndVerifySale(benchmark::State& state) {
  oklavo::EncodeArguments arguments = saleArguments();
  for (auto _ : state) {
    const std::string frame = oklavo::SignedMessageCodec::encode(arguments, benchKey);
    const auto verdict = oklavo::SignedMessageCodec::verify(oklavo::MessageDirection::slaveToMaster, benchKey,
                                                            arguments.counter - 1, frame);
    if (!std::holds_alternative<oklavo::MessageAccepted>(verdict)) state.SkipWithError("frame refused");
    benchmark::DoNotOptimize(verdict);
    ++arguments.counter;
  }
}
BENCHMARK(BM_LinkSignAndVerifySale);

// Each side alone: the sender's encode, the receiver's verify of one frame.
void BM_LinkSignSale(benchmark::State& state) {
  oklavo::EncodeArguments arguments = saleArguments();
  for (auto _ : state) {
    benchmark::DoNotOptimize(oklavo::SignedMessageCodec::encode(arguments, benchKey));
    ++arguments.counter;
  }
}
BENCHMARK(BM_LinkSignSale);

void BM_LinkVerifySale(benchmark::State& state) {
  const oklavo::EncodeArguments arguments = saleArguments();
  const std::string frame = oklavo::SignedMessageCodec::encode(arguments, benchKey);
  for (auto _ : state) {
    const auto verdict = oklavo::SignedMessageCodec::verify(oklavo::MessageDirection::slaveToMaster, benchKey,
                                                            arguments.counter - 1, frame);
    if (!std::holds_alternative<oklavo::MessageAccepted>(verdict)) state.SkipWithError("frame refused");
    benchmark::DoNotOptimize(verdict);
  }
  state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_LinkVerifySale);

void BM_LinkHmacOfSigningString(benchmark::State& state) {
  const Json payload = saleMessage();
  const std::string text = oklavo::MessageSigner::signingString(
      {1'734'600'000'000, "slave-1", oklavo::MessageDirection::slaveToMaster, &payload, std::string_view("req-1"),
       "API_REQUEST"});
  const std::string_view key = oklavo::link_crypto::bytesOf(benchKey);
  for (auto _ : state) benchmark::DoNotOptimize(oklavo::link_crypto::hmacSha256(key, text));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LinkHmacOfSigningString);

}  // namespace

BENCHMARK_MAIN();
