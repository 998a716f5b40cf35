// uti_writer <description> <output.uti>: writes the GFF file that a description describes.
#include "gff/GffDescription.h"
#include "gff/GffReader.h"
#include "gff/GffWriter.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: uti_writer <description> <output.uti>\n");
        return 2;
    }
    try {
        using namespace qd::gff;
        const Bytes text = ReadFileBytes(argv[1]);
        const Document document =
            ParseDescription(std::string(reinterpret_cast<const char*>(text.data()), text.size()));
        const Bytes file = WriteGff(document);
        // Our own reader must take back exactly what was described before anything is replaced.
        if (!(ReadGff(file) == document))
            throw GffError("the written file does not read back as the description");
        WriteFileBytes(argv[2], file);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "uti_writer: %s: %s\n", argv[1], e.what());
        return 1;
    }
    return 0;
}
