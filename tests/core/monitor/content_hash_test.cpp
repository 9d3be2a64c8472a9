// The SHA-256 and Base64 that name the status page's script and style in its policy.

#include "core/monitor/content_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mvs {
namespace {

TEST(ContentHashTest, MatchesTheStandardsVectors) {
    struct Case {
        std::string text;
        std::string base64;
    };
    const std::vector<Case> table{
        {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
        {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
        // Two blocks: the length no longer fits after the padding of the first.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
        {std::string(1000, 'a'), "Qe3s5C1j6Nm/UVqbppMuHCDLyfWl0TRkWttdsblzfqM="},
    };
    for (const Case& item : table) {
        EXPECT_EQ(sha256Base64(item.text), item.base64) << item.text.size() << " bytes";
    }
}

TEST(ContentHashTest, Base64PadsTheLastGroup) {
    const std::string text = "abcd";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    EXPECT_EQ(base64(bytes, 1), "YQ==");
    EXPECT_EQ(base64(bytes, 2), "YWI=");
    EXPECT_EQ(base64(bytes, 3), "YWJj");
    EXPECT_EQ(base64(bytes, 4), "YWJjZA==");
}

}  // namespace
}  // namespace mvs
