#pragma once
// Form1, the main window on Windows: the event log in a list box, the status bar with the link
// panels, the File, View and Help menus (Ctrl+O for Options), and the close request. It is the
// engine's view; the list box takes the event log's lines as one of its sinks. The start-up
// (core/startup) decides when it loads and unloads.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/gateway_view.h"
#include "core/settings/settings.h"
#include "core/view/main_window_record.h"
#include "win32_ui/log_list_box.h"
#include "win32_ui/message_dialogs.h"
#include "win32_ui/status_bar_panels.h"

namespace mvs {

class Gateway;
class SettingsStore;

class MainWindow final : public GatewayView {
public:
    explicit MainWindow(Win32Attention attention = Win32Attention::system());
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    MainWindow(MainWindow&&) = delete;
    MainWindow& operator=(MainWindow&&) = delete;
    ~MainWindow() override;

    [[nodiscard]] HWND handle() const { return window_; }

    /// The engine that the hidden test buttons and the warning's dismissal reach, and the
    /// settings file the placement lives in; nullptrs before they go.
    void attach(Gateway* engine, SettingsStore* store);
    /// Told once the unload steps have run: the program ends.
    void setUnloadedHandler(std::function<void()> onUnloaded) {
        onUnloaded_ = std::move(onUnloaded);
    }
    /// The View menu's Options item; without a handler the item is off.
    void setOptionsHandler(std::function<void()> showOptions);
    /// Told when Windows logs off or shuts down; the run must end without a question.
    void setSessionEndHandler(std::function<void()> onSessionEnd) {
        onSessionEnd_ = std::move(onSessionEnd);
    }

    /// The load steps: the list empties, the placement is read and applied. Runs once.
    void ensureLoaded();
    [[nodiscard]] bool isLoaded() const { return record_.loaded; }
    /// Shows the window at the end of the start; while the first error's dialog is open, the
    /// window shows once it is closed.
    void showAtStart();
    /// Returns once the operator has dismissed the first error's dialog (at once when none is
    /// open); timers and sockets keep running meanwhile.
    void waitForFirstError();
    /// Ends the run without a question (log-off, shut-down, a stop, a start given up).
    void endSession();
    [[nodiscard]] bool isUnloaded() const { return record_.unloaded; }

    /// A message of the program's loop: the shortcut keys and the keys of an open modeless
    /// dialog (the warning, the first error). True when it was taken.
    bool takeMessage(MSG& message);

    [[nodiscard]] LogListBox& List1() { return List1_; }
    [[nodiscard]] StatusBarPanels& StatusBar1() { return StatusBar1_; }

    // GatewayView and its LogAttention.
    bool showFirstError(const std::string& text) override;
    void beep(Beep kind) override;
    void setPanelText(Panel key, const std::string& text) override;
    void setPanelVisible(Panel key, bool visible) override;
    void setAlarm(bool alarm) override;
    [[nodiscard]] bool isWarningOpen() const override;
    void showWarning(const std::string& message) override;
    void closeWarning() override;
    void restoreFromMinimized() override;

    [[nodiscard]] WindowPlacement normalPlacement() const { return record_.normalPlacement(); }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onCreate(HWND window);
    void onCommand(int id, int code);
    void onSize(WPARAM kind);
    void layOut();
    void rememberNormalPlacement();
    /// Whether the close goes on: the operator's and the program's closes ask first.
    bool QueryUnload(CloseReason reason);
    void unloadSteps();
    void infoClosed();
    void warningClosed();

    Win32Attention attention_;
    Gateway* engine_ = nullptr;
    SettingsStore* store_ = nullptr;
    std::function<void()> onUnloaded_;
    std::function<void()> showOptions_;
    std::function<void()> onSessionEnd_;

    HWND window_ = nullptr;
    HACCEL shortcuts_ = nullptr;
    LogListBox List1_;
    StatusBarPanels StatusBar1_;

    std::unique_ptr<InfoDialog> info_;
    std::unique_ptr<AboutDialog> backdrop_;
    std::unique_ptr<WarningDialog> warning_;

    MainWindowRecord record_;
    /// The state the load steps read, applied when the window first shows.
    std::int32_t startState_ = kWindowNormal;
};

}  // namespace mvs
