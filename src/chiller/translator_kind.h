// The kinds of protocol translator a station can stand behind
// (StationContext.translator, chosen by the station's init file).
#pragma once

#include <cstdint>

namespace vorev {

enum TranslatorKind : std::int32_t {
    kYorkTalkTranslator = 0,  // YORK TALK comms TRANSLATOR
    kTranslatorXl = 1,        // TRANSLATOR XL
};

}  // namespace vorev
