#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/server/server_link.h"
#include "core/settings/settings.h"

namespace mvs::test {

/// Records everything a server link asks of the gateway, in order. `onCommand`, when set, runs
/// inside commandFromServer (a test can make it throw or re-enter the link); `failBackground`
/// stands for a collaborator that fails.
class RecordingLinkHost : public ServerLinkHost, public LogSink {
public:
    [[nodiscard]] const Settings& settings() const override { return config; }
    [[nodiscard]] bool comDown() const override { return portDown; }
    void addText1(const std::string& text) override { log.push_back(text); }
    void checkBackground() override {
        ++backgroundChecks;
        if (!failBackground.empty()) {
            throw std::runtime_error(failBackground);
        }
    }
    void setPanelText(Panel panel, const std::string& text) override {
        panels.emplace_back(panel, text);
    }
    void goodFrameWhileLoggedIn(int index) override { goodFrames.push_back(index); }
    void commandFromServer(int index, const Bytes& payload) override {
        commands.emplace_back(index, payload);
        if (onCommand) {
            onCommand(index, payload);
        }
    }

    void clear() {
        log.clear();
        panels.clear();
        goodFrames.clear();
        commands.clear();
        backgroundChecks = 0;
    }

    Settings config = Settings::defaults();
    bool portDown = false;
    std::vector<std::string> log;
    std::vector<std::pair<Panel, std::string>> panels;
    std::vector<int> goodFrames;
    std::vector<std::pair<int, Bytes>> commands;
    int backgroundChecks = 0;
    std::string failBackground;  ///< when set, checkBackground throws this text
    std::function<void(int, const Bytes&)> onCommand;
};

}  // namespace mvs::test
