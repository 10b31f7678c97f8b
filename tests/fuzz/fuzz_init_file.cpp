// The station init file: the whole input is written as vorEV07.int in a
// private temporary directory, which the target makes its current directory
// once, and read by ReadInitFile and by ColdStart for a station without a
// port. ReadInitLine is also run over the same bytes with small line buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz_input.h"
#include "host/init_file.h"
#include "vorev/lum.h"

namespace {

using vorev_fuzz::Finding;

constexpr std::int32_t kStation = 7;
constexpr char kFileName[] = "vorEV07.int";

std::string g_directory;

void RemoveDirectory() {
    if (g_directory.empty()) return;
    const std::string file = g_directory + "/" + kFileName;
    std::remove(file.c_str());
    rmdir(g_directory.c_str());
}

void EnterPrivateDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/vorev-fuzz-init-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("fuzz_init_file: private directory");
        std::exit(1);
    }
    g_directory = pattern;
    std::atexit(RemoveDirectory);
}

void WriteInitFile(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(kFileName, "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror("fuzz_init_file: writing the init file");
        std::exit(1);
    }
}

bool HasEqualsAndDigit(const std::uint8_t* data, std::size_t size) {
    const void* equals = std::memchr(data, '=', size);
    if (equals == nullptr) return false;
    for (auto p = static_cast<const std::uint8_t*>(equals); p != data + size; ++p) {
        if (*p >= '0' && *p <= '9') return true;
    }
    return false;
}

// Every line ReadInitLine returns fits its buffer with its zero byte and
// holds only the kept bytes 0x21 to 0x7F; every call consumes input, so a
// file gives at most one line per byte.
void CheckInitLines(const std::uint8_t* data, std::size_t size, std::size_t lineSize) {
    if (size == 0) return;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (file == nullptr) return;
    const std::unique_ptr<char[]> line(new char[lineSize]);
    std::size_t lines = 0;
    while (vorev::ReadInitLine(file, line.get(), lineSize)) {
        if (++lines > size) Finding("ReadInitLine returned more lines than the file has bytes");
        const void* zero = std::memchr(line.get(), '\0', lineSize);
        if (zero == nullptr) Finding("ReadInitLine left a line without its zero byte");
        for (const char* c = line.get(); c != zero; ++c) {
            const auto byte = static_cast<unsigned char>(*c);
            if (byte < 0x21 || byte > 0x7F) Finding("ReadInitLine kept a byte outside 0x21..0x7F");
        }
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteInitFile(data, size);

    const std::unique_ptr<StationContext> context(new StationContext{});
    std::memset(context.get(), 0x6B, sizeof *context);
    context->translator = 0x12345678;
    StationContext before;
    std::memcpy(&before, context.get(), sizeof before);

    vorev::ReadInitFile(kStation, *context);
    const std::int32_t translator = context->translator;
    if (translator != 0 && translator != 1) Finding("translator kind not 0 or 1");
    if (translator == 1 && !HasEqualsAndDigit(data, size)) Finding("kind 1 from a file without \"=\" and a digit");
    context->translator = before.translator;
    if (std::memcmp(&before, context.get(), sizeof before) != 0) Finding("ReadInitFile changed more than the kind");

    // ColdStart of a station without a port reads the file and stops there.
    ColdStartParams params{};
    std::memcpy(params.deviceName, "NUL", 4);
    params.usePort = 0;
    DriverRequest request{context.get(), LUM_COLD_START, kStation, 0, &params};
    if (LumMain(&request) != LUM_DONE) Finding("ColdStart without a port not done");
    if (context->translator != translator) Finding("ColdStart found another kind than ReadInitFile");
    if (context->portInUse != 0) Finding("ColdStart did not keep the host's use-a-port word");

    for (const std::size_t lineSize : {std::size_t{1}, std::size_t{2}, std::size_t{9}, vorev::kInitLineSize}) {
        CheckInitLines(data, size, lineSize);
    }
    return 0;
}
