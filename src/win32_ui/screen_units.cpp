#include "win32_ui/screen_units.h"

#include <algorithm>
#include <vector>

#include "core/settings/window_placement.h"
#include "core/text/windows1252.h"

namespace mvs {
namespace {

constexpr int kDefaultDotsPerInch = 96;

/// GetDpiForWindow exists from Windows 10 (1607) on; older systems have one resolution for all.
using DpiForWindow = UINT(WINAPI*)(HWND);

DpiForWindow dpiForWindowCall() {
    const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
    if (user32 == nullptr) {
        return nullptr;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): how an optional call is found
    return reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "GetDpiForWindow")));
}

}  // namespace

int dotsPerInchOf(HWND window) {
    static const DpiForWindow dpiForWindow = dpiForWindowCall();
    if (window != nullptr && dpiForWindow != nullptr) {
        if (const UINT dpi = dpiForWindow(window); dpi > 0) {
            return static_cast<int>(dpi);
        }
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : kDefaultDotsPerInch;
    if (screen != nullptr) {
        ::ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : kDefaultDotsPerInch;
}

HorizontalSpan fitBetween(HorizontalSpan span, int needed, int leftLimit, int rightLimit) {
    if (span.width >= needed) {
        return span;
    }
    const int room = rightLimit - leftLimit;
    if (needed >= room) {
        return HorizontalSpan{leftLimit, room};
    }
    const int left = std::min(span.left, rightLimit - needed);
    return HorizontalSpan{std::max(left, leftLimit), needed};
}

int pixelsOfTwips(HWND window, std::int64_t twips) {
    return twipsToPixels(twips, dotsPerInchOf(window));
}

std::int32_t twipsOfPixels(HWND window, std::int64_t pixels) {
    return pixelsToTwips(pixels, dotsPerInchOf(window));
}

RECT pixelRectOfTwips(HWND window, int left, int top, int width, int height) {
    return pixelRectAt(dotsPerInchOf(window), left, top, width, height);
}

RECT pixelRectAt(int dotsPerInch, int left, int top, int width, int height) {
    const double dpi = dotsPerInch;
    const int x = twipsToPixels(left, dpi);
    const int y = twipsToPixels(top, dpi);
    return RECT{x, y, x + twipsToPixels(width, dpi), y + twipsToPixels(height, dpi)};
}

std::wstring wideOfAnsi(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        text.push_back(static_cast<wchar_t>(windows1252ToUnicode(static_cast<unsigned char>(c))));
    }
    return text;
}

std::string ansiOfWide(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (const wchar_t c : text) {
        bytes.push_back(unicodeToWindows1252(static_cast<char16_t>(c)));
    }
    return bytes;
}

std::string windowAnsiText(HWND control) {
    const int length = ::GetWindowTextLengthW(control);
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = ::GetWindowTextW(control, text.data(), length + 1);
    return ansiOfWide(std::wstring_view(text.data(), static_cast<std::size_t>(got > 0 ? got : 0)));
}

void setWindowAnsiText(HWND control, std::string_view bytes) {
    ::SetWindowTextW(control, wideOfAnsi(bytes).c_str());
}

}  // namespace mvs
