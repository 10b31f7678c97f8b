/*
 * Helpers for checking binary blocks: compare a 16- or 32-bit word at a byte offset with an
 * expected value, and render bytes as printable text. A comparison returns an empty string on a
 * match and a "+offset: expected E, got G; " fragment otherwise, so the results of several checks
 * can be joined into one message.
 */
#include "bytes.h"

namespace wine_checks {

std::string CompareWord32(const unsigned char* block, std::size_t offset, std::uint32_t expected) {
    const std::uint32_t got = Word32(block, offset);
    // An empty result means the word matched.
    if (got == expected) return std::string();
    return "+" + std::to_string(offset) + ": expected " + std::to_string(expected) + ", got " + std::to_string(got) +
           "; ";
}

std::string CompareWord16(const unsigned char* block, std::size_t offset, std::uint16_t expected) {
    const std::uint16_t got = Word16(block, offset);
    if (got == expected) return std::string();
    return "+" + std::to_string(offset) + ": expected " + std::to_string(expected) + ", got " + std::to_string(got) +
           "; ";
}

std::string Escaped(const std::string& bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            text += "\\r";
        } else if (c == '\n') {
            text += "\\n";
        } else if (byte >= 0x20 && byte < 0x7f && c != '\\') {
            text += c;
        } else {
            text += "\\x";
            // High nibble, then low nibble, in lowercase: byte 0x7f becomes "\x7f".
            text += hex[byte >> 4];
            text += hex[byte & 0x0f];
        }
    }
    return text;
}

}  // namespace wine_checks
