#pragma once
// The program's small windows: frmInfo (a message with Ok), frmYesNo (a question), frmWarning
// (the no-connection alarm, red and yellow, flashing the main window and beeping until closed)
// and frmAbout (the version). The first three share the layout of message_dialog_layout.h: the
// label Label1 grows with its text, the buttons sit below it and the window fits them.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/ports.h"
#include "core/view/warning_ticks.h"
#include "win32_ui/dialog_window.h"
#include "win32_ui/gdi_object.h"

namespace mvs {

/// The system sounds and the flashing of a window; tests may put recorders in their place.
struct Win32Attention {
    std::function<void(Beep)> beep;
    std::function<void(HWND)> flash;

    static Win32Attention system();
};

class MessageDialog : public DialogWindow {
public:
    static constexpr int kLabelId = 100;

    /// The label's text (single-byte, as logged); set before the dialog is shown.
    void setText(std::string text) { text_ = std::move(text); }
    [[nodiscard]] const std::string& text() const { return text_; }

protected:
    enum class Placement : std::uint8_t { CentredOnScreen, CentredOnOwner };
    struct Button {
        int id;
        const wchar_t* caption;
        int left;  ///< twips
    };

    MessageDialog(std::wstring caption, Placement placement);
    /// Makes the label and the buttons and applies the layout rule; the first button is the
    /// default one unless `defaultId` names another.
    void build(std::initializer_list<Button> buttons, int defaultId, HFONT labelFont = nullptr);

private:
    Placement placement_;
    std::string text_;
};

/// frmInfo: one message and Ok, which Enter, Escape and the close box all press.
class InfoDialog final : public MessageDialog {
public:
    InfoDialog(Win32Attention attention, bool beep);

private:
    void onInit() override;
    void onCommand(int id, int code, HWND control) override;

    Win32Attention attention_;
    bool beep_;
};

/// frmYesNo: Yes and No; Y and N answer too. `defaultYes` makes Yes the default button with the
/// focus; `cancelYes` makes Escape and the close box answer Yes.
class YesNoDialog final : public MessageDialog {
public:
    static constexpr int kYesId = 101;
    static constexpr int kNoId = 102;

    YesNoDialog();
    bool defaultYes = true;
    bool cancelYes = false;
    /// The answer, once the dialog has closed.
    bool responseYes = false;

private:
    void onInit() override;
    void onCommand(int id, int code, HWND control) override;
    void answer(bool yes);
};

/// frmWarning: open until the operator presses OK or the program closes it; meanwhile it
/// flashes the main window every 500 ms and beeps every 2.5 s.
class WarningDialog final : public MessageDialog {
public:
    /// `onDismissed` is told when the operator closes it, not when the program does.
    WarningDialog(HWND mainWindow, Win32Attention attention, std::function<void()> onDismissed);
    void closeByProgram();
    [[nodiscard]] int warnTicks() const { return ticks_.count(); }

    static constexpr UINT kTickMilliseconds = kWarningTickInterval;

private:
    void onInit() override;
    void onCommand(int id, int code, HWND control) override;
    std::optional<INT_PTR> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void tick();

    HWND mainWindow_;
    Win32Attention attention_;
    std::function<void()> onDismissed_;
    Font labelFont_;
    Brush red_;
    WarningTicks ticks_;
};

/// frmAbout: the program's title, version and a word on what it does.
class AboutDialog final : public DialogWindow {
public:
    AboutDialog();

private:
    void onInit() override;
    void onCommand(int id, int code, HWND control) override;
};

}  // namespace mvs
