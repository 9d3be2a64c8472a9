#pragma once
// The program's version comes from the build (project version 3.0.35).

#include <cstdint>
#include <string>

namespace mvs {

inline constexpr int kVersionMajor = MVS_VERSION_MAJOR;
inline constexpr int kVersionMinor = MVS_VERSION_MINOR;
inline constexpr int kVersionRevision = MVS_VERSION_REVISION;

/// The version number of the log-in packet: major*1000 + minor*100 + revision (3035).
inline constexpr std::int16_t kLoginVersionNumber =
    static_cast<std::int16_t>(kVersionMajor * 1000 + kVersionMinor * 100 + kVersionRevision);

inline std::string versionText() {
    return "Marvane Source " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) +
           " build " + std::to_string(kVersionRevision);
}

}  // namespace mvs
