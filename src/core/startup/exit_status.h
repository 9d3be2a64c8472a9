#pragma once
// Exit statuses of every mode of the program, the gateway's run included.

namespace mvs {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  ///< anything not covered below
inline constexpr int kExitUsage = 64;   ///< a bad command line
/// A missing password (the first run did not end with one), a bad key file, a refused value.
inline constexpr int kExitConfiguration = 78;

}  // namespace mvs
