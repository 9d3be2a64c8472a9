/*
 * Shows four small dialogs. Three of them go through MessageDialog::build(), which measures the
 * message in the label's font, puts the buttons under it and fits the window to the result; the
 * about box uses fixed places. onInit() makes the controls, and onCommand() turns a button, Enter,
 * Escape or the close box into close(). The text has to be set before the dialog is shown, because
 * build() reads it once. The warning also runs a timer that flashes the main window and repeats
 * the sound until the dialog closes.
 */
#include "win32_ui/message_dialogs.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "core/view/about_text.h"
#include "core/view/main_window_behaviour.h"
#include "core/view/message_dialog_layout.h"
#include "win32_ui/screen_units.h"

namespace mvs {
namespace {

using Design = MessageDialogDesign;

constexpr UINT_PTR kWarningTimer = 1;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

/// The height in pixels of `text` wrapped at `width` pixels in the control's font.
int wrappedHeight(HWND control, const std::wstring& text, int width) {
    // A DC from GetDC does not carry the control's font, so it is selected before measuring, and
    // the old one is put back before the DC is released.
    HDC dc = ::GetDC(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = ::SelectObject(dc, font);
    // DT_CALCRECT draws nothing: it wraps at this width and moves the bottom down to fit. Empty
    // text is measured as one space, so the label keeps the height of a line.
    RECT area{0, 0, width, 0};
    ::DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &area,
                DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX | DT_EXPANDTABS);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return area.bottom - area.top;
}

}  // namespace

Win32Attention Win32Attention::system() {
    // FlashWindow with TRUE inverts the title bar once per call, so a lasting flash needs a call
    // on each timer tick.
    return {[](Beep kind) { ::MessageBeep(static_cast<UINT>(kind)); },
            [](HWND window) { ::FlashWindow(window, TRUE); }};
}

// --- The shared layout ---------------------------------------------------------------------------

MessageDialog::MessageDialog(std::wstring caption, Placement placement)
    : DialogWindow(std::move(caption)), placement_(placement) {}

void MessageDialog::build(std::initializer_list<Button> buttons, int defaultId, HFONT labelFont) {
    const std::wstring text = wideOfAnsi(text_);
    const RECT labelPlace = pixelRect(Design::kLabelLeft, Design::kLabelTop, Design::kLabelWidth,
                                      Design::kButtonHeight);
    HWND label = addControl(L"STATIC", text, SS_CENTER | SS_NOPREFIX, labelPlace, kLabelId);
    // The font goes in before the measuring, since wrappedHeight() asks the label for it.
    // WM_SETFONT does not hand over ownership: the caller keeps labelFont alive as long as the
    // label uses it.
    if (labelFont != nullptr) {
        ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(labelFont), FALSE);
    }
    // The label sizes itself to its text, wrapped at its width.
    const int labelWidth = labelPlace.right - labelPlace.left;
    const int labelHeight = wrappedHeight(label, text, labelWidth);
    ::SetWindowPos(label, nullptr, 0, 0, labelWidth, labelHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The label's height is the part that varies with the text; the button row and the inner
    // height follow from it, all in pixels.
    const MessageDialogPlaces places = messageDialogPlaces(
        labelPlace.top, labelHeight, pixels(Design::kButtonGap), pixels(Design::kBelowButtonTop));
    for (const Button& button : buttons) {
        const RECT place{pixels(button.left), places.buttonTop,
                         pixels(button.left) + pixels(Design::kButtonWidth),
                         places.buttonTop + pixels(Design::kButtonHeight)};
        const DWORD kind = button.id == defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        addControl(L"BUTTON", button.caption, kind | WS_TABSTOP, place, button.id);
    }
    ::SendMessageW(handle(), DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
    setInnerSize(pixels(Design::kInnerWidth), places.innerHeight);
    centreOn(placement_ == Placement::CentredOnOwner ? owner() : nullptr);
    focusControl(item(defaultId));
}

// --- frmInfo -------------------------------------------------------------------------------------

InfoDialog::InfoDialog(Win32Attention attention, bool beep)
    : MessageDialog(wideOfAnsi(kProgramTitle), Placement::CentredOnScreen),
      attention_(std::move(attention)),
      beep_(beep) {}

void InfoDialog::onInit() {
    build({{IDOK, L"Ok", Design::kMiddleButton}}, IDOK);
    // An empty std::function throws when called, so a missing sound is skipped here.
    if (beep_ && attention_.beep) {
        attention_.beep(Beep::Exclamation);
    }
}

void InfoDialog::onCommand(int id, int /*code*/, HWND /*control*/) {
    // Ok is the cancel button too.
    if (id == IDOK || id == IDCANCEL) {
        close(IDOK);
    }
}

// --- frmYesNo ------------------------------------------------------------------------------------

YesNoDialog::YesNoDialog() : MessageDialog(wideOfAnsi(kProgramTitle), Placement::CentredOnOwner) {
    setText(kExitQuestion);
}

void YesNoDialog::onInit() {
    // "&Yes" and "&No": the dialog manager presses them for Y and N as well.
    build({{kYesId, L"&Yes", Design::kLeftButton}, {kNoId, L"&No", Design::kRightButton}},
          defaultYes ? kYesId : kNoId);
}

void YesNoDialog::onCommand(int id, int /*code*/, HWND /*control*/) {
    switch (id) {
        case kYesId:
            answer(true);
            break;
        case kNoId:
            answer(false);
            break;
        case IDCANCEL:  // Escape and the close box
            answer(cancelYes);
            break;
        default:
            break;
    }
}

// The answer is stored before close(), so it is in place for whoever waits for the dialog to end.
// Escape with cancelYes false arrives here as false and ends with IDNO, not IDCANCEL.
void YesNoDialog::answer(bool yes) {
    responseYes = yes;
    close(yes ? IDYES : IDNO);
}

// --- frmWarning ----------------------------------------------------------------------------------

WarningDialog::WarningDialog(HWND mainWindow, Win32Attention attention,
                             std::function<void()> onDismissed)
    : MessageDialog(wideOfAnsi(warningCaption()), Placement::CentredOnScreen),
      mainWindow_(mainWindow),
      attention_(std::move(attention)),
      onDismissed_(std::move(onDismissed)),
      red_(::CreateSolidBrush(kRed)) {}

void WarningDialog::onInit() {
    LOGFONTW face{};
    // A negative height asks for the character height without internal leading: 12 * 96 / 72 gives
    // -16 at 96 dots per inch, and -24 at 144.
    face.lfHeight = -::MulDiv(12, dotsPerInchOf(handle()), 72);  // Arial 12 point bold
    face.lfWeight = FW_BOLD;
    face.lfCharSet = DEFAULT_CHARSET;
    wcscpy_s(face.lfFaceName, L"Arial");
    // Held in a member because the label goes on using the font after onInit() returns.
    labelFont_.reset(::CreateFontIndirectW(&face));
    build({{IDOK, L"OK", Design::kMiddleButton}}, IDOK, labelFont_.get());
    ::SetTimer(handle(), kWarningTimer, kTickMilliseconds, nullptr);
    if (attention_.beep) {
        attention_.beep(Beep::Exclamation);
    }
}

void WarningDialog::onCommand(int id, int /*code*/, HWND /*control*/) {
    if (id == IDOK || id == IDCANCEL) {
        ::KillTimer(handle(), kWarningTimer);
        close(IDOK);
        // Called as the last step, after close(), so nothing here touches the dialog once the
        // callback has run.
        if (onDismissed_) {
            onDismissed_();
        }
    }
}

void WarningDialog::closeByProgram() {
    // A second call, or one after the operator's OK, does nothing.
    if (isOpen()) {
        ::KillTimer(handle(), kWarningTimer);
        close(IDOK);
    }
}

std::optional<INT_PTR> WarningDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kWarningTimer) {
        tick();
        return TRUE;
    }
    // The DC gets the colours of the letters and of the ground right behind them, while the
    // returned brush fills the rest of the label. Windows does not delete that brush, so red_
    // keeps it.
    if (message == WM_CTLCOLORSTATIC &&
        ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kLabelId) {
        const auto dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, kYellow);
        ::SetBkColor(dc, kRed);
        return reinterpret_cast<INT_PTR>(red_.get());
    }
    return std::nullopt;
}

void WarningDialog::tick() {
    if (mainWindow_ != nullptr && attention_.flash) {
        attention_.flash(mainWindow_);
    }
    // tick() stands first so that the count advances even when there is no sound to play.
    if (ticks_.tick() && attention_.beep) {
        attention_.beep(Beep::Exclamation);
    }
}

// --- frmAbout ------------------------------------------------------------------------------------

AboutDialog::AboutDialog() : DialogWindow(wideOfAnsi(aboutCaption())) {}

void AboutDialog::onInit() {
    // These are twips. The text starts after the logo with a margin on each side of it, 120 * 2 +
    // 540 = 780, and is 5640 - 780 - 120 = 4740 wide.
    constexpr int kLogo = 540;
    constexpr int kMargin = 120;
    constexpr int kTextLeft = kMargin * 2 + kLogo;
    constexpr int kWidth = 5640;
    const RECT logo = pixelRect(kMargin, kMargin, kLogo, kLogo);
    HWND image = addControl(L"STATIC", L"", SS_ICON | SS_REALSIZECONTROL, logo, 200);
    ::SendMessageW(image, STM_SETICON,
                   reinterpret_cast<WPARAM>(::LoadIconW(::GetModuleHandleW(nullptr), L"APPICON")),
                   0);
    addControl(L"STATIC", wideOfAnsi(aboutProductLines()), SS_LEFT | SS_NOPREFIX,
               pixelRect(kTextLeft, kMargin, kWidth - kTextLeft - kMargin, 900), 201);
    addControl(L"STATIC", L"", SS_ETCHEDHORZ, pixelRect(kMargin, 1140, kWidth - 2 * kMargin, 30),
               202);
    addControl(L"STATIC", wideOfAnsi(kAboutDescription), SS_LEFT | SS_NOPREFIX,
               pixelRect(kMargin, 1260, kWidth - 2 * kMargin, 1080), 203);
    addControl(L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP,
               pixelRect(kWidth - kMargin - 1215, 2460, 1215, 375), IDOK);
    // The button ends at 2460 + 375 = 2835; one margin of 120 below it gives 2955.
    setInnerSize(pixels(kWidth), pixels(2955));
    centreOn(owner());
    focusControl(item(IDOK));
}

void AboutDialog::onCommand(int id, int /*code*/, HWND /*control*/) {
    if (id == IDOK || id == IDCANCEL) {
        close(IDOK);
    }
}

}  // namespace mvs
