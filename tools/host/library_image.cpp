/*
 * Tells whether a file's leading bytes start a 32-bit x86 Windows DLL, or says what the file is
 * instead, by walking the PE layout. It checks the MZ stub, follows the PE offset at 0x3C, and
 * reads the COFF header's machine and characteristics and the optional header's magic. Word and
 * Dword read little-endian values and refuse reads past the end, so a short head is judged by what
 * it holds.
 */
#include "library_image.h"

#include <cstdint>

namespace lumhost {
namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xAA64;
constexpr std::uint16_t kCharacteristicDll = 0x2000;
constexpr std::uint16_t kOptionalPe32 = 0x010B;
constexpr std::uint16_t kOptionalPe32Plus = 0x020B;

bool Word(const std::string& bytes, std::size_t at, std::uint16_t& value) {
    if (at + 2 > bytes.size()) return false;
    value = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                   << 8);
    return true;
}

bool Dword(const std::string& bytes, std::size_t at, std::uint32_t& value) {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    if (!Word(bytes, at, low) || !Word(bytes, at + 2, high)) return false;
    value = static_cast<std::uint32_t>(low) | static_cast<std::uint32_t>(high) << 16;
    return true;
}

std::string MachineName(std::uint16_t machine) {
    switch (machine) {
        case kMachineAmd64: return "64-bit (x64)";
        case kMachineArm64: return "64-bit (ARM64)";
        default: {
            static const char kHex[] = "0123456789abcdef";
            std::string hex = "0x";
            // Four zero-padded lowercase hex digits; i386 also lands here when its optional header
            // is PE32+.
            for (int shift = 12; shift >= 0; shift -= 4) hex += kHex[(machine >> shift) & 0xF];
            return "machine " + hex;
        }
    }
}

}  // namespace

std::string Win32DllProblem(const std::string& head) {
    if (head.empty()) return "an empty file";
    if (head.compare(0, 4,
                     "\x7f"
                     "ELF") == 0)
        return "a Linux (ELF) library or program, not a Windows DLL";
    if (head.size() < 2 || head[0] != 'M' || head[1] != 'Z') return "not a Windows program or DLL at all";
    std::uint32_t peOffset = 0;
    // 24 bytes cover the 4-byte signature and the 20-byte COFF header, so the machine and
    // characteristics reads below always succeed; capping the offset at kImageHeadSize - 24 also
    // keeps the sum from wrapping.
    if (!Dword(head, 0x3C, peOffset) || peOffset > kImageHeadSize - 24 || peOffset + 24 > head.size() ||
        head.compare(peOffset, 4, std::string("PE\0\0", 4)) != 0) {
        return "an MS-DOS program or a damaged file, not a Windows DLL";
    }
    const std::size_t coff = peOffset + 4;
    std::uint16_t machine = 0;
    std::uint16_t characteristics = 0;
    std::uint16_t optionalMagic = 0;
    Word(head, coff, machine);
    Word(head, coff + 18, characteristics);
    const bool dll = (characteristics & kCharacteristicDll) != 0;
    const char* kind = dll ? "Windows DLL" : "Windows program, not a DLL";
    // The optional header starts right after the COFF header and may lie past a short head; an
    // i386 image is then judged without its magic.
    const bool hasMagic = Word(head, coff + 20, optionalMagic);
    if (machine != kMachineI386 || (hasMagic && optionalMagic == kOptionalPe32Plus)) {
        return "a " + MachineName(machine) + " " + kind;
    }
    if (hasMagic && optionalMagic != kOptionalPe32) return "a damaged Windows image";
    if (!dll) return "a 32-bit Windows program, not a DLL";
    return std::string();
}

}  // namespace lumhost
