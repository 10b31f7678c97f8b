// Tag addresses: the host has every tag's address text checked and split into
// unit, point kind and point number before it uses the tag (commands 3
// SingleParse and 4 BlockParse). Neither command touches the line or the
// station state; the results go into the host's ParseParams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vorev/lum.h"

namespace vorev {

// An address has at most eight positions: a kind letter, three digits, up to
// three further digits or spaces, and a space in the eighth.
constexpr std::size_t kTagAddressLength = 8;

// The address upper-cased and filled up with spaces to eight characters. It
// carries no terminator; nothing reads beyond its eight positions.
using TagAddressCopy = std::array<char, kTagAddressLength>;

// The characters allowed at each of the eight positions.
using TagPositionTable = std::array<std::string_view, kTagAddressLength>;

inline constexpr TagPositionTable kTagPositionTable = {
    "CM",           // 1: point kind
    "0123456789",   // 2
    "0123456789",   // 3
    "0123456789",   // 4
    "0123456789 ",  // 5
    "0123456789 ",  // 6
    "0123456789 ",  // 7
    " ",            // 8
};

// Command 3 SingleParse: checks the address in request->params (a
// ParseParams) for the station's translator kind and writes unit, point kind,
// point number and the two constant words. Returns LUM_DONE for a valid
// address, LUM_REFUSED otherwise. Logs nothing.
std::int32_t ParseTagAddress(DriverRequest* request);

// Command 4 BlockParse: logs the call, parses as above, and accepts only a
// monitor point numbered 1 with a count of 84.
std::int32_t BlockParse(DriverRequest* request);

// Steps of ParseTagAddress.

// Bytes 'a' to 127 are lowered by 32; every other byte, 128 to 255 included,
// is returned unchanged.
char UpperChar(char c);

// Builds the working copy from a zero-terminated address. Returns false,
// reading no more than nine characters of it, when the address is longer
// than eight characters; the copy is then not a usable address.
bool CopyTagAddress(const char* address, TagAddressCopy& copy);

// True when every position of the copy holds a character of its set.
bool CheckTagAddress(const TagPositionTable& table, const TagAddressCopy& copy);

}  // namespace vorev
