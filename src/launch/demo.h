#pragma once
// mvsource --demo: the gateway against the radio and server simulators, all three started from
// the program's folder, with settings of their own in a temporary folder. It runs until SIGINT
// or SIGTERM (or until the gateway's window is closed), then stops the three and removes the
// folder.

namespace mvs {

struct DemoOptions {
    bool forceHeadless = false;  ///< headless even when a display is available
};

/// Runs the demo; returns the exit status: 0 after a stop signal or a gateway that ended by
/// itself with 0 (its window closed), 1 when something could not start or ended early.
int runDemo(const DemoOptions& options);

}  // namespace mvs
