// Judging a file offered as vorev.dll by its headers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "library_image.h"

namespace lumhost {
namespace {

// Stores a 16-bit value low byte first, the order PE headers keep their fields in.
void Put16(std::string& image, std::size_t at, std::uint16_t value) {
    image[at] = static_cast<char>(value & 0xFF);
    image[at + 1] = static_cast<char>(value >> 8);
}

// The headers of a PE image: MZ, the PE offset at 0x3C, the COFF header's
// machine and characteristics, the optional header's magic.
std::string Image(std::uint16_t machine, std::uint16_t characteristics, std::uint16_t magic) {
    // A 512-byte zero image with just enough headers: the PE offset at 0x3C is 0x80, so the
    // signature is at 0x80, the machine at 0x84, the characteristics 18 bytes further on at 0x96
    // and the optional header's magic at 0x98.
    std::string image(512, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    const std::size_t pe = 0x80;
    Put16(image, 0x3C, pe);
    image.replace(pe, 4, std::string("PE\0\0", 4));
    Put16(image, pe + 4, machine);
    Put16(image, pe + 4 + 18, characteristics);
    Put16(image, pe + 4 + 20, magic);
    return image;
}

TEST(LibraryImage, OnlyA32BitWindowsDllPasses) {
    // kDll has the DLL flag (0x2000) that kExe lacks; together with machine 0x014C and PE32 magic
    // 0x010B it is the only image here with no problem reported.
    constexpr std::uint16_t kDll = 0x2102;
    constexpr std::uint16_t kExe = 0x0102;
    EXPECT_EQ(Win32DllProblem(Image(0x014C, kDll, 0x010B)), "");
    struct Case {
        std::string head;
        const char* problem;
    };
    // The 0x90-byte cut still holds the signature and machine but not the characteristics or
    // magic, so the file is judged damaged rather than read past its end.
    const Case cases[] = {
        {Image(0x8664, kDll | 0x0020, 0x020B), "a 64-bit (x64) Windows DLL"},
        {Image(0xAA64, kDll, 0x020B), "a 64-bit (ARM64) Windows DLL"},
        {Image(0x014C, kExe, 0x010B), "a 32-bit Windows program, not a DLL"},
        {Image(0x01C4, kDll, 0x010B), "a machine 0x01c4 Windows DLL"},
        {"", "an empty file"},
        {"\x7f"
         "ELF\x02\x01\x01",
         "a Linux (ELF) library or program, not a Windows DLL"},
        {"just some text\r\n", "not a Windows program or DLL at all"},
        {std::string("MZ\0\0", 4), "an MS-DOS program or a damaged file, not a Windows DLL"},
        {Image(0x014C, kDll, 0x010B).substr(0, 0x90), "an MS-DOS program or a damaged file, not a Windows DLL"},
    };
    for (const Case& c : cases) EXPECT_EQ(Win32DllProblem(c.head), c.problem) << c.problem;
}

TEST(LibraryImage, APeOffsetOutsideTheHeadIsNeverFollowed) {
    std::string image = Image(0x014C, 0x2102, 0x010B);
    // The four bytes at 0x3C now give an offset far beyond the 512-byte image, which must be
    // rejected before anything is read there.
    Put16(image, 0x3C, 0xFFFF);
    image[0x3E] = '\x7f';  // 0x7fffffff
    image[0x3F] = '\x7f';
    EXPECT_EQ(Win32DllProblem(image), "an MS-DOS program or a damaged file, not a Windows DLL");
}

}  // namespace
}  // namespace lumhost
