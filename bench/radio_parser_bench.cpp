// ProcessData on a realistic radio stream: positions, statuses, messages and the radio's
// answers to commands, read in polls of 200 ms at 115200 baud.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/log/log_text.h"
#include "core/radio/radio_parser.h"
#include "core/settings/settings.h"

namespace mvs {
namespace {

class SteppingClock : public Clock {
public:
    [[nodiscard]] WallTime wallNow() const override { return WallTime{} + since_; }
    [[nodiscard]] SteadyTime steadyNow() const override { return SteadyTime{} + since_; }
    [[nodiscard]] std::tm localTime(WallTime when) const override { return utcCalendarTime(when); }
    void advance(std::chrono::milliseconds by) { since_ += by; }

private:
    std::chrono::milliseconds since_{0};
};

class CountingHost : public RadioHost, public LogSink {
public:
    void addText1(const std::string& text) override { logBytes += text.size(); }
    void InputString(const Bytes& message, bool /*toEmail*/) override {
        sentBytes += message.size();
    }
    void beep(Beep /*kind*/) override {}
    void setPanelText(Panel /*panel*/, const std::string& /*text*/) override {}

    std::size_t logBytes = 0;
    std::size_t sentBytes = 0;
};

class CountingResponses : public RadioResponseHandler {
public:
    void onRadioResponse(const Bytes& frame) override { responseBytes += frame.size(); }
    std::size_t responseBytes = 0;
};

std::string pad(int value, std::size_t width) {
    std::string text = std::to_string(value);
    return std::string(width - std::min(width, text.size()), '0') + text;
}

/// One frame of every ten kinds per round, for 50 units with changing statuses.
std::vector<Bytes> realisticFrames() {
    const std::string rmc = "174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,";
    std::vector<Bytes> frames;
    for (int round = 0; round < 200; ++round) {
        const std::string unit4 = pad(1000 + round % 50, 4);
        const std::string unit6 = pad(123400 + round % 50, 6);
        const std::string status = pad(10 + round % 7, 2);
        frames.push_back(radioFrame("$PKLDS," + rmc + ",100," + unit4 + ",25*4F"));
        frames.push_back(radioFrame("$PKLDS," + rmc + ",A,100," + unit4 + ",25*4F"));
        frames.push_back(radioFrame("$PKLID,00,100," + unit4 + ",25\r$GPRMC," + rmc + "*37\r"));
        frames.push_back(radioFrame("$PKNDS," + rmc + "," + unit6 + ",00*7E\r"));
        frames.push_back(radioFrame("E100" + unit4 + status));
        frames.push_back(radioFrame("gE" + unit6 + "000000" + pad(100 + round % 9, 3)));
        frames.push_back(radioFrame("F100" + unit4 + "\xABOn my way? REPLY:12" + "42"));
        frames.push_back(radioFrame("gG" + unit6 + "000000Delivery done at the north gate42"));
        frames.push_back(radioFrame("0" + pad(round % 100, 2) + "12"));
        frames.push_back(radioFrame("0"));
    }
    return frames;
}

void BM_ProcessDataRealisticMix(benchmark::State& state) {
    const std::vector<Bytes> frames = realisticFrames();
    Bytes stream;
    for (const auto& frame : frames) {
        stream += frame;
    }
    // 200 ms of a 115200-baud line: 11,520 bytes/s.
    constexpr std::size_t kPollBytes = 2304;
    std::vector<Bytes> polls;
    for (std::size_t at = 0; at < stream.size(); at += kPollBytes) {
        polls.push_back(stream.substr(at, kPollBytes));
    }

    const Settings settings = Settings::defaults();
    SteppingClock clock;
    CountingHost host;
    CountingResponses responses;
    RadioParser parser(settings, clock, host, host, responses);
    for (auto _ : state) {
        for (const auto& poll : polls) {
            parser.ProcessData(poll);
            clock.advance(std::chrono::milliseconds(200));
        }
    }
    benchmark::DoNotOptimize(host.sentBytes);
    benchmark::DoNotOptimize(responses.responseBytes);
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    state.counters["frames/s"] = benchmark::Counter(iterations * static_cast<double>(frames.size()),
                                                    benchmark::Counter::kIsRate);
    state.counters["bytes/frame"] =
        static_cast<double>(stream.size()) / static_cast<double>(frames.size());
}
BENCHMARK(BM_ProcessDataRealisticMix);

// The worst case of the repeat check: status frames from many units, all within the timeout,
// so that every frame scans the whole recent status list.
void BM_StatusFramesFromManyUnits(benchmark::State& state) {
    const auto units = static_cast<int>(state.range(0));
    std::vector<Bytes> frames;
    for (int unit = 0; unit < units; ++unit) {
        frames.push_back(radioFrame("gE" + pad(unit, 6) + "000000" + pad(100 + unit % 2, 3)));
    }
    const Settings settings = Settings::defaults();
    SteppingClock clock;
    CountingHost host;
    CountingResponses responses;
    RadioParser parser(settings, clock, host, host, responses);
    std::size_t next = 0;
    for (auto _ : state) {
        parser.ProcessData(frames[next]);
        next = next + 1 == frames.size() ? 0 : next + 1;
    }
    benchmark::DoNotOptimize(host.sentBytes);
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StatusFramesFromManyUnits)->Arg(100)->Arg(static_cast<int>(kRecentStatusLimit));

}  // namespace
}  // namespace mvs
