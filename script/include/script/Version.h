// The engine's version. The build reads it from here, so the package carries the same one.
#pragma once

#define LINESCRIPT_VERSION_MAJOR 0
#define LINESCRIPT_VERSION_MINOR 1
#define LINESCRIPT_VERSION_PATCH 0

namespace script {

inline constexpr int VersionMajor = LINESCRIPT_VERSION_MAJOR;
inline constexpr int VersionMinor = LINESCRIPT_VERSION_MINOR;
inline constexpr int VersionPatch = LINESCRIPT_VERSION_PATCH;

} // namespace script
