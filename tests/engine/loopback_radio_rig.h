#pragma once
// What the engine fixtures on real parts share: a server on 127.0.0.1 that plays Zantor, a
// pseudo-terminal that plays the radio, the settings that point the engine at both, and the
// event log into a recording view.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTcpSocket>
#include <algorithm>
#include <string>

#include "core/log/event_log.h"
#include "core/settings/settings.h"
#include "fakes/recording_view.h"
#include "qt/loopback_server.h"
#include "qt/system_clock.h"
#include "serial/pty.h"
#include "support/gateway_wire.h"

namespace mvs::test {

class LoopbackRadioRig {
public:
    LoopbackRadioRig() {
        settings.comDevice = pty.name();
        settings.serverPort[0] = server.port();
        settings.serverPassword[0] = "secret";
        log.addSink(view);
        log.setAttention(&view);
    }

    /// Accepts the connection the gateway has been told to make and logs it in.
    QTcpSocket* acceptLogIn() {
        // A new connection's bytes are looked at alone: a keep-alive left over from the last
        // one must not pass for this one's answer to the log-in.
        received = ReceivedBytes{};
        QTcpSocket* peer = server.accept();
        if (peer == nullptr) {
            return nullptr;
        }
        EXPECT_EQ(readExactly(*peer, kLoginFrame.size()), kLoginFrame);
        peer->write(kOkFrame);
        EXPECT_TRUE(serverReceives(*peer, kKeepAliveA));
        return peer;
    }

    /// Waits until the bytes of `frame` are among what the server received.
    bool serverReceives(QTcpSocket& peer, const QByteArray& frame) {
        return received.receive(peer, frame);
    }

    [[nodiscard]] bool logged(const std::string& text) const {
        const auto texts = view.texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    LoopbackServer server;
    Pty pty;
    Settings settings = Settings::defaults();
    SystemClock clock;
    EventLog log{clock};
    RecordingView view;
    ReceivedBytes received;
};

}  // namespace mvs::test
