/*
 * Walks the bytes of a printer stream once from front to back and turns them into a readable
 * transcript, two measures of the widest line and a flag for sound form. One index moves through
 * the stream: a command branch first checks that its bytes are present, appends a bracketed note
 * and then steps over the command. The width scale and the running counts carry over from one
 * command to the next, so a printed byte is measured by what came before it.
 */
#pragma once

// Reads an ESC/POS stream back: as readable text for failure messages, and
// as the widest printed line for width checks. Header-only so the fuzz
// target can use it too.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace lumbrisk::escpos_reader {

// When wellFormed is false the other fields still hold what was gathered; for a stream that breaks
// off, that is the part before the break.
struct Summary {
    std::string text;         // commands in brackets, printed text as it is
    int widestLine = 0;       // printed columns of the widest line (scale counted)
    int widestLineChars = 0;  // characters of the widest line (scale not counted)
    bool wellFormed = true;   // every command complete and known
};

// Two upper-case digits with a leading zero, so 10 gives "0A".
inline std::string hexByte(std::uint8_t b) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02X", b);
    return buffer;
}

// Columns restart at every line feed and at every alignment command, which
// starts each encoded line.
inline Summary read(const std::vector<std::uint8_t>& bytes, bool drawRaster = true) {
    Summary s;
    std::size_t i = 0;
    // Stays in force across line feeds and alignment commands until the next size command.
    int widthScale = 1;
    int columns = 0;
    int chars = 0;
    // Checks that n bytes exist from i on. If not, it marks the result and moves i to the end, so
    // the caller must break at once: bytes[i] would then be out of range.
    auto need = [&](std::size_t n) {
        if (i + n > bytes.size()) {
            s.wellFormed = false;
            s.text += "[truncated]";
            i = bytes.size();
            return false;
        }
        return true;
    };
    auto newLine = [&] {
        columns = 0;
        chars = 0;
    };
    // Low byte first: 0x80 0x01 gives 128 + 256 = 384. The caller must have checked both bytes
    // with need.
    auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        if (b == 0x0A) {
            s.text += "[LF]\n";
            newLine();
            ++i;
        } else if (b == 0x1B) {
            if (!need(2))
                break;
            const std::uint8_t c = bytes[i + 1];
            if (c == 0x40) {
                s.text += "[init]";
                i += 2;
                continue;
            }
            // Apart from init, an ESC command is taken as three bytes, even an unknown one, so
            // reading goes on with the fourth.
            if (!need(3))
                break;
            const int n = bytes[i + 2];
            switch (c) {
                case 0x61:
                    s.text += "[align " + std::to_string(n) + "]";
                    newLine();
                    break;
                case 0x45:
                    s.text += "[bold " + std::to_string(n) + "]";
                    break;
                case 0x2D:
                    s.text += "[underline " + std::to_string(n) + "]";
                    break;
                case 0x64:
                    s.text += "[feed " + std::to_string(n) + "]\n";
                    // A feed ends the current line too, so its columns must not run into the next
                    // one.
                    newLine();
                    break;
                default:
                    s.text += "[ESC " + hexByte(c) + "?]";
                    s.wellFormed = false;
            }
            i += 3;
        } else if (b == 0x1D) {
            if (!need(2))
                break;
            const std::uint8_t c = bytes[i + 1];
            if (c == 0x21 || c == 0x42) {
                if (!need(3))
                    break;
                const int n = bytes[i + 2];
                if (c == 0x21) {
                    // The high four bits hold the width and the low four the height, each one less
                    // than the scale: 0x10 gives 2x1. Ten characters then count as 20 columns but
                    // still 10 characters.
                    widthScale = (n >> 4) + 1;
                    s.text += "[size " + std::to_string(widthScale) + "x" +
                              std::to_string((n & 0x0F) + 1) + "]";
                } else {
                    s.text += "[reverse " + std::to_string(n) + "]";
                }
                i += 3;
            } else if (c == 0x4C || c == 0x57) {
                if (!need(4))
                    break;
                s.text += std::string(c == 0x4C ? "[left margin " : "[print width ") +
                          std::to_string(u16(i + 2)) + "]";
                i += 4;
            } else if (c == 0x56) {
                if (!need(4))
                    break;
                s.text +=
                    "[cut " + hexByte(bytes[i + 2]) + " " + std::to_string(bytes[i + 3]) + "]";
                i += 4;
            } else if (c == 0x28) {
                // The length sits at i + 3 and the function code at i + 6, so seven bytes must
                // exist before either is read. The break leaves the read loop, not just this
                // branch.
                if (!need(7) || bytes[i + 2] != 0x6B) {
                    s.wellFormed = false;
                    break;
                }
                // The length counts from the byte at i + 5, so a length of 3 makes a command of 8
                // bytes.
                const std::size_t length = u16(i + 3);
                if (!need(5 + length))
                    break;
                const std::uint8_t fn = bytes[i + 6];
                std::string args;
                // For "qr store" the first argument is shown in hex and the rest as characters,
                // joined without a space. The other functions show their arguments in hex,
                // separated by spaces.
                for (std::size_t k = i + 7; k < i + 5 + length; ++k) {
                    args += fn == 0x50 && k > i + 7 ? std::string(1, static_cast<char>(bytes[k]))
                                                    : (args.empty() ? "" : " ") + hexByte(bytes[k]);
                }
                const char* name = fn == 0x41   ? "qr model"
                                   : fn == 0x43 ? "qr module"
                                   : fn == 0x45 ? "qr level"
                                   : fn == 0x50 ? "qr store"
                                   : fn == 0x51 ? "qr print"
                                                : "qr ?";
                s.text += std::string("[") + name + " " + args + "]";
                i += 5 + length;
            } else if (c == 0x76) {
                if (!need(8) || bytes[i + 2] != 0x30) {
                    s.wellFormed = false;
                    break;
                }
                // A row is counted in bytes of eight dots, so 48 bytes make 384 dots. The check
                // below covers the eight header bytes and all rows, which keeps the drawing loops
                // in range.
                const std::size_t rowBytes = u16(i + 4);
                const std::size_t rows = u16(i + 6);
                if (!need(8 + rowBytes * rows))
                    break;
                s.text += "[raster " + std::to_string(rowBytes) + " bytes x " +
                          std::to_string(rows) + " rows]\n";
                if (drawRaster) {
                    for (std::size_t y = 0; y < rows; ++y) {
                        for (std::size_t x = 0; x < rowBytes; ++x) {
                            const std::uint8_t v = bytes[i + 8 + y * rowBytes + x];
                            // The highest bit is the leftmost dot: 0xA0 draws as "#.#.....".
                            for (int bit = 7; bit >= 0; --bit) {
                                s.text += (v >> bit) & 1 ? '#' : '.';
                            }
                        }
                        s.text += '\n';
                    }
                }
                i += 8 + rowBytes * rows;
            } else {
                s.text += "[GS " + hexByte(c) + "?]";
                s.wellFormed = false;
                i += 2;
            }
        } else {
            if (b >= 0x20 && b < 0x7F) {
                s.text += static_cast<char>(b);
            } else if (b == 0x0D) {
                s.text += "[CR]";
            } else {
                s.text += "<" + hexByte(b) + ">";
            }
            // A carriage return takes no column and does not restart the count; a byte shown in
            // hex does take one.
            if (b != 0x0D) {
                columns += widthScale;
                ++chars;
            }
            // Updated at each byte, so a last line without a line feed counts as well.
            s.widestLine = std::max(s.widestLine, columns);
            s.widestLineChars = std::max(s.widestLineChars, chars);
            ++i;
        }
    }
    return s;
}

inline std::string describe(const std::vector<std::uint8_t>& bytes) {
    return read(bytes).text;
}

}  // namespace lumbrisk::escpos_reader
