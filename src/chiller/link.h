// Logging on to the translator and opening and closing the TRANSLATOR XL's
// link to the chiller: short fixed telegram exchanges judged by the exact
// length of each reply.
#pragma once

#include <cstdint>

#include "chiller/translator_kind.h"
#include "vorev/lum.h"

namespace vorev {

// The TRANSLATOR XL's logon password: one decimal digit.
constexpr char kXlLogonPasswordDigit = '7';

// Logs on; true on success, and then loggedOn is 1.
bool YorkInit(StationContext& station);

// Opens the XL link to the chiller. Returns true when opening FAILED.
bool OpenChiller(const StationContext& station);

// Closes the link. Returns true when the translator did NOT answer.
bool CloseChiller(StationContext& station);

}  // namespace vorev
