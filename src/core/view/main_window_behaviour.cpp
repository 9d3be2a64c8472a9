#include "core/view/main_window_behaviour.h"

#include <utility>

#include "core/gateway.h"
#include "core/settings/settings_store.h"

namespace mvs {

void MainWindowBehaviour::ensureLoaded() {
    if (record_.loaded) {
        return;
    }
    record_.loaded = true;
    window_.clearLog();
    if (store_ == nullptr) {
        return;
    }
    const WindowPlacement placement =
        correctPlacement(loadWindowPlacement(*store_), window_.screenTwips());
    window_.place(placement);
    loaded_ = placement;
    placedFrame_ = window_.frameTwips();
    record_.loadedAt(placement);
}

void MainWindowBehaviour::showAtStart() {
    if (record_.unloaded) {
        return;
    }
    if (window_.isFirstErrorShown()) {
        record_.showWhenInfoCloses = true;
        return;
    }
    window_.showWindow();
}

WindowPlacement MainWindowBehaviour::frameAsLoaded() const {
    WindowPlacement frame = window_.frameTwips();
    const auto keep = [](std::int32_t& now, std::int32_t placed, std::int32_t loaded) {
        if (now == placed) {
            now = loaded;
        }
    };
    keep(frame.x, placedFrame_.x, loaded_.x);
    keep(frame.y, placedFrame_.y, loaded_.y);
    keep(frame.width, placedFrame_.width, loaded_.width);
    keep(frame.height, placedFrame_.height, loaded_.height);
    return frame;
}

void MainWindowBehaviour::unloadSteps() {
    if (record_.unloaded) {
        return;
    }
    record_.unloaded = true;
    if (record_.loaded && store_ != nullptr) {
        const bool minimized = window_.isWindowMinimized();
        const bool maximized = window_.isWindowMaximized();
        if (!minimized && !maximized) {
            const WindowPlacement frame = frameAsLoaded();
            record_.normalLeft = frame.x;
            record_.normalTop = frame.y;
        }
        saveWindowPlacement(*store_, record_.placementToSave(minimized, maximized));
    }
    if (window_.isWarningShown()) {
        window_.closeWarningDialog();
    }
    window_.afterUnload();
}

bool MainWindowBehaviour::QueryUnload(CloseReason reason) {
    const bool ask = closeAsks(window_.isWindowVisible(), reason);
    restoreFromMinimized();
    if (!ask) {
        return true;
    }
    return window_.askYesNo(kExitQuestion);
}

bool MainWindowBehaviour::closeRequested() {
    const CloseReason reason = std::exchange(record_.closeReason, CloseReason::Operator);
    if (!record_.unloaded && !QueryUnload(reason)) {
        return false;
    }
    // The question may have been overtaken by the end of the session, which unloaded already.
    unloadSteps();
    return true;
}

void MainWindowBehaviour::endSession() {
    if (record_.unloaded) {
        return;
    }
    record_.closeReason = CloseReason::SessionEnd;
    restoreFromMinimized();
    unloadSteps();
    window_.hideWindow();
}

void MainWindowBehaviour::exitChoice() {
    record_.closeReason = CloseReason::Program;
    window_.requestClose();
}

void MainWindowBehaviour::windowChanged() {
    if (window_.isWindowMinimized()) {
        return;  // a minimized window changes nothing
    }
    const bool maximized = window_.isWindowMaximized();
    record_.lastWindowState = maximized ? kWindowMaximized : kWindowNormal;
    if (!maximized && window_.isWindowVisible()) {
        record_.keepNormal(frameAsLoaded());
    }
}

void MainWindowBehaviour::restoreFromMinimized() {
    if (window_.isWindowMinimized()) {
        window_.restore(record_.lastWindowState == kWindowMaximized);
    }
}

void MainWindowBehaviour::Command1_Click() {
    if (engine_ != nullptr) {
        engine_->InputString(kGpsTestMessage, false);
    }
}

void MainWindowBehaviour::Command2_Click() {
    if (engine_ != nullptr) {
        engine_->InputString(kAckTestMessage, false);
    }
}

bool MainWindowBehaviour::showFirstError(const std::string& text) {
    if (window_.isWindowVisible() || record_.infoShown) {
        return false;
    }
    // Set before the dialog shows: a second error while it is open only goes to the list.
    record_.infoShown = true;
    window_.openFirstError(text);
    return true;
}

void MainWindowBehaviour::firstErrorClosed() {
    if (std::exchange(record_.showWhenInfoCloses, false)) {
        showAtStart();
    }
}

void MainWindowBehaviour::showWarning(const std::string& message) {
    if (!window_.isWarningShown()) {
        window_.openWarning(message);
    }
}

void MainWindowBehaviour::closeWarning() {
    if (window_.isWarningShown()) {
        window_.closeWarningDialog();
    }
}

void MainWindowBehaviour::warningDismissed() {
    if (engine_ != nullptr) {
        engine_->warningDismissed();
    }
}

}  // namespace mvs
