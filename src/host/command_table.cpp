#include <array>

#include "chiller/block_read.h"
#include "chiller/point_write.h"
#include "chiller/tag_parse.h"
#include "host/commands.h"
#include "host/lifecycle.h"

namespace vorev {
namespace {

constexpr std::size_t kSlots = 15;

// Slot N serves command code N.
constexpr std::array<CommandHandler, kSlots> kCommandTable = {
    ColdStart,         // 1
    WarmStart,         // 2
    ParseTagAddress,   // 3 SingleParse
    BlockParse,        // 4
    SingleRead,        // 5
    BlockRead,         // 6
    SingleWrite,       // 7
    RefuseCommand,     // 8 no handler
    RefuseCommand,     // 9 no handler
    BlockWrite,        // 10
    EndLum,            // 11
    CloseCom,          // 12
    ReOpenCom,         // 13
    GetDriverInfo,     // 14
    ChangeLumParams,   // 15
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
