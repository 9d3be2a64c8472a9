#pragma once
// What systemd is told about the service: ready once the settings are loaded and the engine has
// started, a status line as the operator would read the status bar, and the watchdog's
// keep-alive from the event loop, so that a hung loop is restarted. Outside systemd (no
// NOTIFY_SOCKET in the environment) every call does nothing.

#include <QTimer>
#include <string>

namespace mvs {

class SystemdNotifier {
public:
    /// Starts the watchdog's keep-alive at half the period systemd asks for, when it asks.
    SystemdNotifier();

    void ready() const;
    /// Sends the status line when it differs from the last one sent.
    void status(const std::string& line);

private:
    QTimer watchdog_;
    std::string lastStatus_;
};

}  // namespace mvs
