/*
 * Ties WSAStartup and WSACleanup to one object's lifetime, asking for Winsock 2.2; when the start
 * fails the constructor throws, so the destructor does not run and no cleanup is made for it.
 */
#pragma once
// Winsock for as long as the object lives (WSAStartup, WSACleanup).

#include <winsock2.h>

#include <stdexcept>
#include <string>

#include "win32/system_text.h"

namespace mvs {

class WinsockSession {
public:
    WinsockSession() {
        WSADATA data{};
        if (const int error = ::WSAStartup(MAKEWORD(2, 2), &data); error != 0) {
            throw std::runtime_error("WSAStartup: " + systemErrorText(static_cast<DWORD>(error)));
        }
    }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
    WinsockSession(WinsockSession&&) = delete;
    WinsockSession& operator=(WinsockSession&&) = delete;
    ~WinsockSession() { ::WSACleanup(); }
};

}  // namespace mvs
