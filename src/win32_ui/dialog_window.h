#pragma once
// A dialog box whose controls are made in code, from places in twips, on the system's dialog
// manager: Tab and Shift+Tab move along the controls in the order they were made, Enter presses
// the focused button (or the default one), Escape and the close box press Cancel (IDCANCEL).
// Shown modally (the dialog manager's own loop, in which the gateway's timers and sockets keep
// running) or modeless with its owner disabled meanwhile (the program's loop hands it its keys).

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mvs {

class DialogWindow {
public:
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;
    DialogWindow(DialogWindow&&) = delete;
    DialogWindow& operator=(DialogWindow&&) = delete;
    virtual ~DialogWindow();

    /// Shows the dialog over `owner` (none: on its own, in the task bar) and returns the result
    /// it was closed with once it has closed.
    INT_PTR runModal(HWND owner);
    /// Shows the dialog and returns at once; `owner`, when given, takes no input until it closes.
    void openModeless(HWND owner);
    /// Closes the dialog with `result`, however it was shown.
    void close(INT_PTR result);

    [[nodiscard]] HWND handle() const { return window_; }
    [[nodiscard]] bool isOpen() const { return window_ != nullptr; }
    /// Told once the window has gone, however it was closed; the dialog object itself must not be
    /// destroyed from inside the handler.
    void setClosedHandler(std::function<void()> onClosed) { closedHandler_ = std::move(onClosed); }
    /// Hands a message of the program's loop to the open modeless dialog; true when it was the
    /// dialog's (a key for its controls).
    bool takeMessage(MSG& message);

protected:
    explicit DialogWindow(std::wstring caption);

    /// The controls are made here, in the order the Tab key visits them.
    virtual void onInit() = 0;
    virtual void onCommand(int /*id*/, int /*code*/, HWND /*control*/) {}
    /// Any other message; a value when it was handled.
    virtual std::optional<INT_PTR> onMessage(UINT /*message*/, WPARAM /*wParam*/,
                                             LPARAM /*lParam*/) {
        return std::nullopt;
    }
    /// The window has gone (a modeless dialog after close()).
    virtual void onClosed() {}

    /// A child control in the dialog's font; `place` in pixels.
    HWND addControl(const wchar_t* windowClass, std::wstring_view text, DWORD style,
                    const RECT& place, int id, DWORD exStyle = 0);
    /// Widens a check box whose caption does not fit it in the dialog's font: a caption is never
    /// clipped.
    void widenToCaption(HWND checkBox) const;
    [[nodiscard]] HWND item(int id) const { return ::GetDlgItem(window_, id); }
    [[nodiscard]] int pixels(int twips) const;
    [[nodiscard]] RECT pixelRect(int left, int top, int width, int height) const;
    /// The width a check box needs to show its caption whole, in pixels.
    [[nodiscard]] int captionNeed(HWND checkBox) const;
    /// Sizes the window so that its inner area is `width` x `height` pixels.
    void setInnerSize(int width, int height);
    /// Centres the window on `area`'s window, or on the screen's work area for none.
    void centreOn(HWND area);
    void setCaption(std::wstring_view caption);
    /// Gives the focus to a control as the Tab key would (a text field selects its text).
    void focusControl(HWND control);
    [[nodiscard]] HWND owner() const { return owner_; }

private:
    static INT_PTR CALLBACK dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

    std::wstring caption_;
    std::function<void()> closedHandler_;
    HWND window_ = nullptr;
    HWND owner_ = nullptr;
    bool modal_ = false;
    bool ownerDisabled_ = false;
};

}  // namespace mvs
