// Little-endian words in raw parameter blocks, as the 32-bit host lays them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace wine_checks {

inline std::uint32_t Word32(const unsigned char* block, std::size_t offset) {
    return static_cast<std::uint32_t>(block[offset]) | static_cast<std::uint32_t>(block[offset + 1]) << 8 |
           static_cast<std::uint32_t>(block[offset + 2]) << 16 | static_cast<std::uint32_t>(block[offset + 3]) << 24;
}

inline std::uint16_t Word16(const unsigned char* block, std::size_t offset) {
    return static_cast<std::uint16_t>(block[offset] | block[offset + 1] << 8);
}

inline void PutWord32(unsigned char* block, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) block[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

inline void PutPointer(unsigned char* block, std::size_t offset, const void* pointer) {
    static_assert(sizeof pointer == 4, "a 32-bit host");
    PutWord32(block, offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)));
}

// "+N: expected E, got G" for a word that differs, else empty.
std::string CompareWord32(const unsigned char* block, std::size_t offset, std::uint32_t expected);
std::string CompareWord16(const unsigned char* block, std::size_t offset, std::uint16_t expected);

// Printable ASCII as it is, every other byte as \xNN.
std::string Escaped(const std::string& bytes);

}  // namespace wine_checks
