#pragma once
// Form1, the main window: the event log, the status bar with the link panels, the menus, and
// the close request. It is the engine's view; its list shows the event log's lines through
// logLines(). What it does on load, close, unload, a first error and a warning is its
// MainWindowBehaviour's (core/view), the same as the Windows window's; it draws and hands the
// toolkit's events there. The start-up (core/startup) decides when it loads and unloads.

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/gateway_view.h"
#include "core/log/event_log.h"
#include "core/log/log_line_batch.h"
#include "core/ports.h"
#include "core/settings/settings.h"
#include "core/view/main_window_behaviour.h"
#include "core/view/main_window_record.h"
#include "qt/qt_timer.h"
#include "qt/system_clock.h"
#include "ui/attention.h"
#include "ui/log_list.h"
#include "ui/status_panels.h"

namespace mvs {

class Gateway;
class SettingsStore;
class frmInfo;
class frmWarning;

class Form1 final : public QMainWindow, public GatewayView, private MainWindowOperations {
    Q_OBJECT
public:
    explicit Form1(Attention attention = Attention::system());
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;
    Form1(Form1&&) = delete;
    Form1& operator=(Form1&&) = delete;
    ~Form1() override;

    /// The engine that the hidden test buttons and the warning's dismissal reach, and the
    /// settings file the placement lives in; both must outlive their use by the window (attach
    /// nothing before they go).
    void attach(Gateway* engine, SettingsStore* store);
    /// The View menu's Options item: shows the Options dialog (and, when it saved, restarts the
    /// links and the port). Without a handler the item is off.
    void setOptionsHandler(std::function<void()> showOptions);

    /// The window's load steps: the log list empties, the placement is read and applied. Runs
    /// once; the start-up calls it at the first use of the window, whatever that is.
    void ensureLoaded();
    [[nodiscard]] bool isLoaded() const { return behaviour_.record().loaded; }
    /// Shows the window at the end of the start; while the first error's dialog is still open,
    /// the window shows once it is closed.
    void showAtStart();
    /// Returns once the operator has dismissed the first error's dialog, at once when none is
    /// open. Timers and sockets keep running meanwhile; an end of the run ends the wait.
    void waitForFirstError();
    /// Ends the run without a question (log-out, shut-down, a stop signal, a start given up).
    void endSession();
    [[nodiscard]] bool isUnloaded() const { return behaviour_.record().unloaded; }

    /// The log's lines for the list: those of one event-loop turn reach it together.
    [[nodiscard]] LogLineSink& logLines() { return listLines_; }
    /// Puts the lines logged so far into the list now.
    void flushLog() { listLines_.flush(); }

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

    [[nodiscard]] LogList& List1() { return List1_; }
    [[nodiscard]] QLabel& panel(Panel key);
    [[nodiscard]] frmWarning* warningDialog() const { return warning_.get(); }
    [[nodiscard]] frmInfo* infoDialog() const { return info_.get(); }
    [[nodiscard]] bool infoShown() const { return behaviour_.record().infoShown; }
    [[nodiscard]] std::int16_t lastWindowState() const {
        return behaviour_.record().lastWindowState;
    }
    /// The normal-state placement in twips as the unload steps would save it.
    [[nodiscard]] WindowPlacement normalPlacement() const;

signals:
    /// The unload steps have run: the program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // MainWindowOperations
    [[nodiscard]] bool isWindowVisible() const override { return isVisible(); }
    [[nodiscard]] bool isWindowMinimized() const override;
    [[nodiscard]] bool isWindowMaximized() const override;
    [[nodiscard]] ScreenTwips screenTwips() const override;
    [[nodiscard]] WindowPlacement frameTwips() const override;
    void place(const WindowPlacement& placement) override;
    void clearLog() override { List1_.clear(); }
    void showWindow() override { show(); }
    void hideWindow() override { hide(); }
    void restore(bool maximized) override;
    bool askYesNo(const std::string& question) override;
    void openFirstError(const std::string& text) override;
    [[nodiscard]] bool isFirstErrorShown() const override { return info_ != nullptr; }
    void openWarning(const std::string& message) override;
    [[nodiscard]] bool isWarningShown() const override { return warning_ != nullptr; }
    void closeWarningDialog() override;
    void requestClose() override { close(); }
    void afterUnload() override { emit unloaded(); }

    /// Keeps the window, once shown, at least as wide as its status bar needs.
    void keepPanelsReadable();
    void optionsChoice();
    void aboutChoice();
    void infoClosed();
    void warningClosed();

    Attention attention_;
    // First, so that it goes last: the dialogs that close as the window goes still reach it.
    MainWindowBehaviour behaviour_{*this};
    std::function<void()> showOptions_;

    QMenu FileMenu_;
    QMenu ViewMenu_;
    QMenu HelpMenu_;
    QAction exitChoice_;
    QAction optionsChoice_;
    QAction aboutChoice_;
    // The log's area holds the list: declared first, so that it goes last.
    std::unique_ptr<QWidget> logArea_;
    LogList List1_;
    SystemClock clock_;
    QtTimer listGap_;
    // After the list, which it fills: it goes first and puts its last lines in.
    LogLineBatch listLines_;
    StatusPanels panels_;
    QPushButton Command1_;
    QPushButton Command2_;

    std::unique_ptr<frmInfo> info_;
    std::unique_ptr<frmWarning> warning_;
};

}  // namespace mvs
