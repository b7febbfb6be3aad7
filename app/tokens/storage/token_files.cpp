/*
 * Reads a file whole through readWholeFile and rethrows its failures as plain runtime errors.
 */
#include "tokens/storage/token_files.h"

#include <stdexcept>

#include "platform/whole_file.h"

namespace lumbrisk {

std::string readTokenFile(const std::filesystem::path& path) {
    try {
        return readWholeFile(path);
    } catch (const FileReadError& error) {
        // Every step other than Open is worded as a read failure.
        const char* step = error.step() == FileReadError::Step::Open ? "open " : "read ";
        throw std::runtime_error("Could not " + std::string(step) + path.string() + ": " +
                                 error.code().message());
    }
}

}  // namespace lumbrisk
