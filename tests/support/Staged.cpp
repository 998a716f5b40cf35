#include "support/Staged.h"

#include "runtime/Paths.h"

namespace qdtest {

std::string StagedFolder() {
    return ExtractFilePath(ExecutablePath());
}
std::string InstallSource() {
    return StagedFolder() + kDataFolder + "\\" + kDataFileName;
}
std::string InstallSourceAsBuilt() {
    return StagedFolder() + "\\" + kDataFolder + "\\" + kDataFileName;
}
std::string ShippedCopy() {
    return StagedFolder() + kShippedCopyName;
}

} // namespace qdtest
