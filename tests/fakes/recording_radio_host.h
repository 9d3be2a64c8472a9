#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/ports.h"

namespace mvs::test {

/// Records everything the radio side hands to the gateway, in order.
class RecordingRadioHost : public RadioHost, public LogSink {
public:
    struct Sent {
        Bytes message;
        bool toEmail;
        bool operator==(const Sent&) const = default;
    };

    void addText1(const std::string& text) override { log.push_back(text); }
    void InputString(const Bytes& sourceMessage, bool toEmail) override {
        sent.push_back({sourceMessage, toEmail});
    }
    void beep(Beep kind) override { beeps.push_back(kind); }
    void setPanelText(Panel panel, const std::string& text) override {
        panels.emplace_back(panel, text);
    }

    void clear() {
        log.clear();
        sent.clear();
        beeps.clear();
        panels.clear();
    }

    std::vector<std::string> log;
    std::vector<Sent> sent;
    std::vector<Beep> beeps;
    std::vector<std::pair<Panel, std::string>> panels;
};

}  // namespace mvs::test
