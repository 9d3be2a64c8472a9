#include "qt/socket_error_numbers.h"

namespace mvs {

int socketErrorNumber(QAbstractSocket::SocketError error, const QString& description) {
    using E = QAbstractSocket::SocketError;
    switch (error) {
        case E::ConnectionRefusedError:
        case E::ProxyConnectionRefusedError:
            return socket_error::kConnectionRefused;
        case E::RemoteHostClosedError:
        case E::ProxyConnectionClosedError:
            return socket_error::kConnectionReset;
        case E::HostNotFoundError:
        case E::ProxyNotFoundError:
            return socket_error::kHostNotFound;
        case E::SocketAccessError:
        case E::ProxyAuthenticationRequiredError:
            return socket_error::kAccessDenied;
        case E::SocketResourceError:
            return socket_error::kNoBufferSpace;
        case E::SocketTimeoutError:
        case E::ProxyConnectionTimeoutError:
            return socket_error::kTimedOut;
        case E::AddressInUseError:
            return socket_error::kAddressInUse;
        case E::SocketAddressNotAvailableError:
            return socket_error::kAddressNotAvailable;
        case E::UnsupportedSocketOperationError:
            return socket_error::kNotSupported;
        case E::UnfinishedSocketOperationError:
            return socket_error::kInProgress;
        case E::OperationError:
            return socket_error::kInvalidArgument;
        case E::NetworkError:
            // Qt's untranslated texts for the system's ETIMEDOUT, EHOSTUNREACH and ENETUNREACH.
            if (description.contains(QLatin1String("timed out"), Qt::CaseInsensitive)) {
                return socket_error::kTimedOut;
            }
            if (description.contains(QLatin1String("Host unreachable"), Qt::CaseInsensitive)) {
                return socket_error::kHostUnreachable;
            }
            if (description.contains(QLatin1String("Network unreachable"), Qt::CaseInsensitive)) {
                return socket_error::kNetworkUnreachable;
            }
            return socket_error::kNetworkDown;
        default:
            return socket_error::kConnectionAborted;
    }
}

}  // namespace mvs
