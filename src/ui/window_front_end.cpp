#include "ui/window_front_end.h"

#include <QApplication>
#include <QDialog>
#include <memory>
#include <utility>

#include "core/gateway.h"
#include "core/settings/settings_store.h"
#include "ui/about_box.h"
#include "ui/first_run.h"
#include "ui/info_dialog.h"
#include "ui/options_dialog_controls.h"

namespace mvs {
namespace {

/// The information dialog, modal over `owner`, for the Options dialog's messages.
void showInfo(QWidget* owner, const std::string& message, bool beep) {
    frmInfo info(owner, Attention::system());
    info.setText(fromAnsi(message));
    info.updateLayout(beep);
    info.exec();
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(PasswordKey key, LogLineSink* console, Attention attention)
    : key_(std::move(key)), console_(console), form_(std::move(attention)) {
    form_.setOptionsHandler([this] { showOptions(); });
}

WindowFrontEnd::~WindowFrontEnd() {
    QObject::disconnect(endOnUnload_);
}

std::vector<LogLineSink*> WindowFrontEnd::logSinks() {
    std::vector<LogLineSink*> sinks{&form_.logLines()};
    if (console_ != nullptr) {
        sinks.push_back(console_);
    }
    return sinks;
}

void WindowFrontEnd::attach(Gateway* engine, SettingsStore* store,
                            const std::function<void()>& onEnd) {
    engine_ = engine;
    store_ = store;
    form_.attach(engine, store);
    QObject::disconnect(endOnUnload_);
    if (onEnd) {
        // The operator's close ends the run once its unload steps have run.
        endOnUnload_ = QObject::connect(&form_, &Form1::unloaded, &form_, onEnd);
    }
}

Form2Services WindowFrontEnd::optionsServices() {
    return Form2Services{[this](const Settings& settings) {
                             return store_ != nullptr && saveSettings(*store_, key_, settings);
                         },
                         store_->log(),
                         showInfo,
                         [this](Beep kind) { form_.beep(kind); },
                         {}};
}

bool WindowFrontEnd::configure(Settings& settings) {
    return runFirstRunConfigurationAtStart(form_, settings, optionsServices(),
                                           [] { return std::make_unique<frmAbout>(); });
}

void WindowFrontEnd::showOptions() {
    if (engine_ == nullptr || store_ == nullptr) {
        return;
    }
    Settings edited = engine_->settings();
    Form2 options(edited, optionsServices(), &form_);
    options.exec();
    if (options.settingsOK() && engine_ != nullptr) {
        engine_->replaceSettings(edited);
        engine_->Init();
    }
}

void WindowFrontEnd::endSession() {
    form_.endSession();
    // Every modal dialog still open gives way, from the top: its own event loop ends, and the
    // code that opened it finds the run over.
    QDialog* closed = nullptr;
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        if (dialog == closed) {
            break;  // one that refuses to close is not asked twice
        }
        closed = dialog;
        dialog->done(QDialog::Rejected);
    }
}

}  // namespace mvs
