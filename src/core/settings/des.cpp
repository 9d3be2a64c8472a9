#include "core/settings/des.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace mvs {
namespace {

// The tables of the standard, each mapping an output position to an input position, both
// counted from 1 at the most significant bit.

constexpr auto kInitialPermutation = std::to_array<std::uint8_t>(
    {58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
     14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
     27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7});

constexpr auto kFinalPermutation = std::to_array<std::uint8_t>(
    {40, 8,  48, 16, 56, 24, 64, 32, 39, 7,  47, 15, 55, 23, 63, 31, 38, 6,  46, 14, 54, 22,
     62, 30, 37, 5,  45, 13, 53, 21, 61, 29, 36, 4,  44, 12, 52, 20, 60, 28, 35, 3,  43, 11,
     51, 19, 59, 27, 34, 2,  42, 10, 50, 18, 58, 26, 33, 1,  41, 9,  49, 17, 57, 25});

/// P, the permutation of the cipher function's 32 output bits.
constexpr auto kPermutationP =
    std::to_array<std::uint8_t>({16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                                 2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25});

/// PC-1: 56 of the key's 64 bits; the parity bits 8, 16, ..., 64 are dropped.
constexpr auto kPermutedChoice1 = std::to_array<std::uint8_t>(
    {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
     35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
     46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4});

/// PC-2: the 48 bits of a subkey, taken from C followed by D.
constexpr auto kPermutedChoice2 =
    std::to_array<std::uint8_t>({14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                                 26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                                 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32});

/// Left rotations of C and D before each round's subkey.
constexpr auto kKeyShifts =
    std::to_array<unsigned>({1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1});

/// S1 to S8: box, row, column.
using SBox = std::array<std::array<std::uint8_t, 16>, 4>;
constexpr std::array<SBox, 8> kSBoxes = {{
    {{{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
      {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
      {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
      {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}}},
    {{{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
      {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
      {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
      {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}}},
    {{{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
      {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
      {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
      {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}}},
    {{{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
      {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
      {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
      {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}}},
    {{{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
      {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
      {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
      {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}}},
    {{{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
      {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
      {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
      {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}}},
    {{{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
      {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
      {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
      {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}}},
    {{{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
      {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
      {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
      {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}},
}};

/// Whether `table` names each of the positions 1 to `positions` exactly once.
template <std::size_t N>
constexpr bool takesEachPositionOnce(const std::array<std::uint8_t, N>& table,
                                     std::size_t positions) {
    std::array<bool, 65> taken{};
    for (const std::uint8_t from : table) {
        if (from == 0 || from > positions || taken.at(from)) {
            return false;
        }
        taken.at(from) = true;
    }
    return true;
}

/// Whether every row of every box holds each of 0 to 15 once.
constexpr bool rowsArePermutations(const std::array<SBox, 8>& boxes) {
    for (const SBox& box : boxes) {
        for (const auto& row : box) {
            std::array<bool, 16> seen{};
            for (const std::uint8_t value : row) {
                if (value > 15 || seen.at(value)) {
                    return false;
                }
                seen.at(value) = true;
            }
        }
    }
    return true;
}

// A value left out of a table (or one typed twice) fails the build rather than the cipher.
static_assert(kInitialPermutation.size() == 64 && takesEachPositionOnce(kInitialPermutation, 64));
static_assert(kFinalPermutation.size() == 64 && takesEachPositionOnce(kFinalPermutation, 64));
static_assert(kPermutationP.size() == 32 && takesEachPositionOnce(kPermutationP, 32));
// PC-1 leaves out the eight parity bits, PC-2 eight of the 56.
static_assert(kPermutedChoice1.size() == 56 && takesEachPositionOnce(kPermutedChoice1, 64));
static_assert(kPermutedChoice2.size() == 48 && takesEachPositionOnce(kPermutedChoice2, 56));
static_assert(kKeyShifts.size() == 16);
static_assert(rowsArePermutations(kSBoxes));

template <std::size_t N>
constexpr std::uint64_t permute(std::uint64_t in, unsigned inBits,
                                const std::array<std::uint8_t, N>& table) {
    std::uint64_t out = 0;
    for (const std::uint8_t from : table) {
        out = (out << 1U) | ((in >> (inBits - from)) & 1U);
    }
    return out;
}

/// Each S-box with P applied to its output in place: box, six input bits -> 32 bits.
using SpBoxes = std::array<std::array<std::uint32_t, 64>, 8>;
constexpr SpBoxes makeSpBoxes() {
    SpBoxes sp{};
    for (unsigned box = 0; box < 8; ++box) {
        for (unsigned six = 0; six < 64; ++six) {
            const unsigned row = ((six >> 4U) & 2U) | (six & 1U);  // b1 b6
            const unsigned column = (six >> 1U) & 0xFU;            // b2 b3 b4 b5
            const std::uint64_t nibble = kSBoxes[box][row][column];
            sp[box][six] =
                static_cast<std::uint32_t>(permute(nibble << (28U - 4U * box), 32, kPermutationP));
        }
    }
    return sp;
}
constexpr SpBoxes kSpBoxes = makeSpBoxes();

/// The cipher function f(R, K). E gives box i the bits 4i to 4i+5 of R (0 meaning 32 and 33
/// meaning 1), which is a six-bit window of R rotated right by one bit.
std::uint32_t cipherFunction(std::uint32_t right, std::uint64_t subkey) {
    const std::uint64_t rotated = std::rotr(right, 1);
    const std::uint64_t doubled = (rotated << 32U) | rotated;
    std::uint32_t out = 0;
    for (unsigned box = 0; box < 8; ++box) {
        const auto expanded = (doubled >> (58U - 4U * box)) & 0x3FU;
        const auto keyBits = (subkey >> (42U - 6U * box)) & 0x3FU;
        out |= kSpBoxes[box][expanded ^ keyBits];
    }
    return out;
}

std::uint64_t toBlock(const std::string& bytes) {
    std::uint64_t block = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::uint64_t byte = k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0U;
        block = (block << 8U) | byte;
    }
    return block;
}

std::string toBytes(std::uint64_t block) {
    std::string bytes(8, '\0');
    for (std::size_t k = 0; k < 8; ++k) {
        bytes[k] = static_cast<char>((block >> (56U - 8U * k)) & 0xFFU);
    }
    return bytes;
}

std::uint32_t rotateLeft28(std::uint32_t half, unsigned by) {
    return ((half << by) | (half >> (28U - by))) & 0x0FFFFFFFU;
}

enum class Direction : std::uint8_t { Encipher, Decipher };

std::uint64_t desPass(std::uint64_t block, const std::array<std::uint64_t, 16>& schedule,
                      Direction direction) {
    const std::uint64_t permuted = permute(block, 64, kInitialPermutation);
    auto left = static_cast<std::uint32_t>(permuted >> 32U);
    auto right = static_cast<std::uint32_t>(permuted);
    for (std::size_t round = 0; round < 16; ++round) {
        const std::uint64_t subkey =
            schedule[direction == Direction::Encipher ? round : 15 - round];
        const std::uint32_t next = left ^ cipherFunction(right, subkey);
        left = right;
        right = next;
    }
    return permute((std::uint64_t{right} << 32U) | left, 64, kFinalPermutation);
}

void buildSchedule(std::string& key, std::array<std::uint64_t, 16>& schedule) {
    if (key.size() != 8) {
        key.assign(8, ' ');
    }
    const std::uint64_t cd = permute(toBlock(key), 64, kPermutedChoice1);
    auto c = static_cast<std::uint32_t>(cd >> 28U);
    auto d = static_cast<std::uint32_t>(cd & 0x0FFFFFFFU);
    for (std::size_t round = 0; round < 16; ++round) {
        c = rotateLeft28(c, kKeyShifts[round]);
        d = rotateLeft28(d, kKeyShifts[round]);
        schedule[round] = permute((std::uint64_t{c} << 28U) | d, 56, kPermutedChoice2);
    }
}

}  // namespace

void TripleDES::InitKey() {
    buildSchedule(Key1, schedule1_);
    buildSchedule(Key2, schedule2_);
}

void TripleDES::Encrypt1() {
    Message = toBytes(desPass(toBlock(Message), schedule1_, Direction::Encipher));
}

void TripleDES::Decrypt1() {
    Message = toBytes(desPass(toBlock(Message), schedule1_, Direction::Decipher));
}

void TripleDES::Encrypt3() {
    std::uint64_t block = desPass(toBlock(Message), schedule1_, Direction::Encipher);
    block = desPass(block, schedule2_, Direction::Decipher);
    Message = toBytes(desPass(block, schedule1_, Direction::Encipher));
}

void TripleDES::Decrypt3() {
    std::uint64_t block = desPass(toBlock(Message), schedule1_, Direction::Decipher);
    block = desPass(block, schedule2_, Direction::Encipher);
    Message = toBytes(desPass(block, schedule1_, Direction::Decipher));
}

}  // namespace mvs
