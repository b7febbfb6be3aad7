// The built deliverable: data/app.so exports only the entry the runner
// resolves, and carries the printing code.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrisk {
namespace {

// Opening at the end makes tellg give the file's size. A file that can't be opened gives an empty
// string, which the tests then report as a failure.
std::string readLibrary() {
    std::ifstream in(LUMBRISK_APP_LIBRARY, std::ios::binary | std::ios::ate);
    std::string image(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(image.data(), static_cast<std::streamsize>(image.size()));
    return image;
}

// Copies a T out of the image at a byte offset. memcpy is used because the offset need not be
// aligned for T, so T must be a plain structure. A read past the end records a test failure and
// gives a zeroed value, so the caller goes on with harmless counts.
template <typename T>
T at(const std::string& image, std::size_t offset) {
    T value{};
    // The offset is checked first, so the subtraction can't wrap below zero; adding offset and
    // size instead could overflow.
    if (offset <= image.size() && sizeof(T) <= image.size() - offset) {
        std::memcpy(&value, image.data() + offset, sizeof(T));
    } else {
        ADD_FAILURE() << "read past the end of the file at " << offset;
    }
    return value;
}

// The names of the symbols that the library defines and exports: the
// non-local, defined entries of its dynamic symbol table.
std::vector<std::string> exportedSymbols(const std::string& image) {
    const auto header = at<Elf64_Ehdr>(image, 0);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        // Steps by the entry size that the header states, not by the size of the structure.
        const auto section = at<Elf64_Shdr>(image, header.e_shoff + i * header.e_shentsize);
        if (section.sh_type != SHT_DYNSYM) {
            continue;
        }
        // For a dynamic symbol table, sh_link is the index of the section that holds its names.
        const auto strings =
            at<Elf64_Shdr>(image, header.e_shoff + section.sh_link * header.e_shentsize);
        for (std::size_t s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
            const auto symbol = at<Elf64_Sym>(image, section.sh_offset + s * sizeof(Elf64_Sym));
            // Undefined entries are imports, and the empty entry that starts each symbol table is
            // undefined too, so both drop out here.
            if (symbol.st_shndx == SHN_UNDEF || ELF64_ST_BIND(symbol.st_info) == STB_LOCAL ||
                ELF64_ST_TYPE(symbol.st_info) == STT_SECTION) {
                continue;
            }
            const std::size_t nameAt = strings.sh_offset + symbol.st_name;
            EXPECT_LT(nameAt, image.size());
            // An offset outside the file is clamped to the string's closing zero, which gives an
            // empty name instead of a stray read.
            names.emplace_back(image.c_str() + std::min(nameAt, image.size()));
        }
    }
    return names;
}

TEST(AppLibrary, ExportsOnlyTheEntry) {
    const std::string image = readLibrary();
    // These checks are fatal because the header is parsed as a 64-bit one right after.
    ASSERT_GT(image.size(), sizeof(Elf64_Ehdr)) << LUMBRISK_APP_LIBRARY;
    ASSERT_EQ(image.compare(0, SELFMAG, ELFMAG), 0);
    ASSERT_EQ(image[EI_CLASS], ELFCLASS64);
    EXPECT_EQ(exportedSymbols(image), std::vector<std::string>{"lumbrisk_app_main"});
}

TEST(AppLibrary, CarriesThePrintingCode) {
    // Texts that only the printing core and the print service hold.
    const std::string image = readLibrary();
    for (const std::string_view marker : {std::string_view("\"type\":\"returnItemsTable\""),
                                          std::string_view("Unable to open Windows printer.")}) {
        EXPECT_NE(image.find(marker), std::string::npos) << marker;
    }
}

}  // namespace
}  // namespace lumbrisk
