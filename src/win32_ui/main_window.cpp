/*
 * Makes the main window with its log list, status bar, menu and shortcut keys, and stands between
 * Windows and behaviour_, which is told of the events and asked what to do. Messages run from
 * windowProc through handle() to behaviour_ or to a child, while methods such as place, showWindow
 * and openWarning carry out the work on the window. The first-error and warning dialogs are
 * modeless and held by pointer: closing one posts a message to this window, and the pointer is
 * dropped when that message is handled. The program's loop must offer its messages to takeMessage
 * before dispatching them.
 */
#include "win32_ui/main_window.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

#include "core/view/about_text.h"
#include "win32_ui/resource_ids.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

constexpr wchar_t kClassName[] = L"mvsource.Form1";
/// A modeless dialog has gone; the window lets go of it outside the dialog's own handlers.
constexpr UINT kInfoClosedMessage = WM_APP + 1;
constexpr UINT kWarningClosedMessage = WM_APP + 2;

// The hidden test buttons: never visible, so an operator cannot press them.
constexpr int kCommand1Id = 1101;
constexpr int kCommand2Id = 1102;

// The class starts with the default procedure, and the constructor puts windowProc in its place
// once the child windows exist. A second call fails because the name is taken, and the first
// registration stays in use.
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

Form1::Form1(Win32Attention attention) : attention_(std::move(attention)) {
    registerClass();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    shortcuts_ = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(MVS_MAIN_SHORTCUTS));
    const std::wstring title = wideOfAnsi(kProgramTitle);
    window_ = ::CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                                ::LoadMenuW(instance, MAKEINTRESOURCEW(MVS_MAIN_MENU)), instance,
                                nullptr);
    // Without a window the object stays inert: no children are made and no procedure is installed.
    if (window_ == nullptr) {
        return;
    }
    // The children come first, then the object's address, then the procedure, so the first message
    // windowProc gets already finds a complete window. Messages sent during creation go to the
    // default procedure and do not reach behaviour_.
    onCreate(window_);
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProc));
    setOptionsHandler({});
}

// The dialogs go while the window still exists, since their closed handlers post to it and the
// warning gives it back its input. The default procedure is put back before DestroyWindow, so the
// messages of the destruction do not run handle() on an object being taken down.
Form1::~Form1() {
    warning_.reset();
    info_.reset();
    backdrop_.reset();
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcW));
        ::DestroyWindow(window_);
    }
}

void Form1::onCreate(HWND window) {
    List1_.create(window);
    StatusBar1_.create(window);
    for (const auto& [id, name] :
         std::array{std::pair{kCommand1Id, L"Command1"}, std::pair{kCommand2Id, L"Command2"}}) {
        ::CreateWindowExW(0, L"BUTTON", name, WS_CHILD | BS_PUSHBUTTON, 0, 0, 0, 0, window,
                          // The child's id
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                          ::GetModuleHandleW(nullptr), nullptr);
    }
    // Comes after both children are made, since it reads the status bar's height and moves the
    // list.
    layOut();
}

void Form1::attach(Gateway* engine, SettingsStore* store) {
    behaviour_.attach(engine, store);
}

void Form1::setOptionsHandler(std::function<void()> showOptions) {
    // An empty function greys the menu choice, so the constructor's call with {} keeps it off
    // until a real handler is set.
    showOptions_ = std::move(showOptions);
    ::EnableMenuItem(::GetMenu(window_), MVS_OPTIONS_CHOICE,
                     MF_BYCOMMAND | (showOptions_ ? MF_ENABLED : MF_GRAYED));
}

// --- Loading and unloading ---------------------------------------------------------------------

void Form1::ensureLoaded() {
    behaviour_.ensureLoaded();
}

void Form1::showAtStart() {
    behaviour_.showAtStart();
}

void Form1::endSession() {
    behaviour_.endSession();
}

// --- The window's operations for its behaviour --------------------------------------------------

bool Form1::isWindowVisible() const {
    return ::IsWindowVisible(window_) != FALSE;
}

bool Form1::isWindowMinimized() const {
    return ::IsIconic(window_) != FALSE;
}

bool Form1::isWindowMaximized() const {
    return ::IsZoomed(window_) != FALSE;
}

ScreenTwips Form1::screenTwips() const {
    return ScreenTwips{twipsOfPixels(window_, ::GetSystemMetrics(SM_CXSCREEN)),
                       twipsOfPixels(window_, ::GetSystemMetrics(SM_CYSCREEN))};
}

WindowPlacement Form1::frameTwips() const {
    RECT place{};
    ::GetWindowRect(window_, &place);
    // The state is given as normal whatever the window is doing; isWindowMinimized and
    // isWindowMaximized tell the rest. Size and place are those of the outer frame, as place()
    // expects them.
    return WindowPlacement{kWindowNormal, twipsOfPixels(window_, place.right - place.left),
                           twipsOfPixels(window_, place.bottom - place.top),
                           twipsOfPixels(window_, place.left), twipsOfPixels(window_, place.top)};
}

// SetWindowPos sends its size and move messages before it returns, so behaviour_.windowChanged()
// can run inside this call.
void Form1::place(const WindowPlacement& placement) {
    ::SetWindowPos(window_, nullptr, pixelsOfTwips(window_, placement.x),
                   pixelsOfTwips(window_, placement.y), pixelsOfTwips(window_, placement.width),
                   pixelsOfTwips(window_, placement.height), SWP_NOZORDER | SWP_NOACTIVATE);
    // Only remembered here; showWindow applies it.
    startState_ = placement.state;
}

void Form1::showWindow() {
    const int show = startState_ == kWindowMinimized   ? SW_SHOWMINIMIZED
                     : startState_ == kWindowMaximized ? SW_SHOWMAXIMIZED
                                                       : SW_SHOWNORMAL;
    ::ShowWindow(window_, show);
    ::UpdateWindow(window_);
}

void Form1::hideWindow() {
    ::ShowWindow(window_, SW_HIDE);
}

void Form1::restore(bool /*maximized*/) {
    // Back to the last state other than minimized, maximized or normal, as the system keeps it.
    ::ShowWindow(window_, SW_RESTORE);
}

// Blocks in the dialog's own loop while other messages of the thread are still dispatched, so the
// program's state may have changed by the time the answer is read.
bool Form1::askYesNo(const std::string& question) {
    YesNoDialog dialog;
    dialog.cancelYes = false;
    dialog.defaultYes = true;
    dialog.setText(question);
    dialog.runModal(window_);
    return dialog.responseYes;
}

// Sent rather than posted, so the close request has been decided when this returns, by the same
// path as the close box.
void Form1::requestClose() {
    ::SendMessageW(window_, WM_CLOSE, 0, 0);
}

void Form1::afterUnload() {
    if (onUnloaded_) {
        onUnloaded_();
    }
}

// --- Window events -------------------------------------------------------------------------------

LRESULT CALLBACK Form1::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Form1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Covers the time before the constructor has stored the object's address.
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

LRESULT Form1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // Notifications of the list are told apart by its window handle. Menu choices and
            // shortcut keys carry no handle and go by their id.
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
        case WM_GETMINMAXINFO:
            // Limits only the width; the smallest height stays as the system filled it in.
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = smallestWidth();
            return 0;
        case WM_MOVE:
            behaviour_.windowChanged();
            return 0;
        // The window has no use for keys itself, so the list takes the focus and can be scrolled
        // with them.
        case WM_SETFOCUS:
            ::SetFocus(List1_.handle());
            return 0;
        // Does not go on to the default procedure, which would destroy the window. An agreed close
        // only hides it; the destructor destroys it.
        case WM_CLOSE:
            if (behaviour_.closeRequested()) {
                ::ShowWindow(window_, SW_HIDE);
            }
            return 0;
        case WM_QUERYENDSESSION:
            // Log-off and shut-down are never refused, and never asked about.
            return TRUE;
        case WM_ENDSESSION:
            // False means that the session goes on after all, for instance because another program
            // refused.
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

// The code is ignored because menu choices, shortcut keys and button clicks differ only there and
// mean the same.
void Form1::onCommand(int id, int /*code*/) {
    switch (id) {
        case MVS_EXIT_CHOICE:
            behaviour_.exitChoice();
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
            behaviour_.Command1_Click();
            break;
        case kCommand2Id:
            behaviour_.Command2_Click();
            break;
        default:
            break;
    }
}

void Form1::onSize(WPARAM kind) {
    // The bar takes its new size first, since layOut works from its height.
    StatusBar1_.parentResized();
    // A minimized window has an empty inner area, and laying out to that would squash the list.
    // behaviour_ is told of the change all the same.
    if (kind != SIZE_MINIMIZED) {
        layOut();
    }
    behaviour_.windowChanged();
}

void Form1::layOut() {
    RECT inner{};
    ::GetClientRect(window_, &inner);
    // The list gets what the bar leaves: 400 pixels inside with a bar of 22 make 378. In a very
    // low window the minimum wins and the list reaches down behind the bar.
    const int height =
        std::max<int>(inner.bottom - StatusBar1_.height(), pixelsOfTwips(window_, kMinListHeight));
    ::MoveWindow(List1_.handle(), 0, 0, std::max<int>(inner.right, 0), height, TRUE);
}

void Form1::restoreFromMinimized() {
    behaviour_.restoreFromMinimized();
}

// The dialogs come first, so that Enter, Escape and Tab work in them. True means that the message
// is used up and must not be dispatched.
bool Form1::takeMessage(MSG& message) {
    if (warning_ && warning_->takeMessage(message)) {
        return true;
    }
    if (info_ && info_->takeMessage(message)) {
        return true;
    }
    // A key typed in some other window of the program must not set off a menu choice here.
    const bool forThisWindow = message.hwnd == window_ || ::IsChild(window_, message.hwnd) != FALSE;
    return forThisWindow && shortcuts_ != nullptr &&
           ::TranslateAcceleratorW(window_, shortcuts_, &message) != 0;
}

// --- The log -------------------------------------------------------------------------------------

bool Form1::showFirstError(const std::string& text) {
    return behaviour_.showFirstError(text);
}

void Form1::openFirstError(const std::string& text) {
    // The about box stands behind it while the main window is not yet shown. The dialog does
    // not hold up the caller: the start shows the main window once it is read.
    backdrop_ = std::make_unique<AboutDialog>();
    // Opened before the error dialog, which then comes up in front of it. Neither has an owner, so
    // no window is disabled.
    backdrop_->openModeless(nullptr);
    info_ = std::make_unique<InfoDialog>(attention_, false);
    info_->setText(text);
    // Posted, because a dialog must not be destroyed from inside its own handler; infoClosed runs
    // later, from the message loop.
    info_->setClosedHandler([this] { ::PostMessageW(window_, kInfoClosedMessage, 0, 0); });
    info_->openModeless(nullptr);
    ::SetForegroundWindow(info_->handle());
}

bool Form1::isFirstErrorShown() const {
    return info_ && info_->isOpen();
}

// Runs a message loop until the dialog has gone or the form is unloaded. isOpen() turns false
// before the posted message is handled, so infoClosed may still be waiting in the queue when this
// returns.
void Form1::waitForFirstError() {
    MSG message{};
    while (info_ && info_->isOpen() && !isUnloaded()) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error. The quit has been taken off the
        // queue by then, so it is posted again with the same exit code; otherwise the outer loop
        // would not end.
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

void Form1::infoClosed() {
    // The message may stem from an earlier dialog that has since been replaced; the one now open
    // must stay.
    if (info_ && info_->isOpen()) {
        return;
    }
    info_.reset();
    backdrop_.reset();
    // Told last, when both dialogs are gone.
    behaviour_.firstErrorClosed();
}

void Form1::beep(Beep kind) {
    if (attention_.beep) {
        attention_.beep(kind);
    }
}

void Form1::setPanelText(Panel key, const std::string& text) {
    StatusBar1_.setText(key, text);
    // A longer text can widen what the bar needs, so the window may have to grow with it.
    keepPanelsReadable();
}

void Form1::setPanelVisible(Panel key, bool visible) {
    StatusBar1_.setVisible(key, visible);
    keepPanelsReadable();
}

// Adds the frame to the bar's need: a window 816 wide with 800 inside has a frame of 16, so a bar
// needing 500 makes the limit 516.
int Form1::smallestWidth() const {
    RECT outer{};
    RECT inner{};
    ::GetWindowRect(window_, &outer);
    ::GetClientRect(window_, &inner);
    const int frame = (outer.right - outer.left) - inner.right;
    return StatusBar1_.neededWidth() + frame;
}

// The limit given for WM_GETMINMAXINFO works while the window is being sized; a text that grows in
// a window at rest needs this push. It only widens and keeps height and place. Minimized and
// maximized windows are skipped, as their present width is not the one they return to.
void Form1::keepPanelsReadable() {
    if (window_ == nullptr || ::IsIconic(window_) != FALSE || ::IsZoomed(window_) != FALSE) {
        return;
    }
    RECT outer{};
    ::GetWindowRect(window_, &outer);
    const int width = outer.right - outer.left;
    const int smallest = smallestWidth();
    if (width < smallest) {
        ::SetWindowPos(window_, nullptr, 0, 0, smallest, outer.bottom - outer.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void Form1::setAlarm(bool alarm) {
    List1_.setAlarm(alarm);
}

// --- The warning ---------------------------------------------------------------------------------

bool Form1::isWarningOpen() const {
    // Both tests are needed: between the dialog's end and the posted message the pointer is still
    // set although the window has gone.
    return warning_ != nullptr && warning_->isOpen();
}

void Form1::showWarning(const std::string& message) {
    behaviour_.showWarning(message);
}

void Form1::openWarning(const std::string& message) {
    // Opened without a loop of its own: the warning tick that raised it returns at once.
    warning_ = std::make_unique<WarningDialog>(window_, attention_,
                                               [this] { behaviour_.warningDismissed(); });
    // Text and handler are set before openModeless, which runs the dialog's onInit before it
    // returns.
    warning_->setText(message);
    warning_->setClosedHandler([this] { ::PostMessageW(window_, kWarningClosedMessage, 0, 0); });
    // The main window is the owner, so it takes no input until the warning closes.
    warning_->openModeless(window_);
}

void Form1::closeWarning() {
    behaviour_.closeWarning();
}

// Leaves warning_ set; the object is released in warningClosed, after its own code has returned.
void Form1::closeWarningDialog() {
    if (warning_) {
        warning_->closeByProgram();
    }
}

void Form1::warningClosed() {
    // A message left over from an earlier warning must not take away one that has been opened
    // since.
    if (warning_ && !warning_->isOpen()) {
        warning_.reset();
    }
}

}  // namespace mvs
