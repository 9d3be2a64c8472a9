#pragma once
// Socket error numbers as the gateway's log has always shown them (the classic Windows socket
// numbers, 10061 for a refused connection and so on), so that operators and the server's staff
// keep reading the same codes on every platform.

#include <QAbstractSocket>
#include <QString>

namespace mvs {

namespace socket_error {
inline constexpr int kAccessDenied = 10013;
inline constexpr int kInvalidArgument = 10022;
inline constexpr int kInProgress = 10036;
inline constexpr int kNotSupported = 10045;
inline constexpr int kAddressInUse = 10048;
inline constexpr int kAddressNotAvailable = 10049;
inline constexpr int kNetworkDown = 10050;
inline constexpr int kNetworkUnreachable = 10051;
inline constexpr int kConnectionAborted = 10053;
inline constexpr int kConnectionReset = 10054;
inline constexpr int kNoBufferSpace = 10055;
inline constexpr int kTimedOut = 10060;
inline constexpr int kConnectionRefused = 10061;
inline constexpr int kHostUnreachable = 10065;
inline constexpr int kHostNotFound = 11001;
}  // namespace socket_error

/// The number for a socket error Qt reported. `description` (Qt's own text) only refines
/// QAbstractSocket::NetworkError, which Qt uses for time-outs and unreachable hosts and
/// networks alike. Never the "would block" number: Qt retries that case on its own.
[[nodiscard]] int socketErrorNumber(QAbstractSocket::SocketError error, const QString& description);

}  // namespace mvs
