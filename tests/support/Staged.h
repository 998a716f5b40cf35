#pragma once
// The files of a staged test program (qd_add_gtest's STAGED; see
// StagedMain.cpp): it runs from a temporary folder of its own with the data
// file in quorldata\ and an untouched copy of it beside it, so its tests may
// change, shorten, hold or delete the install source freely.

#include <string>

namespace qdtest {

inline constexpr const char* kDataFolder = "quorldata";
inline constexpr const char* kDataFileName = "a_antipoison.uti";
inline constexpr const char* kShippedCopyName = "shipped-a_antipoison.uti";
// A DLL of ours under the common-controls library's name
// (PlantedComctl32.cpp), staged beside the program under this other name, so
// that nothing loads it until a test lays it out as comctl32.dll; staged only
// when it lies beside the test program (qd_planted_comctl32_beside).
inline constexpr const char* kPlantedComctl32Name = "planted-comctl32.dll";
// The file it leaves beside itself when it is loaded.
inline constexpr const char* kPlantedMarkName = "planted-comctl32-loaded.txt";

// The running program's folder, with its trailing backslash.
std::string StagedFolder();
// The source the install action reads, spelt plainly: the folder above +
// quorldata\a_antipoison.uti.
std::string InstallSource();
// The same file spelt as the action builds it: the folder above followed by
// "\quorldata\a_antipoison.uti" (two backslashes).
std::string InstallSourceAsBuilt();
// The untouched copy of the shipped data file.
std::string ShippedCopy();

} // namespace qdtest
