#include <array>

#include "chiller/block_read.h"
#include "chiller/point_write.h"
#include "chiller/tag_parse.h"
#include "host/commands.h"
#include "host/lifecycle.h"

namespace vorev {
namespace {

constexpr std::size_t kSlots = 15;
constexpr bool kContext = true;
constexpr bool kParams = true;

// Slot N serves command code N. SingleRead, BlockWrite and BlockParse log the
// call whatever the request holds, so they check for themselves.
constexpr std::array<CommandSlot, kSlots> kCommandTable = {{
    {ColdStart, kContext, kParams},        // 1
    {WarmStart, kContext, kParams},        // 2
    {ParseTagAddress, kContext, kParams},  // 3 SingleParse
    {BlockParse, false, false},            // 4
    {SingleRead, false, false},            // 5
    {BlockRead, kContext, kParams},        // 6
    {SingleWrite, kContext, kParams},      // 7
    {RefuseCommand, false, false},         // 8 no handler
    {RefuseCommand, false, false},         // 9 no handler
    {BlockWrite, false, false},            // 10
    {EndLum, kContext, false},             // 11
    {CloseCom, kContext, false},           // 12
    {ReOpenCom, kContext, false},          // 13
    {GetDriverInfo, false, kParams},       // 14 the context may be null
    {ChangeLumParams, kContext, kParams},  // 15
}};

}  // namespace

std::int32_t RefuseCommand(DriverRequest*) { return LUM_REFUSED; }

const CommandSlot* SlotFor(std::int32_t command) {
    if (command < 1 || command > static_cast<std::int32_t>(kSlots)) return nullptr;
    return &kCommandTable[static_cast<std::size_t>(command - 1)];
}

}  // namespace vorev
