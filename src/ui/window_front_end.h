#pragma once
// The window front end of the start-up: the main window as the engine's view, the first-run
// Options dialog with the about box behind it, the View menu's Options, and a stop that closes
// whatever dialog is open.

#include <QMetaObject>
#include <functional>
#include <vector>

#include "core/settings/password.h"
#include "core/startup/start_platform.h"
#include "ui/main_window.h"
#include "ui/options_dialog.h"

namespace mvs {

class WindowFrontEnd final : public FrontEnd {
public:
    /// `key` enciphers the passwords the Options dialog saves; `console`, when given, receives
    /// the log's lines as well (--log-stdout) and must outlive the front end.
    explicit WindowFrontEnd(PasswordKey key, LogLineSink* console = nullptr,
                            Attention attention = Attention::system());
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;
    WindowFrontEnd(WindowFrontEnd&&) = delete;
    WindowFrontEnd& operator=(WindowFrontEnd&&) = delete;
    ~WindowFrontEnd() override;

    [[nodiscard]] GatewayView& view() override { return form_; }
    [[nodiscard]] std::vector<LogLineSink*> logSinks() override;
    [[nodiscard]] PortRecovery portRecovery() const override {
        // The operator reopens a failed port through Options.
        return PortRecovery::ByInit;
    }
    void attach(Gateway* engine, SettingsStore* store, const std::function<void()>& onEnd) override;
    void load() override { form_.ensureLoaded(); }
    bool configure(Settings& settings) override;
    void show() override { form_.showAtStart(); }
    void readStartError() override { form_.waitForFirstError(); }
    void endSession() override;
    void unload() override {
        // The lines still waiting for the list's next batch go in while the window is there.
        form_.flushLog();
        form_.endSession();
    }

    [[nodiscard]] Form1& mainWindow() { return form_; }

private:
    [[nodiscard]] Form2Services optionsServices();
    /// The View menu's Options: the edited settings take over when OK saved them, and the links
    /// and the port restart with them.
    void showOptions();

    PasswordKey key_;
    LogLineSink* console_;
    Form1 form_;
    Gateway* engine_ = nullptr;
    SettingsStore* store_ = nullptr;
    QMetaObject::Connection endOnUnload_;
};

}  // namespace mvs
