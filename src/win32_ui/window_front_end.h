#pragma once
// The window front end of the start-up on Windows: the main window as the engine's view, the
// first-run Options dialog with the about box behind it, the View menu's Options, and an end of
// the session that closes whatever dialog is open.

#include <windows.h>

#include <functional>
#include <vector>

#include "core/log/log_line_batch.h"
#include "core/settings/password.h"
#include "core/startup/start_platform.h"
#include "win32/message_loop.h"
#include "win32/system_clock.h"
#include "win32/win32_timer.h"
#include "win32_ui/main_window.h"
#include "win32_ui/options_dialog.h"

namespace mvs {

class WindowFrontEnd final : public FrontEnd {
public:
    /// `loop` runs the window (and paces its log list); `key` enciphers the passwords the
    /// Options dialog saves; `listDevices` gives the serial ports to offer; `console`, when
    /// given, receives the log's lines as well (--log-stdout) and must outlive the front end.
    WindowFrontEnd(MessageLoop& loop, PasswordKey key,
                   std::function<std::vector<ComPortEntry>()> listDevices,
                   LogLineSink* console = nullptr,
                   Win32Attention attention = Win32Attention::system());

    [[nodiscard]] GatewayView& view() override { return window_; }
    [[nodiscard]] std::vector<LogLineSink*> logSinks() override;
    [[nodiscard]] PortRecovery portRecovery() const override {
        // The operator reopens a failed port through Options.
        return PortRecovery::ByInit;
    }
    void attach(Gateway* engine, SettingsStore* store, const std::function<void()>& onEnd) override;
    void load() override { window_.ensureLoaded(); }
    bool configure(Settings& settings) override;
    void show() override { window_.showAtStart(); }
    void readStartError() override { window_.waitForFirstError(); }
    void endSession() override;
    void unload() override {
        // The lines still waiting for the list's next batch go in while the window is there.
        listLines_.flush();
        window_.endSession();
    }

    [[nodiscard]] Form1& mainWindow() { return window_; }

private:
    [[nodiscard]] Form2Services optionsServices();
    /// The View menu's Options: the edited settings take over when OK saved them, and the links
    /// and the port restart with them.
    void showOptions();

    PasswordKey key_;
    std::function<std::vector<ComPortEntry>()> listDevices_;
    LogLineSink* console_;
    Form1 window_;
    SystemClock clock_;
    Win32Timer listGap_;
    /// The log list's lines, a batch at most every kLogListLeastGap; after the window, so that
    /// the last batch still reaches it.
    LogLineBatch listLines_;
    Gateway* engine_ = nullptr;
    SettingsStore* store_ = nullptr;
};

/// The COM ports the system has: each stored as the path the settings take ("\\.\COM3"),
/// shown by the name the system gives it ("USB Serial Port (COM3)").
std::vector<ComPortEntry> comPortDevices();

}  // namespace mvs
