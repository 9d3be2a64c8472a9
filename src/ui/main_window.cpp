#include "ui/main_window.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "core/settings/window_placement.h"
#include "core/view/about_text.h"
#include "ui/about_box.h"
#include "ui/info_dialog.h"
#include "ui/logo.h"
#include "ui/twips.h"
#include "ui/warning_dialog.h"
#include "ui/widget_text.h"
#include "ui/yes_no_dialog.h"

namespace mvs {
namespace {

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

/// Makes `layout` and every layout and item in it measure again when next asked.
void forgetMeasures(QLayout* layout) {
    if (layout == nullptr) {
        return;
    }
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        item->invalidate();
        forgetMeasures(item->layout());
    }
    layout->invalidate();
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
      listLines_(
          [this](const std::vector<std::string>& lines) {
              QStringList texts;
              texts.reserve(static_cast<qsizetype>(lines.size()));
              for (const std::string& line : lines) {
                  texts.push_back(widgetText(line));
              }
              List1_.addLines(texts);
          },
          listGap_, clock_, kLogListLeastGap) {
    listGap_.setTickHandler([this] { listLines_.onGapOver(); });
    setWindowTitle(QString::fromLatin1(kProgramTitle));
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
    connect(&exitChoice_, &QAction::triggered, this, [this] { behaviour_.exitChoice(); });
    connect(&optionsChoice_, &QAction::triggered, this, [this] { optionsChoice(); });
    connect(&aboutChoice_, &QAction::triggered, this, [this] { aboutChoice(); });

    logArea_ = std::make_unique<LogArea>(List1_, pixelsOfTwips(this, kMinListHeight));
    List1_.setParent(logArea_.get());
    List1_.setObjectName(QStringLiteral("List1"));
    setCentralWidget(logArea_.get());

    // The test buttons: never visible, so an operator cannot press them.
    for (auto [button, name] :
         {std::pair{&Command1_, "Command1"}, std::pair{&Command2_, "Command2"}}) {
        button->setParent(logArea_.get());
        button->setObjectName(QString::fromLatin1(name));
        button->hide();
    }
    connect(&Command1_, &QPushButton::clicked, this, [this] { behaviour_.Command1_Click(); });
    connect(&Command2_, &QPushButton::clicked, this, [this] { behaviour_.Command2_Click(); });

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(&panels_, 1);
}

Form1::~Form1() = default;

void Form1::attach(Gateway* engine, SettingsStore* store) {
    behaviour_.attach(engine, store);
}

void Form1::setOptionsHandler(std::function<void()> showOptions) {
    showOptions_ = std::move(showOptions);
    optionsChoice_.setEnabled(static_cast<bool>(showOptions_));
}

QLabel& Form1::panel(Panel key) {
    return panels_.panel(key);
}

// --- Loading and unloading ---------------------------------------------------------------------

void Form1::ensureLoaded() {
    behaviour_.ensureLoaded();
}

void Form1::showAtStart() {
    behaviour_.showAtStart();
}

WindowPlacement Form1::normalPlacement() const {
    return behaviour_.record().normalPlacement();
}

// --- The close request -------------------------------------------------------------------------

void Form1::closeEvent(QCloseEvent* event) {
    if (behaviour_.closeRequested()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void Form1::endSession() {
    behaviour_.endSession();
}

// --- The window's operations for its behaviour --------------------------------------------------

bool Form1::isWindowMinimized() const {
    return windowState().testFlag(Qt::WindowMinimized);
}

bool Form1::isWindowMaximized() const {
    return windowState().testFlag(Qt::WindowMaximized);
}

ScreenTwips Form1::screenTwips() const {
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QSize size = primary != nullptr ? primary->geometry().size() : QSize();
    return ScreenTwips{twipsOfPixels(this, size.width()), twipsOfPixels(this, size.height())};
}

WindowPlacement Form1::frameTwips() const {
    const QRect place = geometry();
    return WindowPlacement{kWindowNormal, twipsOfPixels(this, place.width()),
                           twipsOfPixels(this, place.height()), twipsOfPixels(this, place.x()),
                           twipsOfPixels(this, place.y())};
}

void Form1::place(const WindowPlacement& placement) {
    setGeometry(pixelsOfTwips(this, placement.x), pixelsOfTwips(this, placement.y),
                pixelsOfTwips(this, placement.width), pixelsOfTwips(this, placement.height));
    if (placement.state == kWindowMinimized) {
        setWindowState(Qt::WindowMinimized);
    } else if (placement.state == kWindowMaximized) {
        setWindowState(Qt::WindowMaximized);
    }
}

void Form1::restore(bool maximized) {
    setWindowState(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
}

bool Form1::askYesNo(const std::string& question) {
    frmYesNo dialog(this);
    dialog.cancelYes = false;
    dialog.defaultYes = true;
    dialog.setText(widgetText(question));
    dialog.updateLayout();
    dialog.exec();
    return dialog.responseYes;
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
    behaviour_.windowChanged();
}

void Form1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    behaviour_.windowChanged();
}

void Form1::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        behaviour_.windowChanged();
    }
}

void Form1::restoreFromMinimized() {
    behaviour_.restoreFromMinimized();
}

// --- The log -------------------------------------------------------------------------------------

bool Form1::showFirstError(const std::string& text) {
    return behaviour_.showFirstError(text);
}

void Form1::openFirstError(const std::string& text) {
    // The dialog does not hold up the caller: the engine goes on with its step, and the start
    // shows the main window once the operator has read the message.
    info_ = std::make_unique<frmInfo>(this, attention_);
    info_->setText(widgetText(text));
    info_->updateLayout(false);
    info_->setWindowModality(Qt::ApplicationModal);
    connect(info_.get(), &QDialog::finished, this, [this] { infoClosed(); });
    info_->show();
}

void Form1::waitForFirstError() {
    if (!info_ || isUnloaded()) {
        return;
    }
    QEventLoop untilRead;
    connect(info_.get(), &QDialog::finished, &untilRead, &QEventLoop::quit);
    connect(this, &Form1::unloaded, &untilRead, &QEventLoop::quit);
    untilRead.exec();
}

void Form1::infoClosed() {
    releaseLater(info_);
    behaviour_.firstErrorClosed();
}

void Form1::beep(Beep kind) {
    if (attention_.beep) {
        attention_.beep(kind);
    }
}

void Form1::setPanelText(Panel key, const std::string& text) {
    panels_.setText(key, widgetText(text));
    keepPanelsReadable();
}

void Form1::setPanelVisible(Panel key, bool visible) {
    panels_.setShown(key, visible);
    keepPanelsReadable();
}

void Form1::keepPanelsReadable() {
    // Never narrower, on screen, than the bar that shows every panel whole; a window a longer
    // text has left too narrow grows. Until it shows, the window keeps the placement as read.
    if (!isVisible()) {
        return;
    }
    // The bar's own layout nests others, which keep what they measured of the panels until
    // each is told to forget it; the bar's need then counts its margins and size grip.
    forgetMeasures(statusBar()->layout());
    setMinimumWidth(statusBar()->minimumSizeHint().width());
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The size grip shows with the window and takes its room in the bar.
    keepPanelsReadable();
}

void Form1::setAlarm(bool alarm) {
    List1_.setAlarm(alarm);
}

// --- The warning ---------------------------------------------------------------------------------

bool Form1::isWarningOpen() const {
    return warning_ != nullptr;
}

void Form1::showWarning(const std::string& message) {
    behaviour_.showWarning(message);
}

void Form1::openWarning(const std::string& message) {
    // Opened without a nested event loop: the warning tick that raised it returns at once.
    warning_ =
        std::make_unique<frmWarning>(this, attention_, [this] { behaviour_.warningDismissed(); });
    warning_->setText(widgetText(message));
    warning_->updateLayout();
    warning_->setWindowModality(Qt::ApplicationModal);
    connect(warning_.get(), &QDialog::finished, this, [this] { warningClosed(); });
    warning_->show();
}

void Form1::closeWarning() {
    behaviour_.closeWarning();
}

void Form1::closeWarningDialog() {
    if (warning_) {
        warning_->closeByProgram();
    }
}

void Form1::warningClosed() {
    releaseLater(warning_);
}

}  // namespace mvs
