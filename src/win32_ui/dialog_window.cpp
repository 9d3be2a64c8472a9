/*
 * Builds an empty dialog template in memory, hands it to the system's dialog manager with the
 * object's own address, and turns the messages that come back into virtual calls. The address
 * returns with WM_INITDIALOG, where dialogProc stores it in the window and fills window_, so
 * onInit can already make controls and measure text. From then until WM_NCDESTROY a non-null
 * window_ means that the dialog is open. close() only starts the end; WM_NCDESTROY does the
 * clean-up for both ways of showing, and for a window destroyed from elsewhere.
 */
#include "win32_ui/dialog_window.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

/// The face dialogs of this kind are laid out for.
constexpr WORD kFontPoints = 8;
constexpr wchar_t kFontName[] = L"MS Shell Dlg";

/// An in-memory dialog template without controls: the frame, the caption and the font.
std::vector<WORD> dialogTemplate(std::wstring_view caption, bool ownWindow) {
    DLGTEMPLATE head{};
    // DS_SETFONT makes the manager read a point size and a face name after the caption, so the
    // flag and those words belong together. WS_VISIBLE is left out: a modeless dialog stays hidden
    // until openModeless shows it, while the manager shows a modal one itself.
    head.style = DS_SETFONT | DS_MODALFRAME | DS_3DLOOK | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // A dialog without an owner stands on its own, in the task bar.
    head.dwExtendedStyle = ownWindow ? WS_EX_APPWINDOW : 0;
    std::vector<WORD> words(sizeof head / sizeof(WORD));
    std::memcpy(words.data(), &head, sizeof head);
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    for (const wchar_t c : caption) {
        words.push_back(static_cast<WORD>(c));
    }
    words.push_back(0);
    words.push_back(kFontPoints);
    for (const wchar_t c : std::wstring_view(kFontName)) {
        words.push_back(static_cast<WORD>(c));
    }
    words.push_back(0);
    return words;
}

// Points into the vector, which must stay alive and unchanged until the create call has returned.
const DLGTEMPLATE* templateOf(const std::vector<WORD>& words) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the system reads it so
    return reinterpret_cast<const DLGTEMPLATE*>(words.data());
}

}  // namespace

DialogWindow::DialogWindow(std::wstring caption) : caption_(std::move(caption)) {}

DialogWindow::~DialogWindow() {
    // A modal window is left to the dialog manager's loop. Destroying a modeless one here still
    // runs WM_NCDESTROY: the derived part is gone by then, so onClosed is the base's empty one,
    // but the closed handler is called.
    if (window_ != nullptr && !modal_) {
        ::DestroyWindow(window_);
    }
}

INT_PTR DialogWindow::runModal(HWND owner) {
    owner_ = owner;
    // Set before the window exists, because close() may be called from onInit and picks its way of
    // closing by this flag.
    modal_ = true;
    const std::vector<WORD> words = dialogTemplate(caption_, owner == nullptr);
    return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), templateOf(words), owner,
                                     &DialogWindow::dialogProc, reinterpret_cast<LPARAM>(this));
}

void DialogWindow::openModeless(HWND owner) {
    owner_ = owner;
    modal_ = false;
    const std::vector<WORD> words = dialogTemplate(caption_, owner == nullptr);
    ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), templateOf(words), owner,
                                 &DialogWindow::dialogProc, reinterpret_cast<LPARAM>(this));
    // WM_INITDIALOG has set window_ inside the create call. Null here means that no window was
    // made or that onInit closed it again, and the owner then keeps its input.
    if (window_ == nullptr) {
        return;
    }
    // An owner that something else has already disabled is left alone, so closing this dialog does
    // not enable it too early.
    if (owner != nullptr && ::IsWindowEnabled(owner) != FALSE) {
        ::EnableWindow(owner, FALSE);
        ownerDisabled_ = true;
    }
    ::ShowWindow(window_, SW_SHOW);
}

void DialogWindow::close(INT_PTR result) {
    if (window_ == nullptr) {
        return;
    }
    // EndDialog only marks the dialog as ended; the window goes once control is back in the dialog
    // manager's loop. A modeless dialog has no use for the result, and its window is gone when
    // this method returns.
    if (modal_) {
        ::EndDialog(window_, result);
        return;
    }
    // The owner takes input again before the dialog goes, and is made the active window, as the
    // end of a modal dialog does: left to the system's pick of the next window, the keys can
    // end up going to no window at all (seen under Wine).
    if (ownerDisabled_) {
        ::EnableWindow(owner_, TRUE);
        ownerDisabled_ = false;
    }
    // Only an active dialog passes activation on; otherwise the owner would take it from whatever
    // window the user is working in.
    if (owner_ != nullptr && ::GetActiveWindow() == window_) {
        ::SetActiveWindow(owner_);
    }
    ::DestroyWindow(window_);
}

// A modal dialog gets its keys from its own loop. True means that the message has been processed,
// so the caller must not translate or dispatch it again.
bool DialogWindow::takeMessage(MSG& message) {
    return window_ != nullptr && !modal_ && ::IsDialogMessageW(window_, &message) != FALSE;
}

HWND DialogWindow::addControl(const wchar_t* windowClass, std::wstring_view text, DWORD style,
                              const RECT& place, int id, DWORD exStyle) {
    // A string_view need not end in a null, which CreateWindowExW relies on.
    const std::wstring caption(text);
    HWND control = ::CreateWindowExW(
        exStyle, windowClass, caption.c_str(), WS_CHILD | WS_VISIBLE | style, place.left, place.top,
        place.right - place.left, place.bottom - place.top, window_,
        // A child's id travels as its menu handle
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr) {
        ::SendMessageW(control, WM_SETFONT, ::SendMessageW(window_, WM_GETFONT, 0, 0), FALSE);
    }
    return control;
}

// With a caption 100 pixels wide, a check mark of 15 and 120 twips making 8 pixels at 96 dots an
// inch, the need is 123.
int DialogWindow::captionNeed(HWND checkBox) const {
    const int length = ::GetWindowTextLengthW(checkBox);
    std::wstring caption(static_cast<std::size_t>(length) + 1, L'\0');
    ::GetWindowTextW(checkBox, caption.data(), length + 1);
    HDC dc = ::GetDC(checkBox);
    // A fresh device context carries the system font, so the control's own font must be selected
    // or the width comes out wrong. The old font goes back before the context is released.
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(checkBox, WM_GETFONT, 0, 0)));
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), length, &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(checkBox, dc);
    // The box itself and the gap before the caption.
    return extent.cx + ::GetSystemMetrics(SM_CXMENUCHECK) + pixels(120);
}

void DialogWindow::widenToCaption(HWND checkBox) const {
    const int needed = captionNeed(checkBox);
    RECT place{};
    ::GetWindowRect(checkBox, &place);
    if (place.right - place.left < needed) {
        ::SetWindowPos(checkBox, nullptr, 0, 0, needed, place.bottom - place.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

int DialogWindow::pixels(int twips) const {
    return pixelsOfTwips(window_, twips);
}

RECT DialogWindow::pixelRect(int left, int top, int width, int height) const {
    return pixelRectOfTwips(window_, left, top, width, height);
}

// The frame grows outwards from the inner area: 300 x 200 with borders of 3 and a caption of 23
// becomes -3, -26, 303, 203, so the window is set to 306 x 229.
void DialogWindow::setInnerSize(int width, int height) {
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A hidden area counts as none. The window's present size is used, so size it first: 400 wide over
// an area 1000 wide that starts at 100 puts the left edge at 100 + 600 / 2 = 400.
void DialogWindow::centreOn(HWND area) {
    RECT around{};
    if (area != nullptr && ::IsWindowVisible(area) != FALSE) {
        ::GetWindowRect(area, &around);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
    }
    RECT own{};
    ::GetWindowRect(window_, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    ::SetWindowPos(window_, nullptr, around.left + (around.right - around.left - width) / 2,
                   around.top + (around.bottom - around.top - height) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void DialogWindow::setCaption(std::wstring_view caption) {
    // Kept even while no window is open, since the next template takes its caption from here.
    caption_ = caption;
    if (window_ != nullptr) {
        ::SetWindowTextW(window_, caption_.c_str());
    }
}

// The message lets the dialog manager move the default button's mark along with the focus, which a
// bare SetFocus would not do.
void DialogWindow::focusControl(HWND control) {
    ::SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
}

INT_PTR CALLBACK DialogWindow::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (message == WM_INITDIALOG) {
        dialog = reinterpret_cast<DialogWindow*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        dialog->window_ = window;
    }
    // Some messages arrive before WM_INITDIALOG, while no object is stored yet; FALSE leaves them
    // to the dialog manager.
    if (dialog == nullptr) {
        return FALSE;
    }
    // An exception must not unwind through the system's dialog manager.
    try {
        return dialog->handle(message, wParam, lParam);
    } catch (const std::exception&) {
        return FALSE;
    }
}

INT_PTR DialogWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            onInit();
            // The dialog has given the focus itself.
            return FALSE;
        case WM_COMMAND:
            onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            return TRUE;
        // The last message the window gets. window_ is cleared before the callbacks, so they find
        // isOpen() false, and the owner is enabled here when the window went without close().
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window_, DWLP_USER, 0);
            window_ = nullptr;
            if (ownerDisabled_) {
                ::EnableWindow(owner_, TRUE);
                ownerDisabled_ = false;
            }
            onClosed();
            if (closedHandler_) {
                // A copy: the handler may replace itself.
                const std::function<void()> closed = closedHandler_;
                closed();
            }
            return FALSE;
        default:
            break;
    }
    if (const auto handled = onMessage(message, wParam, lParam)) {
        return *handled;
    }
    return FALSE;
}

}  // namespace mvs
