// Writes the button-bar picture and the program icon into the folder given on
// the command line: buttonbar.bmp and mainicon.ico.

#include "gen/Draw.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qd_assetgen <output folder>\n");
        return 2;
    }
    try {
        const std::filesystem::path folder = argv[1];
        WriteFile(folder / "buttonbar.bmp", EncodeBmp(DrawButtonBar()));
        WriteFile(folder / "mainicon.ico", EncodeIcon(DrawMainIcon()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qd_assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
