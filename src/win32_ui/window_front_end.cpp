#include "win32_ui/window_front_end.h"

#include <memory>
#include <string>
#include <utility>

#include "core/gateway.h"
#include "core/settings/settings_store.h"
#include "core/view/first_run.h"
#include "core/view/log_list_rules.h"
#include "win32/com_port_names.h"
#include "win32/ser_comm.h"

namespace mvs {
namespace {

/// Every dialog of this thread still open gives way as its Cancel would have it.
BOOL CALLBACK cancelDialog(HWND window, LPARAM /*unused*/) {
    wchar_t name[16] = {};
    if (::GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770") {
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}

}  // namespace

std::vector<ComPortEntry> comPortDevices() {
    return comPortEntries(serCOMM::enumeratePorts(), systemComPortNames());
}

WindowFrontEnd::WindowFrontEnd(MessageLoop& loop, PasswordKey key,
                               std::function<std::vector<ComPortEntry>()> listDevices,
                               LogLineSink* console, Win32Attention attention)
    : key_(std::move(key)),
      listDevices_(std::move(listDevices)),
      console_(console),
      window_(std::move(attention)),
      listGap_(loop),
      listLines_([this](const std::vector<std::string>& lines) { window_.List1().addLines(lines); },
                 listGap_, clock_, kLogListLeastGap) {
    listGap_.setTickHandler([this] { listLines_.onGapOver(); });
    window_.setOptionsHandler([this] { showOptions(); });
}

std::vector<LogLineSink*> WindowFrontEnd::logSinks() {
    std::vector<LogLineSink*> sinks{&listLines_};
    if (console_ != nullptr) {
        sinks.push_back(console_);
    }
    return sinks;
}

void WindowFrontEnd::attach(Gateway* engine, SettingsStore* store,
                            const std::function<void()>& onEnd) {
    engine_ = engine;
    store_ = store;
    window_.attach(engine, store);
    // The operator's close ends the run once its unload steps have run.
    window_.setUnloadedHandler(onEnd);
}

Form2Services WindowFrontEnd::optionsServices() {
    return Form2Services{
        [this](const Settings& settings) {
            return store_ != nullptr && saveSettings(*store_, key_, settings);
        },
        store_->log(),
        [this](HWND owner, const std::string& message, bool beep) {
            InfoDialog info(Win32Attention{[this](Beep kind) { window_.beep(kind); }, {}}, beep);
            info.setText(message);
            info.runModal(owner);
        },
        [this](Beep kind) { window_.beep(kind); }, listDevices_};
}

bool WindowFrontEnd::configure(Settings& settings) {
    if (store_ == nullptr) {
        return false;
    }
    AboutDialog backdrop;
    const FirstRunSteps steps{.readFirstError =
                                  [this] {
                                      window_.waitForFirstError();
                                      return !window_.isUnloaded();
                                  },
                              .beep = [this](Beep kind) { window_.beep(kind); },
                              .showBackdrop =
                                  [&backdrop](bool shown) {
                                      if (shown) {
                                          backdrop.openModeless(nullptr);
                                      } else {
                                          backdrop.close(IDOK);
                                      }
                                  },
                              .runOptions =
                                  [this](Settings& edited) {
                                      Form2 options(edited, optionsServices());
                                      options.runModal(nullptr);
                                  }};
    return runFirstRun(settings, steps);
}

void WindowFrontEnd::showOptions() {
    if (engine_ == nullptr || store_ == nullptr) {
        return;
    }
    Settings edited = engine_->settings();
    Form2 options(edited, optionsServices());
    options.runModal(window_.handle());
    if (options.settingsOK() && engine_ != nullptr) {
        engine_->replaceSettings(edited);
        engine_->Init();
    }
}

void WindowFrontEnd::endSession() {
    window_.endSession();
    ::EnumThreadWindows(::GetCurrentThreadId(), &cancelDialog, 0);
}

}  // namespace mvs
