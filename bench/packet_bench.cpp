#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/server/packet.h"

namespace {

/// A 100-byte source message: six NUL bytes and a location report.
mvs::Bytes sourceMessage() {
    mvs::Bytes text(6, '\0');
    text += "3,1234,GPS,$GPRMC,170000.00,A,5130.1234,N,00007.5678,W,0.0,0.0,070110,,*";
    text.resize(100, '0');
    return text;
}

void BM_FormPacket(benchmark::State& state) {
    const mvs::Bytes payload = sourceMessage();
    while (state.KeepRunning()) {
        benchmark::DoNotOptimize(mvs::FormPacket(payload));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_FormPacket);

void BM_Deframe(benchmark::State& state) {
    const mvs::Bytes payload = sourceMessage();
    const mvs::Bytes frame = mvs::FormPacket(payload);
    mvs::Deframer deframer;
    std::size_t frames = 0;
    while (state.KeepRunning()) {
        deframer.feed(
            frame, [&](std::string_view p) { frames += p.size(); }, [] {});
        benchmark::DoNotOptimize(frames);
    }
    if (frames != payload.size() * static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a frame was lost");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(payload.size()));
}
BENCHMARK(BM_Deframe);

}  // namespace
