#include <array>

#include "host/commands.h"

namespace vorev {
namespace {

constexpr std::size_t kSlots = 15;

// Slot N serves command code N. Commands whose handlers are not part of this
// build refuse.
constexpr std::array<CommandHandler, kSlots> kCommandTable = {
    RefuseCommand,  // 1 ColdStart
    RefuseCommand,  // 2 WarmStart
    RefuseCommand,  // 3 SingleParse
    RefuseCommand,  // 4 BlockParse
    RefuseCommand,  // 5 SingleRead
    RefuseCommand,  // 6 BlockRead
    RefuseCommand,  // 7 SingleWrite
    RefuseCommand,  // 8 no handler
    RefuseCommand,  // 9 no handler
    RefuseCommand,  // 10 BlockWrite
    RefuseCommand,  // 11 EndLum
    RefuseCommand,  // 12 CloseCom
    RefuseCommand,  // 13 ReOpenCom
    GetDriverInfo,  // 14 GetDriverInfo
    RefuseCommand,  // 15 ChangeLumParams
};

}  // namespace

std::int32_t RefuseCommand(DriverRequest*) {
    return LUM_REFUSED;
}

CommandHandler HandlerFor(std::int32_t command) {
    if (command < 1 || command > static_cast<std::int32_t>(kSlots)) return nullptr;
    return kCommandTable[static_cast<std::size_t>(command - 1)];
}

}  // namespace vorev
