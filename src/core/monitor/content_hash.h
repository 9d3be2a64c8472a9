#pragma once
// The SHA-256 of a text in Base64, as a Content-Security-Policy names an inline script or style
// it allows ('sha256-...'). Only the page's own fixed texts are hashed: nothing secret.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mvs {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view text);

/// Standard Base64 with padding.
std::string base64(const std::uint8_t* data, std::size_t size);

/// base64(sha256(text)).
std::string sha256Base64(std::string_view text);

}  // namespace mvs
