#include "core/gateway.h"

#include <cstdint>
#include <utility>

namespace mvs {
namespace {

/// Clears a flag when the scope ends, however it ends.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    FlagScope(FlagScope&&) = delete;
    FlagScope& operator=(FlagScope&&) = delete;

private:
    bool& flag_;
};

}  // namespace

bool startupTestPasses(const Settings& settings) {
    return !settings.serverPassword[0].empty() &&
           (!settings.serverPassword[1].empty() || !settings.separateEmail);
}

Gateway::Gateway(Settings settings, GatewayParts parts)
    : settings_(std::move(settings)),
      clock_(parts.clock),
      log_(parts.log),
      view_(parts.view),
      serial_(parts.serial),
      timer1_(parts.timer1),
      timer5_(parts.timer5),
      portRetryTimer_(parts.portRetryTimer),
      portRecovery_(parts.portRecovery),
      deviceWatch_(parts.deviceWatch),
      stack_(settings_, clock_, *this, log_, serial_, parts.timer3, parts.metrics),
      parser_(settings_, clock_, *this, log_, stack_, parts.metrics),
      links_{ServerLink(kPrimaryConnection, *parts.sockets[0], *parts.timer2[0], *this, log_,
                        parts.metrics),
             ServerLink(kEmailConnection, *parts.sockets[1], *parts.timer2[1], *this, log_,
                        parts.metrics)} {
    timer1_.setEnabled(false);
    timer1_.setInterval(kPollInterval);
    timer5_.setEnabled(false);
    timer5_.setInterval(kWarningInterval);
    for (Timer* timer : parts.timer2) {
        timer->setEnabled(false);
        timer->setInterval(kTickInterval);
    }
    parts.timer3.setEnabled(false);
    portRetryTimer_.setEnabled(false);
    portRetryTimer_.setInterval(kPortRetryInterval);
}

void Gateway::load() {
    timer1_.setEnabled(true);
    log_.addText1("<START> Waiting for data...");
}

void Gateway::Init() {
    for (ServerLink& link : links_) {
        link.restart();
    }
    links_[0].showNotConnected();
    if (settings_.separateEmail) {
        links_[1].showNotConnected();
    }
    view_.setPanelVisible(Panel::Net2, settings_.separateEmail);
    checkBackground();
    // The connection timers run before the port is opened, so that an error dialog raised by
    // the opening does not hold up the first connection attempts.
    links_[0].startAttempts(true);
    links_[1].startAttempts(settings_.separateEmail);
    timer5_.setEnabled(true);
    tryPort();
}

void Gateway::replaceSettings(const Settings& settings) {
    settings_ = settings;
}

void Gateway::unload() {
    for (ServerLink& link : links_) {
        link.unload();
    }
    portRetryTimer_.setEnabled(false);
    deviceWatch_.stop();
    if (serial_.CommIsOpen()) {
        closePort();
    }
}

std::string Gateway::portName() const {
    return settings_.comDevice.empty() ? std::to_string(settings_.comPort) : settings_.comDevice;
}

std::string Gateway::devicePath() const {
    return settings_.comDevice.empty() ? serial_.devicePathOf(settings_.comPort)
                                       : settings_.comDevice;
}

void Gateway::tryPort() {
    if (serial_.CommIsOpen()) {
        closePort();
    }
    try {
        openPort();
    } catch (const SerialError& error) {
        log_.addText1("<ERROR> Could not open COM port " + portName());
        // On Linux the reason (no such device, no permission, held by another program) is
        // what an installer needs to put it right.
        log_.addText1("<ERROR> tryPort (" + std::string(error.what()) + ")");
        portFailed();
        return;
    }
    portOpened();
}

void Gateway::openPort() {
    // Half a frame from before (a cable pulled mid-frame) would swallow the start of whatever
    // the line brings next and join two transmissions into one report.
    parser_.forgetUnfinishedFrame();
    serial_.CommOpen(devicePath(), settings_.comSettings);
}

void Gateway::portOpened() {
    portRetryTimer_.setEnabled(false);
    deviceWatch_.stop();
    setPanelText(Panel::Com, "COM " + portName() + " (" + settings_.comSettings + ") ");
    setPanelText(Panel::Channel, "RF Idle ");
    comDown_ = false;
    checkBackground();
    sendKeepAliveToLoggedIn();
}

void Gateway::portFailed() {
    setPanelText(Panel::Com, "COM" + portName() + " Error! ");
    setPanelText(Panel::Channel, "No COM ");
    comDown_ = true;
    checkBackground();
    sendKeepAliveToLoggedIn();
    if (portRecovery_ != PortRecovery::RetryUntilOpen) {
        return;
    }
    deviceWatch_.watch(devicePath());
    if (!portRetryTimer_.isEnabled()) {
        portRetryTimer_.setInterval(kPortRetryInterval);
        portRetryTimer_.setEnabled(true);
    }
}

void Gateway::PortRetry_Timer() {
    if (serial_.CommIsOpen() || portRecovery_ != PortRecovery::RetryUntilOpen) {
        portRetryTimer_.setEnabled(false);
        return;
    }
    retryPort();
}

void Gateway::deviceArrived() {
    // Only a port the recovery is trying: an open one, or one closed by the unload or left to
    // the operator, is none of the announcement's business.
    if (serial_.CommIsOpen() || portRecovery_ != PortRecovery::RetryUntilOpen ||
        !portRetryTimer_.isEnabled()) {
        return;
    }
    retryPort();
}

void Gateway::retryPort() {
    try {
        openPort();
    } catch (const SerialError&) {
        // The outage was told when it began; a line a second would bury the log and the
        // journal under the same news. The fallback tries on, whatever the announcement was.
        return;
    }
    log_.addText1("COM port " + portName() + " is open again");
    portOpened();
}

void Gateway::closePort() {
    stack_.portClosing();
    serial_.CommClose();
}

void Gateway::sendKeepAliveToLoggedIn() {
    for (ServerLink& link : links_) {
        link.sendKeepAlive();
    }
}

void Gateway::Timer1_Timer() {
    pollSerial();
}

void Gateway::pollSerial() {
    if (polling_ || !serial_.CommIsOpen()) {
        return;
    }
    const FlagScope scope(polling_);
    try {
        if (serial_.CommInCount() > 0) {
            const Bytes text = serial_.CommRead();
            parser_.ProcessData(text);
        }
    } catch (const SerialError&) {
        log_.addText1("<ERROR> COM port may have been removed. Connection closed");
        closePort();
        portFailed();
    }
}

void Gateway::onSerialReadable() {
    pollSerial();
}

void Gateway::onSerialWritable() {
    stack_.onPortWritable();
}

void Gateway::Timer2_Timer(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (ticking_.at(i)) {
        return;
    }
    const FlagScope scope(ticking_[i]);
    linkAt(index).Timer2_Timer();
}

void Gateway::Timer3_Timer() {
    // The line may not have been read since the radio answered (a read on arrival still queued
    // behind this tick, a platform that polls): what the radio sent within the wait is handled
    // before the wait ends, so that a response already on the line answers the command it was meant
    // for instead of the next one, and the next one gets its whole wait.
    const std::uint64_t countdown = stack_.timer3Countdowns();
    pollSerial();
    if (stack_.timer3Countdowns() != countdown) {
        return;  // what was read set the timer anew: this tick belongs to a countdown now gone
    }
    stack_.Timer3_Timer();
}

void Gateway::Timer5_Timer() {
    if (warningTicking_) {
        return;
    }
    const FlagScope scope(warningTicking_);
    if (!warning_.Timer5_Timer(settings_.separateEmail)) {
        return;
    }
    view_.restoreFromMinimized();
    if (!view_.isWarningOpen()) {
        view_.showWarning(kNoLinkWarningText);
        if (!view_.isWarningOpen()) {
            warningDismissed();
        }
    }
}

void Gateway::warningDismissed() {
    warning_.dismissed();
}

void Gateway::onConnect(int index) {
    linkAt(index).wsZantor_Connect();
}

void Gateway::onDataArrival(int index) {
    const auto i = static_cast<std::size_t>(index);
    if (reading_.at(i)) {
        readAgain_[i] = true;
        return;
    }
    const FlagScope scope(reading_[i]);
    do {
        readAgain_[i] = false;
        linkAt(index).wsZantor_DataArrival();
    } while (readAgain_[i]);
}

void Gateway::onClose(int index) {
    linkAt(index).wsZantor_Close();
}

void Gateway::onError(int index, int number, const std::string& description) {
    linkAt(index).wsZantor_Error(number, description);
}

void Gateway::InputString(const Bytes& sourceMessage, bool toEmail) {
    mvs::InputString(links_[0], links_[1], settings_.separateEmail, sourceMessage, toEmail);
}

void Gateway::beep(Beep kind) {
    view_.beep(kind);
}

void Gateway::setPanelText(Panel panel, const std::string& text) {
    view_.setPanelText(panel, text);
}

void Gateway::checkBackground() {
    const bool good = links_[0].Tag() >= tag::kLoggedIn && !comDown_ &&
                      (!settings_.separateEmail || links_[1].Tag() >= tag::kLoggedIn);
    view_.setAlarm(!good);
}

void Gateway::goodFrameWhileLoggedIn(int index) {
    // Closing the warning because a server answered counts as its dismissal.
    if (warning_.goodFrame(index, view_.isWarningOpen())) {
        view_.closeWarning();
    }
}

void Gateway::commandFromServer(int index, const Bytes& payload) {
    stack_.queueCommand(index, payload);
}

const ServerLink& Gateway::link(int index) const {
    return links_.at(static_cast<std::size_t>(index));
}

ServerLink& Gateway::linkAt(int index) {
    return links_.at(static_cast<std::size_t>(index));
}

}  // namespace mvs
