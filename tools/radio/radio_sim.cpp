#include "radio/radio_sim.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

#include "common/escape.h"
#include "common/line_output.h"

namespace mvs::tools {
namespace {

/// Script and fleet reports wait while this much is still queued for the line.
constexpr std::size_t kOutboxLimit = std::size_t{64} * 1024;
/// The longest line standard input may give; "start" is all it is for.
constexpr std::size_t kMaxInputLine = 256;
/// Without an inotify watch, how often the loop looks whether the port has been opened.
constexpr auto kOpenRecheck = std::chrono::milliseconds(50);

ToolClock::duration toDuration(Seconds seconds) {
    return std::chrono::duration_cast<ToolClock::duration>(seconds);
}

std::tm utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    return utc;
}

}  // namespace

RadioSim::RadioSim(RadioOptions options, std::optional<RadioScript> script)
    : options_(std::move(options)),
      script_(std::move(script)),
      started_(!options_.waitForStart),
      signals_{SIGUSR1, SIGINT, SIGTERM, SIGHUP},
      answers_(options_.answers) {
    if (script_) {
        runner_.emplace(script_->script);
    }
    if (options_.periodic) {
        fleet_.emplace(options_.protocol);
    }
}

int RadioSim::run() {
    printLine(port_.slavePath());
    while (true) {
        const ToolTime now = ToolClock::now();
        if (const std::vector<int> arrived = signals_.takeAll(); !arrived.empty()) {
            return arrived.front() == SIGUSR1 ? unplug() : 0;
        }
        followPeer(now);
        if ((unplugAt_ && now >= *unplugAt_) || unplugRequested_) {
            return unplug();
        }
        runDue(now);
        if (unplugRequested_) {
            return unplug();
        }
        if (ready(now)) {
            writeOutbox();
        }
        if (runner_ && runner_->finished() && outbox_.empty() && !scriptDoneReported_) {
            scriptDoneReported_ = true;
            printLine("script done");
        }

        std::array<pollfd, 4> watched{};
        std::size_t count = 0;
        watched[count++] = pollfd{signals_.fd(), POLLIN, 0};
        const std::size_t stdinIndex = count;
        if (!started_ && stdinOpen_) {
            watched[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
        }
        const std::size_t watchIndex = count;
        if (port_.watch() >= 0) {
            watched[count++] = pollfd{port_.watch(), POLLIN, 0};
        }
        const std::size_t masterIndex = count;
        if (peerPresent_) {
            const bool sending = ready(now) && !outbox_.empty();
            watched[count++] =
                pollfd{port_.master(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
        }
        const int events = ::poll(watched.data(), count, pollTimeout(nextWake(now), now));
        if (events < 0 && errno != EINTR) {
            printError("mvsource-radio-sim", "poll failed");
            return 1;
        }
        if (events <= 0) {
            continue;
        }
        if (stdinIndex < watchIndex && watched[stdinIndex].revents != 0) {
            readStandardInput();
        }
        if (port_.watch() >= 0 && watched[watchIndex].revents != 0) {
            port_.drainWatch();
        }
        if (masterIndex < count && (watched[masterIndex].revents & (POLLIN | POLLHUP)) != 0) {
            readCommands(ToolClock::now());
        }
    }
}

void RadioSim::followPeer(ToolTime now) {
    if (!peerPresent_ && port_.peerPresent()) {
        peerPresent_ = true;
        readyAt_ = now + toDuration(options_.settle);
        if (options_.unplugAfter && !unplugAt_) {
            unplugAt_ = now + toDuration(*options_.unplugAfter);
        }
        printLine("port opened");
    } else if (peerPresent_ && !port_.peerPresent()) {
        readCommands(now);  // what the gateway wrote before it closed
        if (peerPresent_) {
            lineGone();
        }
    }
}

bool RadioSim::ready(ToolTime now) const {
    return peerPresent_ && readyAt_ && now >= *readyAt_;
}

bool RadioSim::reporting(ToolTime now) const {
    return started_ && ready(now);
}

void RadioSim::readStandardInput() {
    std::array<char, kMaxInputLine> buffer{};
    // Standard input stays blocking (it may be shared with a shell); poll said it is ready.
    const ssize_t got = ::read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got <= 0) {
        if (got == 0 || errno != EINTR) {
            stdinOpen_ = false;
            printError("mvsource-radio-sim", "standard input ended before \"start\"");
        }
        return;
    }
    stdinLine_.append(buffer.data(), static_cast<std::size_t>(got));
    std::size_t newline = 0;
    while (!started_ && (newline = stdinLine_.find('\n')) != std::string::npos) {
        const std::string line = stdinLine_.substr(0, newline);
        stdinLine_.erase(0, newline + 1);
        if (line == "start") {
            started_ = true;
            printLine("started");
        } else {
            printError("mvsource-radio-sim", "standard input: \"" + line + R"(" is not "start")");
        }
    }
    if (stdinLine_.size() > kMaxInputLine) {
        printError("mvsource-radio-sim", "standard input: line too long, dropped");
        stdinLine_.clear();
    }
}

void RadioSim::runDue(ToolTime now) {
    while (!delayed_.empty() && delayed_.front().due <= now) {
        outbox_.push_back(Outgoing{"answer", std::move(delayed_.front().bytes)});
        delayed_.pop_front();
    }
    if (!reporting(now)) {
        return;
    }
    if (runner_) {
        while (const auto index = runner_->due(now)) {
            scriptWaiting_ = !perform(script_->actions[*index]);
            if (scriptWaiting_) {
                break;
            }
            runner_->actionDone();
            if (unplugRequested_) {
                return;
            }
        }
    }
    if (fleet_) {
        if (!nextRound_) {
            nextRound_ = now;
        }
        if (now >= *nextRound_) {
            // A round is skipped, not queued, while the line does not take what came before.
            if (outboxBytes() < kOutboxLimit) {
                for (Bytes& frame : fleet_->nextRound(utcNow())) {
                    outbox_.push_back(Outgoing{"sent", std::move(frame)});
                }
            }
            const auto period = toDuration(*options_.periodic);
            while (*nextRound_ <= now) {
                *nextRound_ += period;
            }
        }
    }
}

bool RadioSim::perform(const RadioAction& action) {
    switch (action.kind) {
        case RadioAction::Kind::Send:
            if (outboxBytes() >= kOutboxLimit) {
                return false;
            }
            outbox_.push_back(Outgoing{"sent", action.bytes});
            return true;
        case RadioAction::Kind::SetAnswers:
            answers_ = action.answers;
            nextAnswer_ = 0;
            return true;
        case RadioAction::Kind::Unplug:
            // Whatever came before in the script reaches the line first.
            if (!outbox_.empty()) {
                return false;
            }
            unplugRequested_ = true;
            return true;
    }
    return true;
}

void RadioSim::readCommands(ToolTime now) {
    std::array<char, 4096> buffer{};
    while (port_.master() >= 0) {
        const ssize_t got = ::read(port_.master(), buffer.data(), buffer.size());
        if (got > 0) {
            // Whoever writes has finished opening the line: answers need not wait to settle.
            if (readyAt_ && *readyAt_ > now) {
                readyAt_ = now;
            }
            const std::string_view bytes(buffer.data(), static_cast<std::size_t>(got));
            for (const CommandAssembler::Piece& piece : assembler_.feed(bytes)) {
                if (piece.kind == CommandAssembler::Piece::Kind::Noise) {
                    printLine("noise " + escapeBytes(piece.bytes));
                    continue;
                }
                printLine("command " + escapeBytes(piece.bytes));
                answer(piece.bytes, now);
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && wouldBlock(errno)) {
            return;
        }
        // EIO (or end of file): nobody holds the slave any more.
        lineGone();
        return;
    }
}

void RadioSim::answer(const Bytes& command, ToolTime now) {
    const Answer how = answers_[nextAnswer_++ % answers_.size()];
    const std::string_view text = std::string_view(command).substr(1, command.size() - 2);
    std::optional<Bytes> response = responseTo(text, how, options_.protocol);
    if (!response) {
        printLine("no answer");
        return;
    }
    if (options_.answerDelay > Seconds::zero()) {
        delayed_.push_back(DelayedAnswer{now + toDuration(options_.answerDelay), *response});
    } else {
        outbox_.push_back(Outgoing{"answer", std::move(*response)});
    }
}

void RadioSim::writeOutbox() {
    while (!outbox_.empty() && peerPresent_) {
        Outgoing& item = outbox_.front();
        const ssize_t put = ::write(port_.master(), item.bytes.data() + item.written,
                                    item.bytes.size() - item.written);
        if (put > 0) {
            item.written += static_cast<std::size_t>(put);
            if (item.written == item.bytes.size()) {
                printLine(std::string(item.label) + " " + escapeBytes(item.bytes));
                outbox_.pop_front();
            }
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && wouldBlock(errno)) {
            return;
        }
        lineGone();
    }
}

std::size_t RadioSim::outboxBytes() const {
    std::size_t total = 0;
    for (const Outgoing& item : outbox_) {
        total += item.bytes.size() - item.written;
    }
    return total;
}

void RadioSim::lineGone() {
    peerPresent_ = false;
    readyAt_.reset();
    nextRound_.reset();
    // A frame cut off by the close goes out whole after the next open: the gateway purges
    // the line when it opens it.
    if (!outbox_.empty()) {
        outbox_.front().written = 0;
    }
    printLine("port closed");
}

std::optional<ToolTime> RadioSim::nextWake(ToolTime now) const {
    std::optional<ToolTime> wake = unplugAt_;
    if (!delayed_.empty()) {
        wake = earliest(wake, delayed_.front().due);
    }
    if (peerPresent_ && readyAt_ && *readyAt_ > now) {
        wake = earliest(wake, readyAt_);
    }
    if (reporting(now)) {
        if (runner_) {
            wake = earliest(wake, runner_->wakeAt());
        }
        if (scriptWaiting_ && outbox_.empty()) {
            wake = now;  // what the script waited for has gone out
        }
        wake = earliest(wake, nextRound_);
    }
    if (!peerPresent_ && port_.watch() < 0) {
        wake = earliest(wake, now + kOpenRecheck);
    }
    return wake;
}

int RadioSim::unplug() {
    printLine("unplugged");
    port_.unplug();
    return 0;
}

}  // namespace mvs::tools
