#include "qt/socket_error_numbers.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <ostream>

namespace mvs {
namespace {

struct NumberCase {
    const char* name;
    QAbstractSocket::SocketError error;
    const char* description;
    int number;
};

std::ostream& operator<<(std::ostream& out, const NumberCase& c) {
    return out << c.name;
}

class SocketErrorNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(SocketErrorNumberTest, IsTheClassicNumber) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(socketErrorNumber(c.error, QString::fromLatin1(c.description)), c.number);
}

using E = QAbstractSocket::SocketError;

INSTANTIATE_TEST_SUITE_P(
    Errors, SocketErrorNumberTest,
    ::testing::Values(
        NumberCase{"Refused", E::ConnectionRefusedError, "Connection refused", 10061},
        NumberCase{"Reset", E::RemoteHostClosedError, "Connection reset by peer", 10054},
        NumberCase{"HostNotFound", E::HostNotFoundError, "Host not found", 11001},
        NumberCase{"ConnectTimeout", E::SocketTimeoutError, "Connection timed out", 10060},
        NumberCase{"SystemTimeout", E::NetworkError, "Connection timed out", 10060},
        NumberCase{"NetworkUnreachable", E::NetworkError, "Network unreachable", 10051},
        NumberCase{"HostUnreachable", E::NetworkError, "Host unreachable", 10065},
        NumberCase{"OtherNetworkError", E::NetworkError, "Cable unplugged", 10050},
        NumberCase{"AccessDenied", E::SocketAccessError, "Permission denied", 10013},
        NumberCase{"OutOfResources", E::SocketResourceError, "Too many open files", 10055},
        NumberCase{"AddressInUse", E::AddressInUseError, "Address in use", 10048},
        NumberCase{"ProxyRefused", E::ProxyConnectionRefusedError, "", 10061},
        NumberCase{"Unknown", E::UnknownSocketError, "Unknown error", 10053}),
    [](const ::testing::TestParamInfo<NumberCase>& row) { return std::string(row.param.name); });

TEST(SocketErrorNumber, NeverTheWouldBlockNumberTheEngineIgnores) {
    const QMetaEnum errors = QMetaEnum::fromType<QAbstractSocket::SocketError>();
    ASSERT_GT(errors.keyCount(), 20);
    for (int i = 0; i < errors.keyCount(); ++i) {
        const auto error = static_cast<QAbstractSocket::SocketError>(errors.value(i));
        const int number =
            socketErrorNumber(error, QStringLiteral("Resource temporarily unavailable"));
        EXPECT_NE(number, 10035) << errors.key(i);
        EXPECT_GE(number, 10000) << errors.key(i);
    }
}

}  // namespace
}  // namespace mvs
