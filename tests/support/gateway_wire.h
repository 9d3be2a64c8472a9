#pragma once
// What the tests of the real gateway put on its wires and expect back. The frames are written
// out by hand from the framing rules, so that a fault shared by the framer and a test could not
// hide.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <string>

#include "core/server/packet.h"
#include "fakes/temp_dir.h"
#include "support/build_paths.h"
#include "support/program_run.h"

namespace mvs::test {

inline const QByteArray kLoginFrame = QByteArray::fromHex("c04b333033353a7365637265743281c0");
inline const QByteArray kOkFrame = QByteArray::fromHex("c04f4b609dc0");
inline const QByteArray kKeepAliveA = QByteArray::fromHex("c0419479c0");
inline const QByteArray kKeepAliveB = QByteArray::fromHex("c042a41ac0");

inline QByteArray qbytes(const Bytes& bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

/// A position report from the radio, and the packet it becomes at the server.
inline constexpr const char* kPositionFrame =
    "\x02$PKLDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37,100,1000\x03";
inline QByteArray positionPacket() {
    return qbytes(FormPacket(
        Bytes(6, '\0') +
        "100,1000,GPS,$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37"));
}

/// Writes a settings file for the radio's pty and the server's port; with a password, stores
/// "secret" as the primary one through the program itself, as an installer would.
inline QString writeGatewaySettings(const std::filesystem::path& ini, const std::string& device,
                                    int port, bool withPassword) {
    writeFile(ini, "[COM]\r\nDevice=" + device +
                       "\r\n[Server]\r\nTCP Port=" + std::to_string(port) + "\r\n");
    const QString path = QString::fromStdString(ini.string());
    if (withPassword) {
        const ProgramResult set =
            runProgram(programPath("mvsource"),
                       {"--settings", ini.string(), "--set-password", "primary"}, "secret\n");
        EXPECT_EQ(set.exitStatus, 0) << set.err;
    }
    return path;
}

}  // namespace mvs::test
