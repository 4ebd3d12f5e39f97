// Facts of this build, written by CMake into one generated source
// (platform/SuiteBuild.cpp.in): the suite's version, the same for every
// program, and the folder the build writes the programs' data into.
#pragma once

namespace platform {

// The suite's version ("12.3.0.2"), from project() in the top CMakeLists.txt:
// the About boxes, --version, the package, the DFXML creator and the E01 header.
const char *SuiteVersion();

// The build folder (CMAKE_BINARY_DIR) where the signature list, catalogues,
// templates, licence texts and the manual are written for the programs of
// the build tree (platform::DataDirOf).
const char *BuildDataDir();

} // namespace platform
