#pragma once
// The radio simulator's loop: plays a base radio on a pseudo-terminal.

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "common/event_loop.h"
#include "common/script.h"
#include "radio/fleet.h"
#include "radio/pty_port.h"
#include "radio/radio_answer.h"
#include "radio/radio_script.h"

namespace mvs::tools {

struct RadioOptions {
    std::optional<std::string> scriptPath;
    std::optional<Seconds> periodic;  ///< the built-in fleet reports every so often
    int protocol = 2;
    std::vector<Answer> answers{Answer::Ack};
    Seconds answerDelay{0};
    /// How long after the port is opened the first report goes out: the gateway purges the
    /// line right after opening it, and what came before would be lost.
    Seconds settle{0.25};
    /// The reports also wait for a line "start" on standard input, which the one who runs the
    /// simulator gives when it is ready for them (a test: once the gateway has logged in).
    bool waitForStart = false;
    std::optional<Seconds> unplugAfter;  ///< counted from the first open of the port
    bool checkOnly = false;
};

class RadioSim {
public:
    RadioSim(RadioOptions options, std::optional<RadioScript> script);
    RadioSim(const RadioSim&) = delete;
    RadioSim& operator=(const RadioSim&) = delete;
    RadioSim(RadioSim&&) = delete;
    RadioSim& operator=(RadioSim&&) = delete;
    ~RadioSim() = default;

    /// Prints the slave's path, then plays the radio until unplugged or stopped by a signal.
    /// Returns the exit status.
    int run();

private:
    struct Outgoing {
        const char* label;  ///< "sent" or "answer", for the line printed once it is out
        Bytes bytes;
        std::size_t written = 0;
    };
    struct DelayedAnswer {
        ToolTime due;
        Bytes bytes;
    };

    /// Notices that the gateway opened or closed the port.
    void followPeer(ToolTime now);
    [[nodiscard]] bool ready(ToolTime now) const;
    /// The port is ready and, with --wait-for-start, the start was given: reports may go.
    [[nodiscard]] bool reporting(ToolTime now) const;
    /// Reads what standard input holds, looking for the line "start".
    void readStandardInput();
    /// Everything due at `now`: delayed answers, script steps, fleet rounds.
    void runDue(ToolTime now);
    /// Carries out one script action; false when it has to wait (for room or for the line).
    bool perform(const RadioAction& action);
    void readCommands(ToolTime now);
    void answer(const Bytes& command, ToolTime now);
    void writeOutbox();
    [[nodiscard]] std::size_t outboxBytes() const;
    void lineGone();
    [[nodiscard]] std::optional<ToolTime> nextWake(ToolTime now) const;
    int unplug();

    RadioOptions options_;
    std::optional<RadioScript> script_;
    std::optional<ScriptRunner> runner_;
    bool scriptDoneReported_ = false;
    bool scriptWaiting_ = false;  ///< the due action waits for the outbox to drain
    bool unplugRequested_ = false;
    bool started_;  ///< the reports may go (at once without --wait-for-start)
    bool stdinOpen_ = true;
    std::string stdinLine_;

    PtyPort port_;
    SignalDescriptor signals_;
    bool peerPresent_ = false;
    std::optional<ToolTime> readyAt_;
    std::optional<ToolTime> unplugAt_;

    std::deque<Outgoing> outbox_;
    std::deque<DelayedAnswer> delayed_;
    CommandAssembler assembler_;
    std::vector<Answer> answers_;
    std::size_t nextAnswer_ = 0;

    std::optional<Fleet> fleet_;
    std::optional<ToolTime> nextRound_;
};

}  // namespace mvs::tools
