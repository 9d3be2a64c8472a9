#include "win32_ui/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "core/gateway.h"
#include "core/settings/settings_store.h"
#include "core/settings/window_placement.h"
#include "core/view/about_text.h"
#include "win32_ui/resource_ids.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

constexpr wchar_t kClassName[] = L"mvsource.Form1";
/// The lowest the log may be, in twips, however small the window.
constexpr int kMinListHeight = 350;
/// A modeless dialog has gone; the window lets go of it outside the dialog's own handlers.
constexpr UINT kInfoClosedMessage = WM_APP + 1;
constexpr UINT kWarningClosedMessage = WM_APP + 2;

// The hidden test buttons: never visible, so an operator cannot press them.
constexpr int kCommand1Id = 1101;
constexpr int kCommand2Id = 1102;
constexpr const char* kGpsTestMessage =
    "0,1,GPS,$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37";
constexpr const char* kAckTestMessage = "0,1,ACK";

void registerClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = ::LoadIconW(windowClass.hInstance, L"APPICON");
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A system colour travels as a brush handle
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);
}

}  // namespace

MainWindow::MainWindow(Win32Attention attention) : attention_(std::move(attention)) {
    registerClass();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    shortcuts_ = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(MVS_MAIN_SHORTCUTS));
    const std::wstring title = wideOfAnsi(kProgramTitle);
    window_ = ::CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                ::LoadMenuW(instance, MAKEINTRESOURCEW(MVS_MAIN_MENU)), instance,
                                nullptr);
    if (window_ == nullptr) {
        return;
    }
    onCreate(window_);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
    setOptionsHandler({});
}

MainWindow::~MainWindow() {
    warning_.reset();
    info_.reset();
    backdrop_.reset();
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcW));
        ::DestroyWindow(window_);
    }
}

void MainWindow::onCreate(HWND window) {
    List1_.create(window);
    StatusBar1_.create(window);
    for (const auto& [id, name] :
         std::array{std::pair{kCommand1Id, L"Command1"}, std::pair{kCommand2Id, L"Command2"}}) {
        ::CreateWindowExW(0, L"BUTTON", name, WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, window,
                          // The child's id
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleW(nullptr), nullptr);
    }
    layOut();
}

void MainWindow::attach(Gateway* engine, SettingsStore* store) {
    engine_ = engine;
    store_ = store;
}

void MainWindow::setOptionsHandler(std::function<void()> showOptions) {
    showOptions_ = std::move(showOptions);
    ::EnableMenuItem(::GetMenu(window_), MVS_OPTIONS_CHOICE,
                     MF_BYCOMMAND | (showOptions_ ? MF_ENABLED : MF_GRAYED));
}

// --- Loading and unloading ---------------------------------------------------------------------

void MainWindow::ensureLoaded() {
    if (record_.loaded) {
        return;
    }
    record_.loaded = true;
    List1_.clear();
    if (store_ == nullptr) {
        return;
    }
    const ScreenTwips screen{twipsOfPixels(window_, ::GetSystemMetrics(SM_CXSCREEN)),
                             twipsOfPixels(window_, ::GetSystemMetrics(SM_CYSCREEN))};
    const WindowPlacement placement = correctPlacement(loadWindowPlacement(*store_), screen);
    ::SetWindowPos(window_, nullptr, pixelsOfTwips(window_, placement.x),
                   pixelsOfTwips(window_, placement.y), pixelsOfTwips(window_, placement.width),
                   pixelsOfTwips(window_, placement.height), SWP_NOZORDER | SWP_NOACTIVATE);
    record_.loadedAt(placement);
    startState_ = placement.state;
}

void MainWindow::showAtStart() {
    if (record_.unloaded) {
        return;
    }
    if (info_ && info_->isOpen()) {
        record_.showWhenInfoCloses = true;
        return;
    }
    const int show = startState_ == kWindowMinimized   ? SW_SHOWMINIMIZED
                     : startState_ == kWindowMaximized ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
    ::ShowWindow(window_, show);
    ::UpdateWindow(window_);
}

void MainWindow::unloadSteps() {
    if (record_.unloaded) {
        return;
    }
    record_.unloaded = true;
    if (record_.loaded && store_ != nullptr) {
        const bool minimized = ::IsIconic(window_) != FALSE;
        const bool maximized = ::IsZoomed(window_) != FALSE;
        if (!minimized && !maximized) {
            RECT place{};
            ::GetWindowRect(window_, &place);
            record_.normalLeft = twipsOfPixels(window_, place.left);
            record_.normalTop = twipsOfPixels(window_, place.top);
        }
        saveWindowPlacement(*store_, record_.placementToSave(minimized, maximized));
    }
    if (warning_) {
        warning_->closeByProgram();
    }
    if (onUnloaded_) {
        onUnloaded_();
    }
}

// --- The close request -------------------------------------------------------------------------

bool MainWindow::QueryUnload(CloseReason reason) {
    const bool ask = closeAsks(::IsWindowVisible(window_) != FALSE, reason);
    restoreFromMinimized();
    if (!ask) {
        return true;
    }
    YesNoDialog question;
    question.cancelYes = false;
    question.defaultYes = true;
    question.setText("Are you sure you want to exit?");
    question.runModal(window_);
    return question.responseYes;
}

void MainWindow::endSession() {
    if (record_.unloaded) {
        return;
    }
    record_.closeReason = CloseReason::SessionEnd;
    restoreFromMinimized();
    unloadSteps();
    ::ShowWindow(window_, SW_HIDE);
}

// --- Window events -------------------------------------------------------------------------------

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    // An exception must not unwind through the system's window procedure.
    try {
        return self->handle(message, wParam, lParam);
    } catch (const std::exception&) {
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            if (reinterpret_cast<HWND>(lParam) == List1_.handle()) {
                List1_.notified(HIWORD(wParam));
            } else {
                onCommand(LOWORD(wParam), HIWORD(wParam));
            }
            return 0;
        case WM_CTLCOLORLISTBOX:
            if (reinterpret_cast<HWND>(lParam) == List1_.handle()) {
                return reinterpret_cast<LRESULT>(List1_.colours(reinterpret_cast<HDC>(wParam)));
            }
            break;
        case WM_SIZE:
            onSize(wParam);
            return 0;
        case WM_MOVE:
            rememberNormalPlacement();
            return 0;
        case WM_SETFOCUS:
            ::SetFocus(List1_.handle());
            return 0;
        case WM_CLOSE: {
            const CloseReason reason = std::exchange(record_.closeReason, CloseReason::Operator);
            if (!record_.unloaded && !QueryUnload(reason)) {
                return 0;
            }
            // The question may have been overtaken by the end of the session.
            unloadSteps();
            ::ShowWindow(window_, SW_HIDE);
            return 0;
        }
        case WM_QUERYENDSESSION:
            // Log-off and shut-down are never refused, and never asked about.
            return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) {
                // The process may end as soon as this returns: the run ends here.
                if (onSessionEnd_) {
                    onSessionEnd_();
                } else {
                    endSession();
                }
            }
            return 0;
        case kInfoClosedMessage:
            infoClosed();
            return 0;
        case kWarningClosedMessage:
            warningClosed();
            return 0;
        case WM_DPICHANGED: {
            // Moved to a screen of another resolution: take the size Windows suggests for it.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            ::SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        default:
            break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void MainWindow::onCommand(int id, int /*code*/) {
    switch (id) {
        case MVS_EXIT_CHOICE:
            record_.closeReason = CloseReason::Program;
            ::SendMessageW(window_, WM_CLOSE, 0, 0);
            break;
        case MVS_OPTIONS_CHOICE:
            if (showOptions_) {
                showOptions_();
            }
            break;
        case MVS_ABOUT_CHOICE: {
            AboutDialog about;
            about.runModal(window_);
            break;
        }
        case kCommand1Id:
        case kCommand2Id:
            if (engine_ != nullptr) {
                engine_->InputString(Bytes(id == kCommand1Id ? kGpsTestMessage : kAckTestMessage),
                                     false);
            }
            break;
        default:
            break;
    }
}

void MainWindow::onSize(WPARAM kind) {
    StatusBar1_.parentResized();
    if (kind == SIZE_MINIMIZED) {
        return;  // a minimized window changes nothing
    }
    record_.lastWindowState = kind == SIZE_MAXIMIZED ? kWindowMaximized : kWindowNormal;
    layOut();
    rememberNormalPlacement();
}

void MainWindow::layOut() {
    RECT inner{};
    ::GetClientRect(window_, &inner);
    const int height =
        std::max<int>(inner.bottom - StatusBar1_.height(), pixelsOfTwips(window_, kMinListHeight));
    ::MoveWindow(List1_.handle(), 0, 0, std::max<int>(inner.right, 0), height, TRUE);
}

void MainWindow::rememberNormalPlacement() {
    if (::IsWindowVisible(window_) == FALSE || ::IsIconic(window_) != FALSE ||
        ::IsZoomed(window_) != FALSE) {
        return;
    }
    RECT place{};
    ::GetWindowRect(window_, &place);
    record_.keepNormal(
        WindowPlacement{kWindowNormal, twipsOfPixels(window_, place.right - place.left),
                        twipsOfPixels(window_, place.bottom - place.top),
                        twipsOfPixels(window_, place.left), twipsOfPixels(window_, place.top)});
}

void MainWindow::restoreFromMinimized() {
    if (::IsIconic(window_) != FALSE) {
        // Back to the last state other than minimized, maximized or normal.
        ::ShowWindow(window_, SW_RESTORE);
    }
}

bool MainWindow::takeMessage(MSG& message) {
    if (warning_ && warning_->takeMessage(message)) {
        return true;
    }
    if (info_ && info_->takeMessage(message)) {
        return true;
    }
    const bool forThisWindow = message.hwnd == window_ || ::IsChild(window_, message.hwnd) != FALSE;
    return forThisWindow && shortcuts_ != nullptr &&
           ::TranslateAcceleratorW(window_, shortcuts_, &message) != 0;
}

// --- The log -------------------------------------------------------------------------------------

bool MainWindow::showFirstError(const std::string& text) {
    if (::IsWindowVisible(window_) != FALSE || record_.infoShown) {
        return false;
    }
    // Set before the dialog shows: a second error while it is open only goes to the list.
    record_.infoShown = true;
    // The about box stands behind it while the main window is not yet shown. The dialog does
    // not hold up the caller: the start shows the main window once it is read.
    backdrop_ = std::make_unique<AboutDialog>();
    backdrop_->openModeless(nullptr);
    info_ = std::make_unique<InfoDialog>(attention_, false);
    info_->setText(text);
    info_->setClosedHandler([this] { ::PostMessageW(window_, kInfoClosedMessage, 0, 0); });
    info_->openModeless(nullptr);
    ::SetForegroundWindow(info_->handle());
    return true;
}

void MainWindow::waitForFirstError() {
    MSG message{};
    while (info_ && info_->isOpen() && !record_.unloaded) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            // The quit belongs to the loop outside.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (!takeMessage(message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

void MainWindow::infoClosed() {
    if (info_ && info_->isOpen()) {
        return;
    }
    info_.reset();
    backdrop_.reset();
    if (std::exchange(record_.showWhenInfoCloses, false)) {
        showAtStart();
    }
}

void MainWindow::beep(Beep kind) {
    if (attention_.beep) {
        attention_.beep(kind);
    }
}

void MainWindow::setPanelText(Panel key, const std::string& text) {
    StatusBar1_.setText(key, text);
}

void MainWindow::setPanelVisible(Panel key, bool visible) {
    StatusBar1_.setVisible(key, visible);
}

void MainWindow::setAlarm(bool alarm) {
    List1_.setAlarm(alarm);
}

// --- The warning ---------------------------------------------------------------------------------

bool MainWindow::isWarningOpen() const {
    return warning_ != nullptr && warning_->isOpen();
}

void MainWindow::showWarning(const std::string& message) {
    if (isWarningOpen()) {
        return;
    }
    // Opened without a loop of its own: the warning tick that raised it returns at once.
    warning_ = std::make_unique<WarningDialog>(window_, attention_, [this] {
        if (engine_ != nullptr) {
            engine_->warningDismissed();
        }
    });
    warning_->setText(message);
    warning_->setClosedHandler([this] { ::PostMessageW(window_, kWarningClosedMessage, 0, 0); });
    warning_->openModeless(window_);
}

void MainWindow::closeWarning() {
    if (warning_) {
        warning_->closeByProgram();
    }
}

void MainWindow::warningClosed() {
    if (warning_ && !warning_->isOpen()) {
        warning_.reset();
    }
}

}  // namespace mvs
