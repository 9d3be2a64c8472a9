/*
 * Tests password storage from the bottom up: one DES block, its hex form, the value made of
 * several blocks, then round trips through an ini file. Writing trims the password, pads it with
 * spaces to blocks of eight, encrypts each block on its own and stores 16 digits per block;
 * reading reverses this and trims again. The fixture gives a test its own temporary directory,
 * store and log. Many expected values are rebuilt with Encrypt and Decrypt, so those are first
 * checked against fixed bytes.
 */
#include "core/settings/password.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/settings/des.h"
#include "core/settings/profile.h"
#include "core/text/text.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "support/system_file_store.h"

namespace mvs {
namespace {

using test::readFile;
using test::RecordingLog;
using test::TempDir;
using test::writeFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const Bytes kKey = PasswordKey::factoryDefault().bytes();

// A fixed key, block and result pin the cipher itself, since a round trip alone would also pass
// with a wrong but reversible one.
TEST(PasswordBlock, EncryptIsSingleDesOfOneBlock) {
    const Bytes key("\x13\x34\x57\x79\x9B\xBC\xDF\xF1", 8);
    const Bytes plain("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8);
    EXPECT_EQ(StrToHex(Encrypt(plain, key)), "85E813540F0AB405");
    EXPECT_EQ(Decrypt(Encrypt(plain, key), key), plain);
}

TEST(PasswordBlock, ABlockOrKeyOfTheWrongLengthGivesNothing) {
    EXPECT_EQ(Encrypt("seven!!", kKey), "");
    EXPECT_EQ(Encrypt("nine!!!!!", kKey), "");
    EXPECT_EQ(Encrypt("8 bytes!", "short"), "");
    EXPECT_EQ(Decrypt("8 bytes!", "too long key"), "");
}

TEST(PasswordHex, StrToHexWritesTwoUpperCaseDigitsPerByte) {
    EXPECT_EQ(StrToHex(""), "");
    // The length is given because the first byte is zero and would end a plain C string. The space
    // also ends the \xFF escape, which would otherwise take in the A as another hex digit; it is
    // data too and comes out as 20.
    EXPECT_EQ(StrToHex(Bytes("\x00\x0F\x10\xAB\xFF A", 7)), "000F10ABFF2041");
}

struct HexCase {
    const char* name;
    std::string hex;
    Bytes expected;
    // A wrong length returns nothing silently; only 16 characters that do not form bytes are
    // logged.
    bool logged;
};

std::ostream& operator<<(std::ostream& out, const HexCase& c) {
    return out << c.name;
}

class HexToStrTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToStrTest, DecodesExactly16Digits) {
    const HexCase& c = GetParam();
    RecordingLog log;
    EXPECT_EQ(HexToStr(c.hex, log), c.expected);
    if (c.logged) {
        EXPECT_THAT(log.lines, ElementsAre("<ERROR> HexToStr (invalid hexadecimal digits)"));
    } else {
        EXPECT_TRUE(log.lines.empty());
    }
}

// Blanks are trimmed before the length is checked, so the case with 14 characters left fails
// silently although it also holds a bad pair. A pair is worth 16 times its first digit plus its
// second and must fit in a byte: Z counts 35, so ZZ gives 35 * 16 + 35 = 595 and is refused. One
// bad pair empties the whole result.
INSTANTIATE_TEST_SUITE_P(
    Digits, HexToStrTest,
    ::testing::Values(
        HexCase{"UpperCase", "0123456789ABCDEF", Bytes("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8),
                false},
        HexCase{"LowerCaseAndBlanks", "  0123456789abcdef ",
                Bytes("\x01\x23\x45\x67\x89\xAB\xCD\xEF", 8), false},
        HexCase{"FifteenDigits", "0123456789ABCDE", "", false},
        HexCase{"SeventeenDigits", "0123456789ABCDEF0", "", false},
        // Letters past F follow the digit rule: G counts 16, so "0G" is the byte 0x10.
        HexCase{"LetterPastFFollowsTheDigitRule", "0G00000000000000",
                Bytes("\x10\0\0\0\0\0\0\0", 8), false},
        HexCase{"PairAbove255", "ZZ00000000000000", "", true},
        HexCase{"TooShortOnceTrimmed", "  !!000000000000  ", "", false},
        HexCase{"NegativePair", "!!00000000000000", "", true}),
    test::ParamName());

TEST(PasswordValue, EightCharactersGiveOneBlockAndNineGiveTwo) {
    const PasswordKey key = PasswordKey::factoryDefault();
    const std::string eight = passwordSettingValue("abcdefgh", key);
    EXPECT_EQ(eight, StrToHex(Encrypt("abcdefgh", kKey)));
    EXPECT_EQ(eight.size(), 16U);

    const std::string nine = passwordSettingValue("abcdefghi", key);
    EXPECT_EQ(nine.size(), 32U);
    // The ninth character is padded with seven spaces to fill its block. The first 16 digits match
    // the shorter password's, so no block depends on another.
    EXPECT_EQ(nine, eight + StrToHex(Encrypt("i       ", kKey)));

    EXPECT_EQ(passwordSettingValue("  ab cd  ", key), passwordSettingValue("ab cd", key));
    EXPECT_EQ(passwordSettingValue("   ", key), "");
    EXPECT_EQ(passwordSettingValue("", key), "");
}

class PasswordSettingTest : public ::testing::Test {
protected:
    // Bypasses the store. Tests do this between two reads through the same store, so a read has to
    // see the file's present contents.
    void givenFile(const std::string& text) { writeFile(file, text); }
    std::string readBack(std::string_view defaultValue = "") {
        return GetSettingPass(store, key, "Server", "Password", defaultValue);
    }

    TempDir dir;
    std::filesystem::path file = dir / "mvSource.ini";
    RecordingLog log;
    test::SystemFileStore files;
    // Built from the path, log and file access above, so it must stay declared after them: members
    // are initialised in declaration order.
    SettingsStore store{file, log, files};
    PasswordKey key = PasswordKey::factoryDefault();
};

struct RoundTripCase {
    const char* name;
    std::string password;
    std::string readBack;
    std::size_t digits;
};

std::ostream& operator<<(std::ostream& out, const RoundTripCase& c) {
    return out << c.name;
}

// Adds only the parameter interface, because TestWithParam would bring in ::testing::Test as a
// base a second time.
class PasswordRoundTripTest : public PasswordSettingTest,
                              public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(PasswordRoundTripTest, IsStoredAsHexAndReadsBackTrimmed) {
    const RoundTripCase& c = GetParam();
    ASSERT_TRUE(WriteSettingPass(store, key, "Server", "Password", c.password));
    const auto stored = readProfileString(files, file, "Server", "Password", "");
    EXPECT_EQ(stored.size(), c.digits);
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(readBack(), c.readBack);
    EXPECT_TRUE(log.lines.empty());
}

// Digits count blocks after trimming: "  pass word  " has 9 characters left, so it takes two
// blocks and 32 digits, and 56 characters take 7 blocks and 112 digits.
INSTANTIATE_TEST_SUITE_P(
    Passwords, PasswordRoundTripTest,
    ::testing::Values(RoundTripCase{"OneCharacter", "x", "x", 16},
                      RoundTripCase{"EightCharacters", "abcdefgh", "abcdefgh", 16},
                      RoundTripCase{"NineCharacters", "abcdefghi", "abcdefghi", 32},
                      RoundTripCase{"BlanksAroundDropped", "  pass word  ", "pass word", 32},
                      RoundTripCase{"HighBytes", "caf\xE9\xFF\x80", "caf\xE9\xFF\x80", 16},
                      RoundTripCase{"LongestThatReadsBack", std::string(56, 'p'),
                                    std::string(56, 'p'), 112},
                      RoundTripCase{"EmptyWritesAnEmptyValue", "", "", 0}),
    test::ParamName());

TEST_F(PasswordSettingTest, AStoredValueInLowerCaseHexReadsTheSame) {
    givenFile("[Server]\r\nPassword=" + toLowerAscii(passwordSettingValue("secret99", key)) +
              "\r\n");
    EXPECT_EQ(readBack(), "secret99");
}

TEST_F(PasswordSettingTest, AMissingEmptyOrBlankValueGivesTheDefaultTrimmed) {
    EXPECT_EQ(readBack("  fallback "), "fallback");
    givenFile("[Server]\r\nPassword=\r\n");
    EXPECT_EQ(readBack(" fallback"), "fallback");
    // Eight encrypted spaces are a full, valid block, so the value turns out blank only after
    // decryption. The block is built by hand because passwordSettingValue gives an empty value for
    // blanks.
    givenFile("[Server]\r\nPassword=" + StrToHex(Encrypt("        ", kKey)) + "\r\n");
    EXPECT_EQ(readBack("fallback"), "fallback");
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PasswordSettingTest, SeventeenDigitsReadAsTheFirstBlockAndABlockOfSpaces) {
    const std::string first = passwordSettingValue("abc", key);
    givenFile("[Server]\r\nPassword=" + first + "7\r\n");
    // The 17 digits split into 16 and 1. The lone digit is too short for HexToStr, and a block of
    // spaces is decrypted in its place.
    EXPECT_EQ(readBack(), trimBlanks("abc" + std::string(5, ' ') + Decrypt("        ", kKey)));
}

TEST_F(PasswordSettingTest, APlainTextValueReadsAsGarbageWithoutLeakingIt) {
    givenFile("[Server]\r\nPassword=secret\r\n");
    EXPECT_EQ(readBack(), trimBlanks(Decrypt("        ", kKey)));
    EXPECT_TRUE(log.lines.empty());

    // These 16 characters pass the length check that stopped the shorter text, but h and u count
    // 17 and 30, and 17 * 16 + 30 = 302 does not fit in a byte. The error line must not quote
    // them, as they may be a real password.
    givenFile("[Server]\r\nPassword=hunbob7oyboqv1aw\r\n");
    const std::string garbage = readBack();
    EXPECT_EQ(garbage, trimBlanks(Decrypt("        ", kKey)));
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_THAT(log.lines[0], Not(HasSubstr("hunter")));
}

TEST_F(PasswordSettingTest, OnlyTheSameKeyReadsAPasswordBack) {
    const auto other = PasswordKey::fromBytes("another key");
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE(WriteSettingPass(store, *other, "Server", "Password", "secret99"));
    EXPECT_NE(readProfileString(files, file, "Server", "Password", ""),
              passwordSettingValue("secret99", key));
    EXPECT_EQ(GetSettingPass(store, *other, "Server", "Password", ""), "secret99");
    EXPECT_NE(readBack(), "secret99");
}

TEST_F(PasswordSettingTest, APasswordThatCouldNotBeReadBackIsRefused) {
    ASSERT_TRUE(WriteSettingPass(store, key, "Server", "Password", "old"));
    const std::string before = readFile(file);
    // 57 characters would need 8 blocks and 128 digits, one more than a default profile read
    // returns, so storing them would lose the last digit.
    EXPECT_FALSE(WriteSettingPass(store, key, "Server", "Password", std::string(57, 'p')));
    EXPECT_EQ(readFile(file), before);
    EXPECT_THAT(log.lines, ElementsAre("<ERROR> WriteSettingPass (a password of more than 56 "
                                       "characters for [Server] Password cannot be stored)"));
}

TEST_F(PasswordSettingTest, AFailedWriteIsLoggedWithoutThePassword) {
    SettingsStore lost(dir / "missing/mvSource.ini", log, files);
    EXPECT_FALSE(WriteSettingPass(lost, key, "Server2", "Password", "topsecret"));
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_TRUE(log.lines[0].starts_with("<ERROR> WriteSettingPass ("));
    EXPECT_THAT(log.lines[0], Not(HasSubstr("topsecret")));
}

TEST_F(PasswordSettingTest, AnUnreadableFileGivesTheDefaultAfterAnErrorLine) {
    // A directory at this path exists but cannot be read as a file, unlike a missing file, which
    // gives the default without a log line.
    std::filesystem::create_directory(file);
    EXPECT_EQ(readBack(" none "), "none");
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_TRUE(log.lines[0].starts_with("<ERROR> GetSettingPass (cannot read "));
}

TEST(PasswordKeyFile, TakesTheFirstEightBytes) {
    TempDir dir;
    const test::SystemFileStore files;
    std::string error;
    writeFile(dir / "key", "0123456789abcdef");
    const auto key = readPasswordKeyFile(files, dir / "key", error);
    ASSERT_TRUE(key.has_value()) << error;
    EXPECT_EQ(key->bytes(), "01234567");

    writeFile(dir / "short", "1234567");
    EXPECT_FALSE(readPasswordKeyFile(files, dir / "short", error).has_value());
    EXPECT_THAT(error, HasSubstr("fewer than 8 bytes"));
    // The content of a short file may still be part of a key, so the error tells its length but
    // not its bytes.
    EXPECT_THAT(error, Not(HasSubstr("1234567")));

    EXPECT_FALSE(readPasswordKeyFile(files, dir / "missing", error).has_value());
    EXPECT_THAT(error, HasSubstr(test::missingFileText()));
}

// Stored passwords depend on this key: if it changed, values written with the old default would no
// longer read back.
TEST(PasswordKeyValue, TheFactoryDefaultIsTheKnownKey) {
    EXPECT_EQ(PasswordKey::factoryDefault().bytes(), "Mv5rc#35");
    EXPECT_FALSE(PasswordKey::fromBytes("1234567").has_value());
}

}  // namespace
}  // namespace mvs
