#pragma once
// The engine: the radio parser, the command stack, the two server links and the serial port,
// joined as one gateway. It owns everything the window and the headless service share (start-up
// test, the warning counters, the port opening and polling, shutdown), and
// is driven by calls: timer ticks, socket events, and the view's few events. It logs through the
// event log it is given, which exists before it (the settings load logs too).

#include <array>
#include <cstdint>
#include <string>

#include "core/device_watch.h"
#include "core/gateway_view.h"
#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/radio/radio_parser.h"
#include "core/server/link_warning.h"
#include "core/server/server_link.h"
#include "core/settings/settings.h"
#include "core/stack/command_stack.h"

namespace mvs {

/// What becomes of a COM port that failed to open or was lost.
enum class PortRecovery : std::uint8_t {
    /// It stays down until the next Init: at a desk, the operator reopens it through Options.
    ByInit,
    /// It is tried again until it opens: at once when the system announces the device, and
    /// once a second in any case. A service has nobody to press OK, and every report the radio
    /// sends before the port is open again is lost.
    RetryUntilOpen,
};

/// What the engine drives. Everything here must outlive the engine.
struct GatewayParts {
    const Clock& clock;
    LogSink& log;
    GatewayView& view;
    SerialPort& serial;
    std::array<Socket*, kConnectionCount> sockets;
    Timer& timer1;  ///< serial poll, 200 ms: the port's check and whatever is left to read
    std::array<Timer*, kConnectionCount> timer2;  ///< connection timers
    Timer& timer3;                                ///< end of the wait for a radio response
    Timer& timer5;                                ///< no-connection warning, 10 s
    Timer& portRetryTimer;  ///< next try of a failed or lost port (with RetryUntilOpen only)
    PortRecovery portRecovery = PortRecovery::ByInit;
    GatewayMetrics& metrics = noMetrics();  ///< told what happens, for monitoring
    /// Tells when a missing port's device may have come back (with RetryUntilOpen only).
    DeviceWatch& deviceWatch = noDeviceWatch();
};

inline constexpr int kPollInterval = 200;
inline constexpr int kWarningInterval = 10000;
/// The fallback try of a missing port: where the system announces nothing, a radio is read
/// again within a second of its return.
inline constexpr int kPortRetryInterval = 1000;

/// The start may go on when the primary password is set and, with a separate e-mail server, its
/// password too. Blanks count as set.
bool startupTestPasses(const Settings& settings);

class Gateway final : public RadioHost, public ServerLinkHost {
public:
    Gateway(Settings settings, GatewayParts parts);
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;
    Gateway(Gateway&&) = delete;
    Gateway& operator=(Gateway&&) = delete;
    ~Gateway() override = default;

    /// The engine's part of loading the main window: the poll starts and the log opens.
    void load();
    /// Restarts both server connections and reopens the COM port with the current settings.
    void Init();
    /// Replaces the running settings (the Options dialog saved); call Init afterwards.
    void replaceSettings(const Settings& settings);
    /// The engine's part of unloading: both sockets and the port are closed.
    void unload();

    // Timer ticks.
    void Timer1_Timer();
    void Timer2_Timer(int index);
    void Timer3_Timer();
    void Timer5_Timer();
    /// Tries a failed or lost port again; quiet while it still fails.
    void PortRetry_Timer();
    /// The system announced a device that may be the missing port's: it is tried at once.
    void deviceArrived();

    /// The serial line has bytes from the radio: they are read and handled now, as a poll
    /// would.
    void onSerialReadable();
    /// The serial line has room for more of a command being written.
    void onSerialWritable();

    // Socket events.
    void onConnect(int index);
    void onDataArrival(int index);
    void onClose(int index);
    void onError(int index, int number, const std::string& description);

    /// The operator dismissed the no-connection warning (or the service did so at once).
    void warningDismissed();

    // RadioHost and ServerLinkHost.
    void InputString(const Bytes& sourceMessage, bool toEmail) override;
    void beep(Beep kind) override;
    void setPanelText(Panel panel, const std::string& text) override;
    [[nodiscard]] const Settings& settings() const override { return settings_; }
    [[nodiscard]] bool comDown() const override { return comDown_; }
    void checkBackground() override;
    void goodFrameWhileLoggedIn(int index) override;
    void commandFromServer(int index, const Bytes& payload) override;

    [[nodiscard]] const ServerLink& link(int index) const;
    [[nodiscard]] const CommandStack& commandStack() const { return stack_; }
    [[nodiscard]] const RadioParser& radioParser() const { return parser_; }
    [[nodiscard]] const LinkWarning& linkWarning() const { return warning_; }
    /// The COM port to the radio is open.
    [[nodiscard]] bool portOpen() const { return serial_.CommIsOpen(); }

private:
    /// The port as the log and the status bar name it: the COM Device path when one is set,
    /// else the COM port number.
    [[nodiscard]] std::string portName() const;
    /// The device the port opens: the COM Device path, or the device of the COM port number.
    [[nodiscard]] std::string devicePath() const;
    void tryPort();
    /// Opens the port named by the settings; throws SerialError when it will not open.
    void openPort();
    /// The port is open: panels, `comDown` and the keep-alive "A".
    void portOpened();
    /// The port failed to open or was lost: panels, `comDown`, the keep-alive "B" and, for a
    /// service, the retries and the watch for the device's return.
    void portFailed();
    /// One quiet try of a missing port, while the recovery is on.
    void retryPort();
    /// Closes the port, cutting short a command still being written.
    void closePort();
    /// Reads and handles what the radio has sent so far.
    void pollSerial();
    void sendKeepAliveToLoggedIn();
    ServerLink& linkAt(int index);

    Settings settings_;
    const Clock& clock_;
    LogSink& log_;
    GatewayView& view_;
    SerialPort& serial_;
    Timer& timer1_;
    Timer& timer5_;
    Timer& portRetryTimer_;
    PortRecovery portRecovery_;
    DeviceWatch& deviceWatch_;
    CommandStack stack_;
    RadioParser parser_;
    std::array<ServerLink, kConnectionCount> links_;
    LinkWarning warning_;
    bool comDown_ = false;

    // A modal dialog opened by a view call runs a nested event loop, which may deliver a tick or
    // a socket event while the engine is still inside another one. Such a nested call must not
    // cut into the half-done work of the same handler: a poll or a read on arrival is skipped
    // (its bytes wait in the driver for the next one), data arriving on a connection being read is
    // read afterwards.
    bool polling_ = false;
    std::array<bool, kConnectionCount> reading_{};
    std::array<bool, kConnectionCount> readAgain_{};
    std::array<bool, kConnectionCount> ticking_{};
    bool warningTicking_ = false;
};

}  // namespace mvs
