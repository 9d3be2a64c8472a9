#pragma once
// Form1, the main window on Windows: the event log in a list box, the status bar with the link
// panels, the File, View and Help menus (Ctrl+O for Options), and the close request. It is the
// engine's view; the list box takes the event log's lines as one of its sinks. What it does on
// load, close, unload, a first error and a warning is its MainWindowBehaviour's (core/view), the
// same as the Qt window's; it draws and hands the system's messages there. The start-up
// (core/startup) decides when it loads and unloads.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "core/gateway_view.h"
#include "core/settings/settings.h"
#include "core/view/main_window_behaviour.h"
#include "core/view/main_window_record.h"
#include "win32_ui/log_list_box.h"
#include "win32_ui/message_dialogs.h"
#include "win32_ui/status_bar_panels.h"

namespace mvs {

class Gateway;
class SettingsStore;

class Form1 final : public GatewayView, private MainWindowOperations {
public:
    explicit Form1(Win32Attention attention = Win32Attention::system());
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    Form1(Form1&&) = delete;
    Form1& operator=(Form1&&) = delete;
    ~Form1() override;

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
    [[nodiscard]] bool isLoaded() const { return behaviour_.record().loaded; }
    /// Shows the window at the end of the start; while the first error's dialog is open, the
    /// window shows once it is closed.
    void showAtStart();
    /// Returns once the operator has dismissed the first error's dialog (at once when none is
    /// open); timers and sockets keep running meanwhile.
    void waitForFirstError();
    /// Ends the run without a question (log-off, shut-down, a stop, a start given up).
    void endSession();
    [[nodiscard]] bool isUnloaded() const { return behaviour_.record().unloaded; }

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

    [[nodiscard]] WindowPlacement normalPlacement() const {
        return behaviour_.record().normalPlacement();
    }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onCreate(HWND window);
    void onCommand(int id, int code);
    void onSize(WPARAM kind);
    void layOut();
    /// The window's smallest outer width: the status bar's panels whole.
    [[nodiscard]] int smallestWidth() const;
    /// Widens a window that a longer panel text has left too narrow for its panels.
    void keepPanelsReadable();
    void infoClosed();
    void warningClosed();

    // MainWindowOperations
    [[nodiscard]] bool isWindowVisible() const override;
    [[nodiscard]] bool isWindowMinimized() const override;
    [[nodiscard]] bool isWindowMaximized() const override;
    [[nodiscard]] ScreenTwips screenTwips() const override;
    [[nodiscard]] WindowPlacement frameTwips() const override;
    void place(const WindowPlacement& placement) override;
    void clearLog() override { List1_.clear(); }
    void showWindow() override;
    void hideWindow() override;
    void restore(bool maximized) override;
    bool askYesNo(const std::string& question) override;
    void openFirstError(const std::string& text) override;
    [[nodiscard]] bool isFirstErrorShown() const override;
    void openWarning(const std::string& message) override;
    [[nodiscard]] bool isWarningShown() const override { return isWarningOpen(); }
    void closeWarningDialog() override;
    void requestClose() override;
    void afterUnload() override;

    Win32Attention attention_;
    // First, so that it goes last: the dialogs that close as the window goes still reach it.
    MainWindowBehaviour behaviour_{*this};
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

    /// The state the load steps read, applied when the window first shows.
    std::int32_t startState_ = kWindowNormal;
};

}  // namespace mvs
