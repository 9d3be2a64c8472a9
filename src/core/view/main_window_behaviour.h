#pragma once
// What the main window (Form1) does, the same in every window toolkit: its load steps (the log
// empties, the placement is read and applied), the show at the end of the start, the close
// request and its question, the unload steps (the placement saved), log-off and shut-down, the
// first error's dialog, the warning, and the hidden test buttons. A toolkit's window draws,
// hands its events here, and does what this asks through `MainWindowOperations`.

#include <string>

#include "core/settings/settings.h"
#include "core/settings/window_placement.h"
#include "core/view/main_window_record.h"

namespace mvs {

class Gateway;
class SettingsStore;

/// What the hidden test buttons hand the engine, as if the radio had sent it.
inline constexpr const char* kGpsTestMessage =
    "0,1,GPS,$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37";
inline constexpr const char* kAckTestMessage = "0,1,ACK";
/// The lowest the log may be, in twips, however small the window.
inline constexpr int kMinListHeight = 350;
/// What a close by the operator or by Exit asks first.
inline constexpr const char* kExitQuestion = "Are you sure you want to exit?";

/// The window operations of one toolkit's main window. Places and sizes are in twips.
class MainWindowOperations {
public:
    MainWindowOperations() = default;
    MainWindowOperations(const MainWindowOperations&) = delete;
    MainWindowOperations& operator=(const MainWindowOperations&) = delete;
    MainWindowOperations(MainWindowOperations&&) = delete;
    MainWindowOperations& operator=(MainWindowOperations&&) = delete;
    virtual ~MainWindowOperations() = default;

    [[nodiscard]] virtual bool isWindowVisible() const = 0;
    [[nodiscard]] virtual bool isWindowMinimized() const = 0;
    [[nodiscard]] virtual bool isWindowMaximized() const = 0;
    /// The primary screen's size.
    [[nodiscard]] virtual ScreenTwips screenTwips() const = 0;
    /// The window's place and size as the toolkit has it now (the state unused).
    [[nodiscard]] virtual WindowPlacement frameTwips() const = 0;
    /// Places and sizes the window, and gives it the placement's state (at once, or when it
    /// first shows).
    virtual void place(const WindowPlacement& placement) = 0;
    virtual void clearLog() = 0;
    virtual void showWindow() = 0;
    virtual void hideWindow() = 0;
    /// A minimized window goes back to normal, or to maximized when `maximized`.
    virtual void restore(bool maximized) = 0;
    /// Asks `question` with Yes and No, Yes the default and Escape No; true for Yes.
    virtual bool askYesNo(const std::string& question) = 0;
    /// Opens the first error's dialog, not waiting for the operator to read it.
    virtual void openFirstError(const std::string& text) = 0;
    [[nodiscard]] virtual bool isFirstErrorShown() const = 0;
    /// Opens the warning, not waiting for it; its dismissal by the operator is told to
    /// MainWindowBehaviour::warningDismissed.
    virtual void openWarning(const std::string& message) = 0;
    [[nodiscard]] virtual bool isWarningShown() const = 0;
    /// Closes the warning for the program, without telling of a dismissal.
    virtual void closeWarningDialog() = 0;
    /// Asks the toolkit to close the window as its close box would; the request comes back as
    /// MainWindowBehaviour::closeRequested.
    virtual void requestClose() = 0;
    /// The unload steps have run: the program ends.
    virtual void afterUnload() = 0;
};

class MainWindowBehaviour {
public:
    explicit MainWindowBehaviour(MainWindowOperations& window) : window_(window) {}

    /// The engine that the test buttons and the warning's dismissal reach, and the settings file
    /// the placement lives in; nullptrs before they go.
    void attach(Gateway* engine, SettingsStore* store) {
        engine_ = engine;
        store_ = store;
    }

    /// The load steps: the log empties, the placement is read and applied. Runs once.
    void ensureLoaded();
    /// Shows the window at the end of the start; while the first error's dialog is open, the
    /// window shows once it is closed.
    void showAtStart();
    /// The close box, Alt+F4 or Exit: true when the window goes (its unload steps have run),
    /// false when the operator answered No.
    bool closeRequested();
    /// Ends the run without a question (log-off, shut-down, a stop, a start given up).
    void endSession();
    /// The File menu's Exit: a close by the program, which asks first.
    void exitChoice();
    /// The window moved, was sized, or changed its state.
    void windowChanged();
    void restoreFromMinimized();

    void Command1_Click();  // the hidden GPS test
    void Command2_Click();  // the hidden ACK test

    /// The first error's dialog, while the window is not yet shown; false when it does not
    /// show (the window is visible, or it has shown once).
    bool showFirstError(const std::string& text);
    /// The first error's dialog has closed.
    void firstErrorClosed();
    void showWarning(const std::string& message);
    void closeWarning();
    /// The operator closed the warning.
    void warningDismissed();

    [[nodiscard]] const MainWindowRecord& record() const { return record_; }

private:
    /// Whether the close goes on: the operator's and the program's closes ask first.
    bool QueryUnload(CloseReason reason);
    void unloadSteps();
    /// The window's place and size now, with what the load applied kept where the window still
    /// has it: a placement the operator did not touch is saved as it was read, whatever the
    /// rounding to pixels.
    [[nodiscard]] WindowPlacement frameAsLoaded() const;

    MainWindowOperations& window_;
    Gateway* engine_ = nullptr;
    SettingsStore* store_ = nullptr;
    MainWindowRecord record_;
    /// What the load applied, and the frame the toolkit made of it.
    WindowPlacement loaded_{};
    WindowPlacement placedFrame_{};
};

}  // namespace mvs
