#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/ports.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_timer.h"

namespace mvs::test {

/// Runs fake timers as an event loop would, in simulated time: the clock jumps to the next
/// due timer (or scheduled action), its tick handler runs, and countdowns that the handler
/// started or stopped are taken into account before the next step. A countdown starts when a
/// timer is enabled or given an interval while enabled, as on a real timer; a timer that its
/// own tick leaves alone comes again one interval later.
///
/// Anything that drives the engine from outside a tick (a socket event raised by a fake server,
/// a test's own call) goes through at() or after(), or is followed by sync(), so that the
/// countdowns it starts are noticed at the time it ran.
class FakeScheduler {
public:
    using Action = std::function<void()>;

    explicit FakeScheduler(FakeClock& clock) : clock_(clock) {}

    /// Fires `tick` whenever `timer` falls due. Timers due at the same moment fire in the order
    /// they were added.
    void add(FakeTimer& timer, Action tick) {
        timers_.push_back({&timer, std::move(tick), std::nullopt, timer.restarts});
        sync();
    }

    /// A one-shot action at a point of simulated time (not before now).
    void at(SteadyTime when, Action action) {
        actions_.emplace(std::make_pair(std::max(when, clock_.steadyNow()), nextSequence_++),
                         std::move(action));
    }
    void after(std::chrono::milliseconds delay, Action action) {
        at(clock_.steadyNow() + delay, std::move(action));
    }

    /// Runs after every tick and action, at the time it ran: a fake peer's look at what the
    /// engine did. It may schedule actions but should not drive the engine itself.
    void afterEachStep(Action hook) { afterEachStep_ = std::move(hook); }

    /// Takes note of the countdowns started or stopped since the last look.
    void sync() {
        const SteadyTime now = clock_.steadyNow();
        for (Entry& entry : timers_) {
            const bool restarted = entry.timer->restarts != entry.seenRestarts;
            entry.seenRestarts = entry.timer->restarts;
            if (!entry.timer->isEnabled()) {
                entry.due.reset();
            } else if (restarted || !entry.due) {
                entry.due = now + intervalOf(*entry.timer);
            }
        }
    }

    /// The next moment at which a timer or an action falls due.
    [[nodiscard]] std::optional<SteadyTime> nextDue() const {
        std::optional<SteadyTime> next;
        for (const Entry& entry : timers_) {
            if (entry.due && (!next || *entry.due < *next)) {
                next = entry.due;
            }
        }
        if (!actions_.empty() && (!next || actions_.begin()->first.first < *next)) {
            next = actions_.begin()->first.first;
        }
        return next;
    }

    /// Runs everything that falls due up to `until`, in time order, then leaves the clock there.
    void runUntil(SteadyTime until) {
        sync();
        for (;;) {
            const auto next = nextDue();
            if (!next || *next > until) {
                break;
            }
            moveClockTo(*next);
            step(*next);
        }
        moveClockTo(until);
    }
    void runFor(std::chrono::milliseconds duration) { runUntil(clock_.steadyNow() + duration); }

    /// Ticks fired so far, all timers together.
    [[nodiscard]] std::uint64_t ticks() const { return ticks_; }

private:
    struct Entry {
        FakeTimer* timer;
        Action tick;
        std::optional<SteadyTime> due;
        int seenRestarts;
    };

    static std::chrono::milliseconds intervalOf(const FakeTimer& timer) {
        // A timer of interval 0 fires as soon as the loop is idle; one millisecond stands for it.
        return std::chrono::milliseconds{std::max(timer.interval(), 1)};
    }

    void moveClockTo(SteadyTime when) {
        const SteadyTime now = clock_.steadyNow();
        if (when > now) {
            clock_.advance(std::chrono::duration_cast<std::chrono::milliseconds>(when - now));
        }
    }

    /// Fires the first timer due at `now`, else the first action due at `now`.
    void step(SteadyTime now) {
        for (Entry& entry : timers_) {
            if (entry.due && *entry.due <= now) {
                // Left alone by its own tick, a repeating timer comes again one interval later.
                entry.due = now + intervalOf(*entry.timer);
                ++ticks_;
                entry.tick();
                finishStep();
                return;
            }
        }
        auto first = actions_.begin();
        Action action = std::move(first->second);
        actions_.erase(first);
        action();
        finishStep();
    }

    void finishStep() {
        sync();
        if (afterEachStep_) {
            afterEachStep_();
            sync();
        }
    }

    FakeClock& clock_;
    std::vector<Entry> timers_;
    std::map<std::pair<SteadyTime, std::uint64_t>, Action> actions_;
    Action afterEachStep_;
    std::uint64_t nextSequence_ = 0;
    std::uint64_t ticks_ = 0;
};

}  // namespace mvs::test
