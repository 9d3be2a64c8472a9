#include "ui/main_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStringList>
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "core/gateway.h"
#include "core/settings/settings_store.h"
#include "core/settings/window_placement.h"
#include "ui/about_box.h"
#include "ui/info_dialog.h"
#include "ui/logo.h"
#include "ui/twips.h"
#include "ui/warning_dialog.h"
#include "ui/widget_text.h"
#include "ui/yes_no_dialog.h"

namespace mvs {
namespace {

/// The lowest the log may be, in twips, however small the window.
constexpr int kMinListHeight = 350;

constexpr const char* kGpsTestMessage =
    "0,1,GPS,$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37";
constexpr const char* kAckTestMessage = "0,1,ACK";

/// The window's client area below the menus and above the status bar; the log fills it, but is
/// never made lower than a few lines.
class LogArea final : public QWidget {
public:
    LogArea(QWidget& log, int minHeight) : log_(log), minHeight_(minHeight) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        log_.setGeometry(0, 0, std::max(width(), 0), std::max(height(), minHeight_));
    }

private:
    QWidget& log_;
    int minHeight_;
};

/// Hands a dialog that has just closed to the event loop to delete, since it may still be
/// inside its own handlers.
template <class Dialog>
void releaseLater(std::unique_ptr<Dialog>& dialog) {
    if (dialog) {
        dialog.release()->deleteLater();
    }
}

}  // namespace

Form1::Form1(Attention attention)
    : attention_(std::move(attention)),
      FileMenu_(QStringLiteral("&File"), this),
      ViewMenu_(QStringLiteral("&View"), this),
      HelpMenu_(QStringLiteral("&Help"), this),
      exitChoice_(QStringLiteral("E&xit"), this),
      optionsChoice_(QStringLiteral("&Options..."), this),
      aboutChoice_(QStringLiteral("&About..."), this),
      listLines_([this](const std::vector<std::string>& lines) {
          QStringList texts;
          texts.reserve(static_cast<qsizetype>(lines.size()));
          for (const std::string& line : lines) {
              texts.push_back(widgetText(line));
          }
          List1_.addLines(texts);
      }) {
    setWindowTitle(QStringLiteral("Marvane Source"));
    setObjectName(QStringLiteral("Form1"));
    setWindowIcon(QIcon(programLogo(64)));

    exitChoice_.setObjectName(QStringLiteral("exitChoice"));
    optionsChoice_.setObjectName(QStringLiteral("optionsChoice"));
    optionsChoice_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    optionsChoice_.setEnabled(false);
    aboutChoice_.setObjectName(QStringLiteral("aboutChoice"));
    FileMenu_.setObjectName(QStringLiteral("FileMenu"));
    ViewMenu_.setObjectName(QStringLiteral("ViewMenu"));
    HelpMenu_.setObjectName(QStringLiteral("HelpMenu"));
    FileMenu_.addAction(&exitChoice_);
    ViewMenu_.addAction(&optionsChoice_);
    HelpMenu_.addAction(&aboutChoice_);
    menuBar()->addMenu(&FileMenu_);
    menuBar()->addMenu(&ViewMenu_);
    menuBar()->addMenu(&HelpMenu_);
    connect(&exitChoice_, &QAction::triggered, this, [this] { exitChoice(); });
    connect(&optionsChoice_, &QAction::triggered, this, [this] { optionsChoice(); });
    connect(&aboutChoice_, &QAction::triggered, this, [this] { aboutChoice(); });

    logArea_ = std::make_unique<LogArea>(List1_, pixelsOfTwips(this, kMinListHeight));
    List1_.setParent(logArea_.get());
    List1_.setObjectName(QStringLiteral("List1"));
    setCentralWidget(logArea_.get());

    // The test buttons: never visible, so an operator cannot press them.
    for (auto [button, name, message] : {std::tuple{&Command1_, "Command1", kGpsTestMessage},
                                         std::tuple{&Command2_, "Command2", kAckTestMessage}}) {
        button->setParent(logArea_.get());
        button->setObjectName(QString::fromLatin1(name));
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, text = Bytes(message)] {
            if (engine_ != nullptr) {
                engine_->InputString(text, false);
            }
        });
    }

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    constexpr auto kPanelKeys = std::to_array<const char*>({"net", "net2", "com", "channel"});
    static_assert(kPanelKeys.size() == std::tuple_size_v<decltype(panels_)>);
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        QLabel& label = panels_.at(i);
        label.setObjectName(QString::fromLatin1(kPanelKeys.at(i)));
        label.setFrameStyle(QFrame::Panel | QFrame::Sunken);
        statusBar()->addWidget(&label, i == 0 ? 1 : 0);
    }
}

Form1::~Form1() = default;

void Form1::attach(Gateway* engine, SettingsStore* store) {
    engine_ = engine;
    store_ = store;
}

void Form1::setOptionsHandler(std::function<void()> showOptions) {
    showOptions_ = std::move(showOptions);
    optionsChoice_.setEnabled(static_cast<bool>(showOptions_));
}

QLabel& Form1::panel(Panel key) {
    return panels_.at(static_cast<std::size_t>(key));
}

// --- Loading and unloading ---------------------------------------------------------------------

void Form1::ensureLoaded() {
    if (record_.loaded) {
        return;
    }
    record_.loaded = true;
    List1_.clear();
    if (store_ != nullptr) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QSize screenSize = primary != nullptr ? primary->geometry().size() : QSize();
        const WindowPlacement placement = correctPlacement(
            loadWindowPlacement(*store_), ScreenTwips{twipsOfPixels(this, screenSize.width()),
                                                      twipsOfPixels(this, screenSize.height())});
        setGeometry(pixelsOfTwips(this, placement.x), pixelsOfTwips(this, placement.y),
                    pixelsOfTwips(this, placement.width), pixelsOfTwips(this, placement.height));
        record_.loadedAt(placement);
        if (placement.state == kWindowMinimized) {
            setWindowState(Qt::WindowMinimized);
        } else if (placement.state == kWindowMaximized) {
            setWindowState(Qt::WindowMaximized);
        }
    }
}

void Form1::showAtStart() {
    if (record_.unloaded) {
        return;
    }
    if (info_) {
        record_.showWhenInfoCloses = true;
        return;
    }
    show();
}

void Form1::unloadSteps() {
    if (record_.unloaded) {
        return;
    }
    record_.unloaded = true;
    if (record_.loaded) {
        if (windowState() == Qt::WindowNoState) {
            record_.normalLeft = twipsOfPixels(this, geometry().x());
            record_.normalTop = twipsOfPixels(this, geometry().y());
        }
        if (store_ != nullptr) {
            saveWindowPlacement(
                *store_, record_.placementToSave(windowState().testFlag(Qt::WindowMinimized),
                                                 windowState().testFlag(Qt::WindowMaximized)));
        }
    }
    if (warning_) {
        warning_->closeByProgram();
    }
    emit unloaded();
}

WindowPlacement Form1::normalPlacement() const {
    return record_.normalPlacement();
}

// --- The close request -------------------------------------------------------------------------

bool Form1::QueryUnload(CloseReason reason) {
    const bool ask = closeAsks(isVisible(), reason);
    restoreFromMinimized();
    if (!ask) {
        return true;
    }
    frmYesNo question(this);
    question.cancelYes = false;
    question.defaultYes = true;
    question.setText(QStringLiteral("Are you sure you want to exit?"));
    question.updateLayout();
    question.exec();
    return question.responseYes;
}

void Form1::closeEvent(QCloseEvent* event) {
    const CloseReason reason = std::exchange(record_.closeReason, CloseReason::Operator);
    if (!record_.unloaded && !QueryUnload(reason)) {
        event->ignore();
        return;
    }
    // The question may have been overtaken by the end of the session, which unloaded already.
    unloadSteps();
    event->accept();
}

void Form1::endSession() {
    if (record_.unloaded) {
        return;
    }
    record_.closeReason = CloseReason::SessionEnd;
    restoreFromMinimized();
    unloadSteps();
    hide();
}

void Form1::exitChoice() {
    record_.closeReason = CloseReason::Program;
    close();
}

// --- Menus ---------------------------------------------------------------------------------------

void Form1::optionsChoice() {
    if (showOptions_) {
        showOptions_();
    }
}

void Form1::aboutChoice() {
    frmAbout about(this);
    about.exec();
}

// --- Window events -------------------------------------------------------------------------------

void Form1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    rememberNormalPlacement();
}

void Form1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    rememberNormalPlacement();
}

void Form1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        rememberNormalPlacement();
    }
}

void Form1::rememberNormalPlacement() {
    const Qt::WindowStates state = windowState();
    if (state.testFlag(Qt::WindowMinimized)) {
        return;
    }
    record_.lastWindowState =
        state.testFlag(Qt::WindowMaximized) ? kWindowMaximized : kWindowNormal;
    if (state == Qt::WindowNoState && isVisible()) {
        const QRect place = geometry();
        record_.keepNormal(WindowPlacement{
            kWindowNormal, twipsOfPixels(this, place.width()), twipsOfPixels(this, place.height()),
            twipsOfPixels(this, place.x()), twipsOfPixels(this, place.y())});
    }
}

void Form1::restoreFromMinimized() {
    if (windowState().testFlag(Qt::WindowMinimized)) {
        setWindowState(record_.lastWindowState == kWindowMaximized ? Qt::WindowMaximized
                                                                   : Qt::WindowNoState);
    }
}

// --- The log -------------------------------------------------------------------------------------

bool Form1::showFirstError(const std::string& text) {
    if (isVisible() || record_.infoShown) {
        return false;
    }
    // Set before the dialog shows: a second error while it is open only goes to the list.
    record_.infoShown = true;
    // The dialog does not hold up the caller: the engine goes on with its step, and the start
    // shows the main window once the operator has read the message.
    info_ = std::make_unique<frmInfo>(this, attention_);
    info_->setText(widgetText(text));
    info_->updateLayout(false);
    info_->setWindowModality(Qt::ApplicationModal);
    connect(info_.get(), &QDialog::finished, this, [this] { infoClosed(); });
    info_->show();
    return true;
}

void Form1::waitForFirstError() {
    if (!info_ || record_.unloaded) {
        return;
    }
    QEventLoop untilRead;
    connect(info_.get(), &QDialog::finished, &untilRead, &QEventLoop::quit);
    connect(this, &Form1::unloaded, &untilRead, &QEventLoop::quit);
    untilRead.exec();
}

void Form1::infoClosed() {
    releaseLater(info_);
    if (std::exchange(record_.showWhenInfoCloses, false)) {
        showAtStart();
    }
}

void Form1::beep(Beep kind) {
    if (attention_.beep) {
        attention_.beep(kind);
    }
}

void Form1::setPanelText(Panel key, const std::string& text) {
    panel(key).setText(widgetText(text));
}

void Form1::setPanelVisible(Panel key, bool visible) {
    panel(key).setVisible(visible);
}

void Form1::setAlarm(bool alarm) {
    List1_.setAlarm(alarm);
}

// --- The warning ---------------------------------------------------------------------------------

bool Form1::isWarningOpen() const {
    return warning_ != nullptr;
}

void Form1::showWarning(const std::string& message) {
    if (warning_) {
        return;
    }
    // Opened without a nested event loop: the warning tick that raised it returns at once.
    warning_ = std::make_unique<frmWarning>(this, attention_, [this] {
        if (engine_ != nullptr) {
            engine_->warningDismissed();
        }
    });
    warning_->setText(widgetText(message));
    warning_->updateLayout();
    warning_->setWindowModality(Qt::ApplicationModal);
    connect(warning_.get(), &QDialog::finished, this, [this] { warningClosed(); });
    warning_->show();
}

void Form1::closeWarning() {
    if (warning_) {
        warning_->closeByProgram();
    }
}

void Form1::warningClosed() {
    releaseLater(warning_);
}

}  // namespace mvs
