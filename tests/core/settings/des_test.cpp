/*
 * Checks single and triple DES in TripleDES against published values and pins down how its key and
 * block fields behave. A normal run sets Key1, and Key2 for the triple form, calls InitKey, puts
 * the block in Message, runs one operation and reads the result back from Message. encrypt1 and
 * decrypt1 wrap that order on a fresh object, so no key schedule carries over between calls. The
 * later tests depart from it with keys of the wrong length, a missing InitKey, a key changed
 * afterwards and blocks that are not eight bytes long.
 */
#include "core/settings/des.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fakes/param_name.h"

namespace mvs {
namespace {

// Reads two digits at a time, so "85E8" gives the bytes 0x85 and 0xE8. A last odd digit is
// dropped, and std::stoi throws if a pair does not start with a hex digit.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::string compactHex(std::string_view bytes) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        // char may be signed: without the cast, 0x85 would be negative and the shift would give an
        // index far outside kDigits.
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kDigits[byte >> 4U]);
        hex.push_back(kDigits[byte & 0xFU]);
    }
    return hex;
}

std::string encrypt1(const std::string& key, const std::string& block) {
    TripleDES des;
    des.Key1 = key;
    des.InitKey();
    des.Message = block;
    des.Encrypt1();
    return des.Message;
}

std::string decrypt1(const std::string& key, const std::string& block) {
    TripleDES des;
    des.Key1 = key;
    des.InitKey();
    des.Message = block;
    des.Decrypt1();
    return des.Message;
}

struct KnownAnswer {
    const char* name;
    const char* key;
    const char* plain;
    const char* cipher;
};

// GoogleTest prints a failing parameter through this operator; without it the message would show
// the raw bytes of four pointers.
std::ostream& operator<<(std::ostream& out, const KnownAnswer& c) {
    return out << c.name;
}

class DesKnownAnswerTest : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(DesKnownAnswerTest, EnciphersAndDeciphersThePublishedBlock) {
    const KnownAnswer& c = GetParam();
    EXPECT_EQ(compactHex(encrypt1(fromHex(c.key), fromHex(c.plain))), c.cipher);
    // Starts from the published cipher text, not from the result above, so an error that cancels
    // out in a round trip still shows.
    EXPECT_EQ(compactHex(decrypt1(fromHex(c.key), fromHex(c.cipher))), c.plain);
}

// The worked example of the standard's walk-throughs, the classic "Now is t" block of FIPS 81,
// and rows of the variable-plaintext, variable-key, permutation and substitution tables of
// NIST SP 800-17.
INSTANTIATE_TEST_SUITE_P(
    Fips46, DesKnownAnswerTest,
    ::testing::Values(
        KnownAnswer{"WorkedExample", "133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        KnownAnswer{"Fips81NowIsT", "0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        KnownAnswer{"ZeroKeyZeroBlock", "0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
        KnownAnswer{"VariablePlaintextFirst", "0101010101010101", "8000000000000000",
                    "95F8A5E5DD31D900"},
        KnownAnswer{"VariablePlaintextLast", "0101010101010101", "0000000000000001",
                    "166B40B44ABA4BD6"},
        KnownAnswer{"VariableKeyFirst", "8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
        KnownAnswer{"Permutation", "1046913489980131", "0000000000000000", "88D55E54F54C97B4"},
        KnownAnswer{"SubstitutionFirst", "7CA110454A1A6E57", "01A1D6D039776742",
                    "690F5B0D9A26939B"},
        KnownAnswer{"SubstitutionSecond", "0131D9619DC1376E", "5CD54CA83DEF57DA",
                    "7A389D10354BD271"},
        KnownAnswer{"ReversedKey", "FEDCBA9876543210", "0123456789ABCDEF", "ED39D950FA74BCC4"}),
    test::ParamName());

// Rivest's iteration: X(i+1) is X(i) enciphered (i even) or deciphered (i odd) under itself as
// the key; X16 is published and depends on every S-box entry and both directions.
TEST(Des, RivestsSixteenStepIterationEndsAtThePublishedValue) {
    std::string x = fromHex("9474B8E8C73BCA7D");
    for (int i = 0; i < 16; ++i) {
        // Block and key are the same string, and the result replaces both for the next step, so
        // one wrong bit spreads through the remaining steps.
        x = (i % 2 == 0) ? encrypt1(x, x) : decrypt1(x, x);
    }
    EXPECT_EQ(compactHex(x), "1B1A2DDB4C642438");
}

TEST(Des, TwoKeyTripleDesIsEncryptDecryptEncrypt) {
    TripleDES des;
    des.Key1 = fromHex("0123456789ABCDEF");
    des.Key2 = fromHex("FEDCBA9876543210");
    des.InitKey();
    des.Message = fromHex("0123456789ABCDEF");
    des.Encrypt3();
    EXPECT_EQ(compactHex(des.Message), "1A4D672DCA6CB335");
    // Works on the cipher text that Encrypt3 left in Message, under the same schedules.
    des.Decrypt3();
    EXPECT_EQ(compactHex(des.Message), "0123456789ABCDEF");
}

// With one key the middle decryption undoes the first encryption, which leaves a single
// encryption.
TEST(Des, TripleDesWithEqualKeysIsSingleDes) {
    TripleDES des;
    des.Key1 = "Mv5rc#35";
    des.Key2 = "Mv5rc#35";
    des.InitKey();
    des.Message = "password";
    des.Encrypt3();
    EXPECT_EQ(des.Message, encrypt1("Mv5rc#35", "password"));
}

TEST(Des, AKeyOfTheWrongLengthBecomesEightSpaces) {
    for (const std::string badKey : {"1234567", "123456789", ""}) {
        TripleDES des;
        des.Key1 = badKey;
        des.Key2 = badKey;
        des.InitKey();
        // InitKey writes the replacement back into the key fields, where the caller can see it.
        EXPECT_EQ(des.Key1, "        ") << badKey;
        EXPECT_EQ(des.Key2, "        ") << badKey;
        des.Message = "block 01";
        des.Encrypt1();
        // Shows that the eight spaces also feed the schedule and are not merely stored in the
        // field.
        EXPECT_EQ(des.Message, encrypt1("        ", "block 01")) << badKey;
    }
}

TEST(Des, TheParityBitsOfTheKeyAreIgnored) {
    // Every byte differs only in its least significant bit.
    EXPECT_EQ(encrypt1(fromHex("133457799BBCDFF1"), "any text"),
              encrypt1(fromHex("123556789ABDDEF0"), "any text"));
    // 0x13 and 0x11 differ in the second lowest bit, which is a real key bit, so the results must
    // differ.
    EXPECT_NE(encrypt1(fromHex("133457799BBCDFF1"), "any text"),
              encrypt1(fromHex("113457799BBCDFF1"), "any text"));
}

TEST(Des, BeforeInitKeyTheScheduleIsThatOfTheAllZeroKey) {
    TripleDES des;
    des.Key1 = "ignored!";
    // Built by count, because a literal of zero bytes would end at the first one.
    des.Message = std::string(8, '\0');
    des.Encrypt1();
    EXPECT_EQ(compactHex(des.Message), "8CA64DE9C1B123A7");
}

TEST(Des, AKeyChangeTakesEffectOnlyAtInitKey) {
    TripleDES des;
    des.Key1 = "key one!";
    des.InitKey();
    // No InitKey follows, so the schedule of the first key stays in force.
    des.Key1 = "key two!";
    des.Message = "8 bytes.";
    des.Encrypt1();
    EXPECT_EQ(des.Message, encrypt1("key one!", "8 bytes."));
}

TEST(Des, AShortBlockIsFilledWithZeroBytesAndALongOneCut) {
    const std::string key = fromHex("133457799BBCDFF1");
    const std::string full = encrypt1(key, std::string("abcde") + std::string(3, '\0'));
    EXPECT_EQ(encrypt1(key, "abcde"), full);
    EXPECT_EQ(encrypt1(key, "abcde").size(), 8U);
    // Twelve bytes go in; the first eight equal the padded block and "tail" must have no effect.
    EXPECT_EQ(encrypt1(key, std::string("abcde") + std::string(3, '\0') + "tail"), full);
}

}  // namespace
}  // namespace mvs
