// The real `mvsource` window on an X server of its own (Xvfb), between a pseudo-terminal
// playing the radio and a server on 127.0.0.1, started with --log-stdout so its log can be read.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

#include "core/server/packet.h"
#include "core/settings/profile.h"
#include "e2e/line_process.h"
#include "fakes/temp_dir.h"
#include "posix/posix_file_store.h"
#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"
#include "serial/pty.h"
#include "support/gateway_wire.h"
#include "support/program_run.h"

namespace mvs {
namespace {

using std::chrono::seconds;
using test::kLoginFrame;
using test::kOkFrame;
using test::waitUntil;

/// A window system and a toolkit need longer to start than a socket to answer.
constexpr seconds kStartDeadline{60};

/// An X server of the test's own on the first free display, gone with the object. It never
/// resets: by default an X server resets when its last client leaves, and a program that connects
/// just as an xdotool probe has left is turned away ("could not connect to display").
class VirtualDisplay {
public:
    VirtualDisplay()
        : xvfb_(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-noreset",
                                         "-screen", "0", "1024x768x24"}) {
        if (const auto number = xvfb_.waitForLine(test::lineStartsWith(""), kStartDeadline)) {
            name_ = ":" + *number;
        }
    }

    /// ":n", empty when the server did not start.
    [[nodiscard]] const std::string& name() const { return name_; }

    /// The environment of a program on this display, with the desktop's own platform.
    [[nodiscard]] test::EnvironmentChanges environment() const {
        return {{"DISPLAY", name_},
                {"WAYLAND_DISPLAY", std::nullopt},
                {"QT_QPA_PLATFORM", std::nullopt}};
    }

    /// Runs xdotool on this display; its standard output, trimmed.
    QString xdotool(const QStringList& arguments) const {
        const test::ProgramResult result =
            test::runProgram("xdotool", test::toStrings(arguments), "", seconds(10), environment());
        return QString::fromStdString(result.out).trimmed();
    }

    /// The first window whose name is exactly `name`, once it is mapped; empty when none
    /// comes in time.
    [[nodiscard]] QString findWindow(const QString& name) const {
        QString id;
        waitUntil(
            [&] {
                id = xdotool({"search", "--onlyvisible", "--name",
                              "^" + QRegularExpression::escape(name) + "$"})
                         .section('\n', 0, 0);
                return !id.isEmpty();
            },
            kStartDeadline);
        return id;
    }

private:
    test::LineProcess xvfb_;
    std::string name_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    }

    QString writeSettings(bool withPassword) {
        return test::writeGatewaySettings(ini, pty.name(), server.port(), withPassword);
    }

    void startWindow(const QString& settingsPath) {
        gateway.emplace(test::mvsourceProgram(),
                        QStringList{"--settings", settingsPath, "--log-stdout"},
                        display.environment(), ChildProcess::Stream::Pipe);
    }

    bool printed(const std::string& text, seconds limit = seconds(10)) {
        return waitUntil([&] { return output().find(text) != std::string::npos; }, limit);
    }
    std::string output() { return gateway->allText(); }

    /// The exit status once the window has ended; nullopt when it runs on.
    std::optional<int> ended(seconds limit = seconds(10)) {
        const int status = gateway->waitForExit(limit);
        return status >= 0 ? std::optional<int>(status) : std::nullopt;
    }
    /// What the window wrote to standard error so far, for a failure's message.
    std::string errors() { return gateway->errorOutput(); }

    test::TempDir dir;
    std::filesystem::path ini = dir / "mvSource.ini";
    PosixFileStore files;
    test::LoopbackServer server;
    test::Pty pty;
    VirtualDisplay display;
    std::optional<test::LineProcess> gateway;
};

TEST_F(WindowTest, TheWindowCarriesAPositionLogsToStdoutAndEndsWithoutAQuestionOnSigterm) {
    startWindow(writeSettings(true));
    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr) << errors();
    EXPECT_EQ(test::readExactly(*peer, kLoginFrame.size()), kLoginFrame);
    peer->write(kOkFrame);
    ASSERT_TRUE(printed(" Connected\n")) << output();

    const QString window = display.findWindow(QStringLiteral("Marvane Source"));
    ASSERT_FALSE(window.isEmpty()) << "the main window is shown";
    EXPECT_EQ(display.xdotool({"getwindowname", window}), "Marvane Source");

    pty.send(test::kPositionFrame);
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        received += peer->readAll();
        return received.contains(test::positionPacket());
    }));
    EXPECT_TRUE(printed("<RX> Radio (100,1000) - GPS\n"));
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d <START> Waiting "
                                   "for data...\n")
                    .match(QString::fromStdString(output()))
                    .hasMatch())
        << output();

    gateway->signal(SIGTERM);
    EXPECT_EQ(ended(), 0) << "a stop signal asks nothing";
    EXPECT_EQ(readProfileString(files, ini, "Window", "Width", "(none)"), "8175")
        << "the placement is saved on the way out";
    EXPECT_EQ(readProfileString(files, ini, "Window", "State", "(none)"), "0");
}

TEST_F(WindowTest, ABadSettingLoggedBeforeTheWindowStillLoadsItAndTheRadioIsRead) {
    const QString settings = writeSettings(true);
    // Logged while the settings load, before anything else used the window.
    writeProfileString(files, ini, "Monitor", "Port", "99999999999");
    // 600 x 450 pixels at 100, 80 on a 96 dpi screen.
    for (const auto& [key, value] :
         {std::pair{"X", "1500"}, {"Y", "1200"}, {"Width", "9000"}, {"Height", "6750"}}) {
        writeProfileString(files, ini, "Window", key, value);
    }
    startWindow(settings);
    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr) << errors();
    EXPECT_EQ(test::readExactly(*peer, kLoginFrame.size()), kLoginFrame);
    peer->write(kOkFrame);
    ASSERT_TRUE(printed(" Connected\n")) << output();
    EXPECT_TRUE(printed("<ERROR> GetSettingInt (Overflow in [Monitor] Port)")) << output();
    EXPECT_TRUE(printed("<START> Waiting for data...\n")) << output();

    // The error's dialog stands in front of the window until it is read.
    const QString error = display.findWindow(QStringLiteral("Marvane Source"));
    ASSERT_FALSE(error.isEmpty());
    display.xdotool({"windowfocus", "--sync", error});
    display.xdotool({"key", "Return"});

    pty.send(test::kPositionFrame);
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        received += peer->readAll();
        return received.contains(test::positionPacket());
    })) << "the radio is polled: "
        << output();

    const QString window = display.findWindow(QStringLiteral("Marvane Source"));
    ASSERT_FALSE(window.isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        const QString shape = display.xdotool({"getwindowgeometry", "--shell", window});
        return shape.contains(QStringLiteral("WIDTH=600")) &&
               shape.contains(QStringLiteral("HEIGHT=450"));
    })) << "the stored size is applied";

    gateway->signal(SIGTERM);
    EXPECT_EQ(ended(), 0);
    EXPECT_EQ(readProfileString(files, ini, "Window", "Width", "(none)"), "9000");
    EXPECT_EQ(readProfileString(files, ini, "Window", "Height", "(none)"), "6750");
    EXPECT_EQ(readProfileString(files, ini, "Window", "X", "(none)"), "1500");
    EXPECT_EQ(readProfileString(files, ini, "Window", "Y", "(none)"), "1200");
}

TEST_F(WindowTest, ASigtermWhileTheFirstRunDialogIsOpenEndsItWith78) {
    startWindow(writeSettings(false));
    ASSERT_FALSE(display.findWindow(QStringLiteral("Options")).isEmpty()) << errors();
    gateway->signal(SIGTERM);
    EXPECT_EQ(ended(seconds(3)), 78) << "the first run did not finish";
    EXPECT_FALSE(server.hasPendingConnection());
}

TEST_F(WindowTest, AFirstRunThatIsCancelledEndsWith78AndConnectsNothing) {
    startWindow(writeSettings(false));
    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << "the Options dialog is shown; stderr: " << errors();
    EXPECT_FALSE(display.findWindow(QStringLiteral("About Marvane Source")).isEmpty())
        << "with the about box behind it";
    display.xdotool({"windowfocus", "--sync", options});
    display.xdotool({"key", "Escape"});
    EXPECT_EQ(ended(), 78) << "Escape is the dialog's Cancel";
    EXPECT_FALSE(server.hasPendingConnection()) << "no connection without a password";
    EXPECT_EQ(readProfileString(files, ini, "Window", "Width", "(none)"), "(none)")
        << "a window that never loaded has no placement to save";
}

TEST_F(WindowTest, AFirstRunWalksThroughTheOptionsToAConnectedGateway) {
    startWindow(writeSettings(false));
    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << "the Options dialog is shown; stderr: " << errors();
    display.xdotool({"windowfocus", "--sync", options});
    // OK with the password empty puts the focus on the password field.
    display.xdotool({"key", "Return"});
    display.xdotool({"type", "--delay", "20", "secret"});
    display.xdotool({"key", "Return"});

    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr) << errors();
    EXPECT_EQ(test::readExactly(*peer, kLoginFrame.size()), kLoginFrame);
    peer->write(kOkFrame);
    EXPECT_TRUE(printed(" Connected\n")) << output();
    EXPECT_FALSE(display.findWindow(QStringLiteral("Marvane Source")).isEmpty());
    EXPECT_NE(readProfileString(files, ini, "Server", "Password", ""), "")
        << "the password is stored, enciphered";
    EXPECT_EQ(readProfileString(files, ini, "Server", "Password", "").find("secret"),
              std::string::npos);
    gateway->signal(SIGTERM);
    EXPECT_EQ(ended(), 0);
}

TEST_F(WindowTest, AFirstRunOpensTheOptionsOnlyOnceTheFirstErrorIsRead) {
    const QString settings = writeSettings(false);
    // A COM port that does not fit 16 bits: loading the settings logs an error.
    writeProfileString(files, ini, "COM", "Port", "99999");
    startWindow(settings);
    ASSERT_TRUE(printed("<ERROR> Main (Overflow: COM Port 99999")) << output();
    // The main window is still hidden: the one window of that name is the error's.
    const QString error = display.findWindow(QStringLiteral("Marvane Source"));
    ASSERT_FALSE(error.isEmpty()) << "the error is shown";
    EXPECT_TRUE(display.xdotool({"search", "--onlyvisible", "--name", "^Options$"}).isEmpty())
        << "the Options dialog waits until the error is read";
    display.xdotool({"windowfocus", "--sync", error});
    display.xdotool({"key", "Return"});

    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << "the Options dialog follows";
    display.xdotool({"windowfocus", "--sync", options});
    display.xdotool({"key", "Escape"});
    EXPECT_EQ(ended(), 78);
}

TEST_F(WindowTest, AStoredPasswordLongerThanItsFieldSurvivesAnUnchangedOk) {
    const std::string password = "0123456789abcdef";
    const QString settings = writeSettings(false);
    const test::ProgramResult set = test::runProgram(
        test::programPath("mvsource"), {"--settings", ini.string(), "--set-password", "primary"},
        password + "\n");
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    const std::string stored = readProfileString(files, ini, "Server", "Password", "");
    const QByteArray login = test::qbytes(FormPacket("K3035:" + password));

    startWindow(settings);
    QTcpSocket* first = server.accept();
    ASSERT_NE(first, nullptr) << errors();
    EXPECT_EQ(test::readExactly(*first, login.size()), login);
    first->write(kOkFrame);
    ASSERT_TRUE(printed(" Connected\n")) << output();

    const QString window = display.findWindow(QStringLiteral("Marvane Source"));
    ASSERT_FALSE(window.isEmpty());
    display.xdotool({"windowfocus", "--sync", window});
    display.xdotool({"key", "ctrl+o"});
    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << output();
    display.xdotool({"windowfocus", "--sync", options});
    display.xdotool({"key", "Return"});

    // OK restarts the link, which logs in again with the password as it was stored.
    QTcpSocket* second = server.accept();
    ASSERT_NE(second, nullptr) << output();
    EXPECT_EQ(test::readExactly(*second, login.size()), login);
    EXPECT_EQ(readProfileString(files, ini, "Server", "Password", ""), stored);
    gateway->signal(SIGTERM);
    EXPECT_EQ(ended(), 0);
}

}  // namespace
}  // namespace mvs
