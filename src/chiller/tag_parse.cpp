#include "chiller/tag_parse.h"

#include "base/log.h"
#include "base/text.h"
#include "chiller/translator_kind.h"

namespace vorev {
namespace {

constexpr std::int32_t kMaxControlPointYorkTalk = 10;
constexpr std::int32_t kMaxMonitorPoint = 84;
constexpr std::int32_t kMaxUnitXl = 64;
constexpr std::int32_t kMaxControlPointXl = 66;
constexpr std::int32_t kMinFurtherNumber = 1;
constexpr std::int32_t kMaxFurtherNumber = 64;

constexpr std::int32_t kBlockPointNumber = 1;
constexpr std::int32_t kBlockCount = 84;

// Reads a number the way "%2d" does, starting at position `first` (1 to 8):
// spaces in front are skipped, then one or two digits are taken. Reading ends
// at the eighth position. False when no digit is found.
bool ReadNumber(const TagAddressCopy& copy, std::size_t first, std::int32_t& number) {
    std::size_t index = first - 1;
    while (index < copy.size() && copy[index] == ' ') ++index;
    if (index >= copy.size() || !IsDigit(copy[index])) return false;
    number = 0;
    for (std::size_t taken = 0; taken < 2 && index < copy.size() && IsDigit(copy[index]); ++taken, ++index) {
        number = number * 10 + (copy[index] - '0');
    }
    return true;
}

// Positions 2 to 5 that hold fields read here always start with a digit (the
// position test guarantees it), so these reads cannot fail; 0 is a safe
// stand-in should that ever change.
std::int32_t NumberAt(const TagAddressCopy& copy, std::size_t first) {
    std::int32_t number = 0;
    return ReadNumber(copy, first, number) ? number : 0;
}

std::int32_t DecomposeYorkTalk(const TagAddressCopy& copy, ParseParams& params) {
    params.unit = static_cast<unsigned char>(copy[1]);
    params.pointNumber = NumberAt(copy, 3);
    if (params.pointNumber > kMaxMonitorPoint) return LUM_REFUSED;
    if (params.pointKind == LUM_CONTROL_POINT && params.pointNumber > kMaxControlPointYorkTalk) return LUM_REFUSED;
    return LUM_DONE;
}

std::int32_t DecomposeXlMonitor(const TagAddressCopy& copy, ParseParams& params) {
    params.unit = NumberAt(copy, 2);
    params.pointNumber = NumberAt(copy, 4);
    if (params.unit > kMaxUnitXl) return LUM_REFUSED;
    if (params.pointNumber > kMaxMonitorPoint) return LUM_REFUSED;
    return LUM_DONE;
}

// Position 2 is not read. Points 65 and 66 need a further number (1 to 64)
// starting at position 5, 6 or 7; it is checked and not kept.
std::int32_t DecomposeXlControl(const TagAddressCopy& copy, ParseParams& params) {
    params.pointNumber = NumberAt(copy, 3);
    if (params.pointNumber > kMaxControlPointXl) return LUM_REFUSED;
    if (params.pointNumber == 65 || params.pointNumber == 66) {
        std::int32_t further = 0;
        if (!ReadNumber(copy, 5, further)) return LUM_REFUSED;
        if (further < kMinFurtherNumber || further > kMaxFurtherNumber) return LUM_REFUSED;
    }
    return LUM_DONE;
}

}  // namespace

char UpperChar(char c) {
    const auto value = static_cast<signed char>(c);
    if (value >= 'a') return static_cast<char>(value - 32);
    return c;
}

bool CopyTagAddress(const char* address, TagAddressCopy& copy) {
    std::size_t length = 0;
    while (length < copy.size() && address[length] != '\0') {
        copy[length] = UpperChar(address[length]);
        ++length;
    }
    for (std::size_t i = length; i < copy.size(); ++i) copy[i] = ' ';
    return address[length] == '\0';
}

bool CheckTagAddress(const TagPositionTable& table, const TagAddressCopy& copy) {
    for (std::size_t i = 0; i < copy.size(); ++i) {
        if (table[i].find(copy[i]) == std::string_view::npos) return false;
    }
    return true;
}

// An address longer than eight characters is refused like one that fails the
// position test, with the block untouched: its later characters are not part
// of any field, and cutting them off would accept a text the host never meant
// as this address.
std::int32_t ParseTagAddress(DriverRequest* request) {
    if (request == nullptr || request->context == nullptr || request->params == nullptr) return LUM_REFUSED;
    auto& params = *static_cast<ParseParams*>(request->params);
    if (params.address == nullptr) return LUM_REFUSED;

    TagAddressCopy copy;
    if (!CopyTagAddress(params.address, copy)) return LUM_REFUSED;
    if (!CheckTagAddress(kTagPositionTable, copy)) return LUM_REFUSED;

    params.unit = 0;
    params.always32 = 32;
    params.always255 = 255;
    params.pointKind = static_cast<unsigned char>(copy[0]);

    const std::int32_t translator = request->context->translator;
    if (translator == kYorkTalkTranslator) return DecomposeYorkTalk(copy, params);
    if (translator == kTranslatorXl) {
        if (params.pointKind == LUM_MONITOR_POINT) return DecomposeXlMonitor(copy, params);
        return DecomposeXlControl(copy, params);
    }
    // Any other kind: the point number keeps what the host had put there.
    return LUM_DONE;
}

std::int32_t BlockParse(DriverRequest* request) {
    const ParseParams* params = request != nullptr ? static_cast<const ParseParams*>(request->params) : nullptr;
    // Without an address the line still appears, with an empty name.
    const char* address = params != nullptr && params->address != nullptr ? params->address : "";
    LogLine(kLevelNotice, "VOREV: BlockParse called tag '%s'", address);

    const std::int32_t result = ParseTagAddress(request);
    if (result != LUM_DONE) return result;
    if (params->pointNumber != kBlockPointNumber) return LUM_REFUSED;
    if (params->count != kBlockCount) return LUM_REFUSED;
    if (params->pointKind == LUM_CONTROL_POINT) return LUM_REFUSED;
    return LUM_DONE;
}

}  // namespace vorev
