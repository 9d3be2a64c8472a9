#pragma once
// What a server may answer to a log-in packet, what the link does with each answer, and how the
// metrics count it. A reply is known by its whole payload, case included; the payload is also
// the reply's metric label.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/settings/settings.h"

namespace mvs {

/// The log-in replies counted by name, in the order of kLoginReplies; anything else a server
/// answers counts as Other, which stays last.
enum class LoginReplyKind : std::uint8_t { Ok, Update, Inactive, Cntd, Badpass, Other };

struct LoginReply {
    LoginReplyKind kind;
    std::string_view payload;
    bool logsIn;  ///< false: refused, the next tick comes in kRefusedLoginInterval
    std::array<std::string_view, kConnectionCount> logLine;
    /// Empty where the panel is left alone.
    std::array<std::string_view, kConnectionCount> panelText;
};

inline constexpr auto kLoginReplies = std::to_array<LoginReply>({
    {LoginReplyKind::Ok,
     "OK",
     true,
     {"Connected", "Email Connected"},
     {"Connected to Zantor ", "Connected to Email Zantor "}},
    {LoginReplyKind::Update,
     "UPDATE",
     true,
     {"Connected. Source update available!", "Connected. Source update available!"},
     {"Connected - update available ", "Email Connected - update available "}},
    {LoginReplyKind::Inactive,
     "INACTIVE",
     true,
     {"<WARNING> Zantor has set this source to be inactive",
      "<WARNING> Email Zantor has set this source to be inactive"},
     {"Source Inactive! ", "Email Source Inactive! "}},
    {LoginReplyKind::Cntd,
     "CNTD",
     false,
     {"Password in use by another Source!", "Password in use by another Source!"},
     {}},
    {LoginReplyKind::Badpass, "BADPASS", false, {"Invalid Password!", "Invalid Password!"}, {}},
});

/// The named replies and Other.
inline constexpr int kLoginReplyKindCount = static_cast<int>(kLoginReplies.size()) + 1;

namespace detail {
constexpr bool loginRepliesInKindOrder() {
    for (std::size_t i = 0; i < kLoginReplies.size(); ++i) {
        if (static_cast<std::size_t>(kLoginReplies[i].kind) != i ||
            kLoginReplies[i].payload.empty()) {
            return false;
        }
    }
    return static_cast<std::size_t>(LoginReplyKind::Other) == kLoginReplies.size();
}
}  // namespace detail

// A named kind without its row, or a row out of the enum's order, stops the build here.
static_assert(detail::loginRepliesInKindOrder(), "one row of kLoginReplies per named reply kind");

/// The row of a log-in reply payload; nullptr for anything that is no known reply.
constexpr const LoginReply* loginReplyOf(std::string_view payload) {
    for (const LoginReply& reply : kLoginReplies) {
        if (reply.payload == payload) {
            return &reply;
        }
    }
    return nullptr;
}

/// The reply kind of a log-in reply payload; only the exact known payloads have a name.
constexpr LoginReplyKind loginReplyKindOf(std::string_view payload) {
    const LoginReply* reply = loginReplyOf(payload);
    return reply != nullptr ? reply->kind : LoginReplyKind::Other;
}

/// The label the metrics give a reply kind: the payload itself, or "other".
constexpr std::string_view labelOf(LoginReplyKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kLoginReplies.size() ? kLoginReplies.at(i).payload : "other";
}

}  // namespace mvs
