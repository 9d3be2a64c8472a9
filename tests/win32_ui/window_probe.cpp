// window-probe.exe: what the window program shows, read from outside it under the same Wine
// server, for the window tests (scripts/windows-window-test.sh):
//   window-probe.exe show            the main window, its log list, its status bar panels,
//                                    every dialog that is open and which window takes the keys,
//                                    one fact a line
//   window-probe.exe endsession      tells the main window that Windows logs the user off, as
//                                    the system does (WM_QUERYENDSESSION, then WM_ENDSESSION)
//   window-probe.exe focus CAPTION LABEL
//                                    gives the focus to the field after the label LABEL in the
//                                    dialog CAPTION, as the Tab key would (its text selected)
// The status bar's texts live in the window program's memory: they are read through a buffer
// made in that process, as any tool that reads another program's common controls does.

#include <windows.h>
// windows.h must come before commctrl.h.
#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

/// A message to a window of the window program, given up after two seconds when it does not
/// answer (its thread is busy or hung), so the probe itself never hangs.
LRESULT ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, 2000,
                              &result) == 0) {
        std::printf("unanswered message 0x%x\n", message);
        std::fflush(stdout);
        ::ExitProcess(2);
    }
    return static_cast<LRESULT>(result);
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

std::wstring textOf(HWND window) {
    wchar_t text[1024] = {};
    ::GetWindowTextW(window, text, 1024);
    return text;
}

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

/// A buffer in another process for a common control's answer.
class RemoteBuffer {
public:
    RemoteBuffer(HWND window, std::size_t size) : size_(size) {
        DWORD processId = 0;
        ::GetWindowThreadProcessId(window, &processId);
        process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE,
                                 processId);
        if (process_ != nullptr) {
            memory_ = ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
        }
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    ~RemoteBuffer() {
        if (memory_ != nullptr) {
            ::VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
        }
        if (process_ != nullptr) {
            ::CloseHandle(process_);
        }
    }
    [[nodiscard]] void* address() const { return memory_; }
    [[nodiscard]] std::vector<char> read() const {
        std::vector<char> bytes(size_, '\0');
        SIZE_T got = 0;
        if (memory_ != nullptr) {
            ::ReadProcessMemory(process_, memory_, bytes.data(), size_, &got);
        }
        return bytes;
    }

private:
    std::size_t size_;
    HANDLE process_ = nullptr;
    void* memory_ = nullptr;
};

void showList(HWND list) {
    const auto count = ask(list, LB_GETCOUNT, 0, 0);
    RECT place{};
    ::GetWindowRect(list, &place);
    RECT inner{};
    ::GetClientRect(list, &inner);
    const auto rowHeight = ask(list, LB_GETITEMHEIGHT, 0, 0);
    std::printf("list lines=%d selected=%d top=%d rows=%d rect=%ld,%ld,%ld,%ld\n",
                static_cast<int>(count), static_cast<int>(ask(list, LB_GETCURSEL, 0, 0)),
                static_cast<int>(ask(list, LB_GETTOPINDEX, 0, 0)),
                rowHeight > 0 ? static_cast<int>((inner.bottom - inner.top) / rowHeight) : 0,
                place.left, place.top, place.right, place.bottom);
    for (LRESULT i = 0; i < count; ++i) {
        const auto length = ask(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
        ask(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line.data()));
        line.resize(static_cast<std::size_t>(length));
        std::printf("line %s\n", utf8(line).c_str());
    }
}

void showStatusBar(HWND bar) {
    const auto parts = static_cast<int>(ask(bar, SB_GETPARTS, 0, 0));
    std::printf("panels %d\n", parts);
    for (int part = 0; part < parts; ++part) {
        constexpr std::size_t kChars = 512;
        RemoteBuffer buffer(bar, kChars * sizeof(wchar_t));
        ask(bar, SB_GETTEXTW, static_cast<WPARAM>(part),
            reinterpret_cast<LPARAM>(buffer.address()));
        const std::vector<char> bytes = buffer.read();
        const std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()));
        std::printf("panel %d %s\n", part, utf8(text).c_str());
    }
}

BOOL CALLBACK showChild(HWND child, LPARAM /*unused*/) {
    if (::IsWindowVisible(child) != FALSE) {
        std::printf("  control %s id=%d \"%s\"\n", utf8(classOf(child)).c_str(),
                    ::GetDlgCtrlID(child), utf8(textOf(child)).c_str());
    }
    return TRUE;
}

BOOL CALLBACK showTopLevel(HWND window, LPARAM /*unused*/) {
    if (::IsWindowVisible(window) == FALSE) {
        return TRUE;
    }
    const std::wstring name = classOf(window);
    if (name == L"mvsource.Form1") {
        RECT place{};
        ::GetWindowRect(window, &place);
        std::printf("window \"%s\" minimized=%d enabled=%d rect=%ld,%ld,%ld,%ld\n",
                    utf8(textOf(window)).c_str(), ::IsIconic(window) != FALSE ? 1 : 0,
                    ::IsWindowEnabled(window) != FALSE ? 1 : 0, place.left, place.top, place.right,
                    place.bottom);
        showList(::GetDlgItem(window, 1001));
        showStatusBar(::GetDlgItem(window, 1002));
    } else if (name == L"#32770") {
        std::printf("dialog \"%s\"\n", utf8(textOf(window)).c_str());
        ::EnumChildWindows(window, &showChild, 0);
    }
    return TRUE;
}

struct FieldSearch {
    std::wstring label;
    bool labelSeen = false;
    HWND field = nullptr;
};

BOOL CALLBACK findField(HWND child, LPARAM data) {
    auto* search = reinterpret_cast<FieldSearch*>(data);
    if (search->labelSeen && classOf(child) != L"Static") {
        search->field = child;
        return FALSE;
    }
    if (classOf(child) == L"Static" && textOf(child) == search->label) {
        search->labelSeen = true;
    }
    return TRUE;
}

/// The window that typed keys reach: the foreground thread's active window and its focus.
void showKeyboardTarget() {
    GUITHREADINFO input{};
    input.cbSize = sizeof(input);
    if (::GetGUIThreadInfo(0, &input) == FALSE) {
        std::printf("active none\n");
        return;
    }
    const auto described = [](HWND window) {
        return window == nullptr ? std::string("none")
                                 : utf8(classOf(window)) + " \"" + utf8(textOf(window)) + "\"";
    };
    std::printf("active %s\n", described(input.hwndActive).c_str());
    std::printf("focus %s\n", described(input.hwndFocus).c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"show";
    if (command == L"show") {
        ::EnumWindows(&showTopLevel, 0);
        showKeyboardTarget();
        return 0;
    }
    if (command == L"endsession") {
        const HWND window = ::FindWindowW(L"mvsource.Form1", nullptr);
        if (window == nullptr) {
            std::fprintf(stderr, "no main window\n");
            return 1;
        }
        const LRESULT mayEnd = ask(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        std::printf("query %d\n", static_cast<int>(mayEnd));
        if (mayEnd != FALSE) {
            ask(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
        }
        return 0;
    }
    if (command == L"focus" && argc == 4) {
        const HWND dialog = ::FindWindowW(L"#32770", argv[2]);
        if (dialog == nullptr) {
            std::fprintf(stderr, "no dialog \"%s\"\n", utf8(argv[2]).c_str());
            return 1;
        }
        FieldSearch search{argv[3]};
        ::EnumChildWindows(dialog, &findField, reinterpret_cast<LPARAM>(&search));
        if (search.field == nullptr) {
            std::fprintf(stderr, "no field after \"%s\"\n", utf8(argv[3]).c_str());
            return 1;
        }
        ::PostMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(search.field), TRUE);
        return 0;
    }
    std::fprintf(stderr, "usage: window-probe.exe show | endsession | focus CAPTION LABEL\n");
    return 64;
}
