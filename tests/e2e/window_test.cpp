// The real `mvsource` window on an X server of its own (Xvfb), between a pseudo-terminal
// playing the radio and a server on 127.0.0.1, started with --log-stdout so its log can be read.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <string>

#include "core/server/packet.h"
#include "core/settings/profile.h"
#include "fakes/temp_dir.h"
#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"
#include "serial/pty.h"
#include "support/gateway_wire.h"

namespace mvs {
namespace {

using std::chrono::seconds;
using test::kLoginFrame;
using test::kOkFrame;
using test::waitUntil;

const QString kMvsource = QStringLiteral(MVS_BIN_DIR "/mvsource");
/// A window system and a toolkit need longer to start than a socket to answer.
constexpr seconds kStartDeadline{60};

/// An X server of the test's own on the first free display, gone with the object.
class VirtualDisplay {
public:
    VirtualDisplay() {
        xvfb_.start(QStringLiteral("Xvfb"),
                    {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        waitUntil(
            [this] {
                output_ += xvfb_.readAllStandardOutput();
                return output_.contains('\n') || xvfb_.state() == QProcess::NotRunning;
            },
            kStartDeadline);
        if (output_.contains('\n')) {
            name_ = ":" + QString::fromLatin1(output_.trimmed());
        }
    }
    ~VirtualDisplay() {
        xvfb_.terminate();
        if (!xvfb_.waitForFinished(5000)) {
            xvfb_.kill();
            xvfb_.waitForFinished();
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    /// ":n", empty when the server did not start.
    [[nodiscard]] const QString& name() const { return name_; }

    /// The environment of a program on this display, with the desktop's own platform.
    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), name_);
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return env;
    }

    /// Runs xdotool on this display; its standard output, trimmed.
    QString xdotool(const QStringList& arguments) const {
        QProcess tool;
        tool.setProcessEnvironment(environment());
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished();
        }
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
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
    QProcess xvfb_;
    QByteArray output_;
    QString name_;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.isListening());
        ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
    }
    void TearDown() override {
        if (gateway.state() != QProcess::NotRunning) {
            gateway.kill();
            gateway.waitForFinished();
        }
    }

    QString writeSettings(bool withPassword) {
        return test::writeGatewaySettings(ini, pty.name(), server.port(), withPassword);
    }

    void startWindow(const QString& settingsPath) {
        gateway.setProcessEnvironment(display.environment());
        gateway.start(kMvsource, {"--settings", settingsPath, "--log-stdout"});
    }

    bool printed(const QByteArray& text, seconds limit = seconds(10)) {
        return waitUntil(
            [&] {
                output += gateway.readAllStandardOutput();
                return output.contains(text);
            },
            limit);
    }

    bool ended(seconds limit = seconds(10)) {
        return waitUntil([&] { return gateway.state() == QProcess::NotRunning; }, limit);
    }

    test::TempDir dir;
    std::filesystem::path ini = dir / "mvSource.ini";
    test::LoopbackServer server;
    test::Pty pty;
    VirtualDisplay display;
    QProcess gateway;
    QByteArray output;
};

TEST_F(WindowTest, TheWindowCarriesAPositionLogsToStdoutAndEndsWithoutAQuestionOnSigterm) {
    startWindow(writeSettings(true));
    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr) << gateway.readAllStandardError().toStdString();
    EXPECT_EQ(test::readExactly(*peer, kLoginFrame.size()), kLoginFrame);
    peer->write(kOkFrame);
    ASSERT_TRUE(printed(" Connected\n")) << output.toStdString();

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
                    .match(QString::fromUtf8(output))
                    .hasMatch())
        << output.toStdString();

    gateway.terminate();
    ASSERT_TRUE(ended()) << "a stop signal asks nothing";
    EXPECT_EQ(gateway.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gateway.exitCode(), 0);
    EXPECT_EQ(readProfileString(ini, "Window", "Width", "(none)"), "8175")
        << "the placement is saved on the way out";
    EXPECT_EQ(readProfileString(ini, "Window", "State", "(none)"), "0");
}

TEST_F(WindowTest, AFirstRunThatIsCancelledEndsWith78AndConnectsNothing) {
    startWindow(writeSettings(false));
    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << "the Options dialog is shown; state " << gateway.state()
                                    << ", stderr: " << gateway.readAllStandardError().toStdString();
    EXPECT_FALSE(display.findWindow(QStringLiteral("About Marvane Source")).isEmpty())
        << "with the about box behind it";
    display.xdotool({"windowfocus", "--sync", options});
    display.xdotool({"key", "Escape"});
    ASSERT_TRUE(ended()) << "Escape is the dialog's Cancel";
    EXPECT_EQ(gateway.exitCode(), 78);
    EXPECT_FALSE(server.hasPendingConnection()) << "no connection without a password";
    EXPECT_EQ(readProfileString(ini, "Window", "Width", "(none)"), "(none)")
        << "a window that never loaded has no placement to save";
}

TEST_F(WindowTest, AFirstRunWalksThroughTheOptionsToAConnectedGateway) {
    startWindow(writeSettings(false));
    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << "the Options dialog is shown; state " << gateway.state()
                                    << ", stderr: " << gateway.readAllStandardError().toStdString();
    display.xdotool({"windowfocus", "--sync", options});
    // OK with the password empty puts the focus on the password field.
    display.xdotool({"key", "Return"});
    display.xdotool({"type", "--delay", "20", "secret"});
    display.xdotool({"key", "Return"});

    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr) << gateway.readAllStandardError().toStdString();
    EXPECT_EQ(test::readExactly(*peer, kLoginFrame.size()), kLoginFrame);
    peer->write(kOkFrame);
    EXPECT_TRUE(printed(" Connected\n")) << output.toStdString();
    EXPECT_FALSE(display.findWindow(QStringLiteral("Marvane Source")).isEmpty());
    EXPECT_NE(readProfileString(ini, "Server", "Password", ""), "")
        << "the password is stored, enciphered";
    EXPECT_EQ(readProfileString(ini, "Server", "Password", "").find("secret"), std::string::npos);
    gateway.terminate();
    EXPECT_TRUE(ended());
}

TEST_F(WindowTest, AFirstRunOpensTheOptionsOnlyOnceTheFirstErrorIsRead) {
    const QString settings = writeSettings(false);
    // A COM port that does not fit 16 bits: loading the settings logs an error.
    writeProfileString(ini, "COM", "Port", "99999");
    startWindow(settings);
    ASSERT_TRUE(printed("<ERROR> Main (Overflow: COM Port 99999")) << output.toStdString();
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
    ASSERT_TRUE(ended());
    EXPECT_EQ(gateway.exitCode(), 78);
}

TEST_F(WindowTest, AStoredPasswordLongerThanItsFieldSurvivesAnUnchangedOk) {
    const std::string password = "0123456789abcdef";
    const QString settings = writeSettings(false);
    QProcess set;
    set.start(kMvsource, {"--settings", settings, "--set-password", "primary"});
    set.write(QByteArray::fromStdString(password + "\n"));
    set.closeWriteChannel();
    ASSERT_TRUE(set.waitForFinished());
    ASSERT_EQ(set.exitCode(), 0) << set.readAllStandardError().toStdString();
    const std::string stored = readProfileString(ini, "Server", "Password", "");
    const QByteArray login = test::qbytes(FormPacket("K3035:" + password));

    startWindow(settings);
    QTcpSocket* first = server.accept();
    ASSERT_NE(first, nullptr) << gateway.readAllStandardError().toStdString();
    EXPECT_EQ(test::readExactly(*first, login.size()), login);
    first->write(kOkFrame);
    ASSERT_TRUE(printed(" Connected\n")) << output.toStdString();

    const QString window = display.findWindow(QStringLiteral("Marvane Source"));
    ASSERT_FALSE(window.isEmpty());
    display.xdotool({"windowfocus", "--sync", window});
    display.xdotool({"key", "ctrl+o"});
    const QString options = display.findWindow(QStringLiteral("Options"));
    ASSERT_FALSE(options.isEmpty()) << output.toStdString();
    display.xdotool({"windowfocus", "--sync", options});
    display.xdotool({"key", "Return"});

    // OK restarts the link, which logs in again with the password as it was stored.
    QTcpSocket* second = server.accept();
    ASSERT_NE(second, nullptr) << output.toStdString();
    EXPECT_EQ(test::readExactly(*second, login.size()), login);
    EXPECT_EQ(readProfileString(ini, "Server", "Password", ""), stored);
    gateway.terminate();
    EXPECT_TRUE(ended());
}

}  // namespace
}  // namespace mvs
