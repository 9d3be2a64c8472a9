#pragma once
// The Data Encryption Standard (FIPS 46-3) on one 8-byte block: single DES under Key1, or
// two-key triple DES (encrypt under Key1, decrypt under Key2, encrypt under Key1).
// Keys and blocks are byte strings; byte 1 holds bits 1 to 8, most significant bit first.

#include <array>
#include <cstdint>
#include <string>

namespace mvs {

class TripleDES {
public:
    /// Key of single DES and of the first and third stage of triple DES: 8 bytes.
    std::string Key1;
    /// Key of the middle stage of triple DES: 8 bytes.
    std::string Key2;
    /// The block: read by each operation and replaced by its result (always 8 bytes).
    /// Bytes after the eighth are ignored; missing bytes count as 0.
    std::string Message;

    /// Builds both key schedules. A key that is not exactly 8 bytes long is first replaced by
    /// eight spaces, and keeps that value. Until the first call the schedules are all zero,
    /// which is the schedule of the all-zero key.
    void InitKey();

    void Encrypt1();
    void Decrypt1();
    void Encrypt3();
    void Decrypt3();

private:
    using Schedule = std::array<std::uint64_t, 16>;  ///< 16 subkeys of 48 bits

    Schedule schedule1_{};
    Schedule schedule2_{};
};

}  // namespace mvs
