// The data commands as lumhost runs them: a block read into a record and a
// point write, their failures told on standard error.
#pragma once

#include <string>

#include "output.h"
#include "session.h"

namespace lumhost {

// BlockRead with the unit, point kind and point number exactly as the
// parse delivered them; the record's values are NaN where the monitor text
// gave none. A failure is told on standard error and kept in the record.
ReadRecord ReadBlock(HostSession& session, const ParsedTag& tag, const std::string& address);

// A record for a read that never reached BlockRead: the address refused, or
// the device not opened.
ReadRecord FailureRecord(const HostSession& session, const ParsedTag& tag, const std::string& address, Outcome outcome,
                         const std::string& message);

// SingleWrite with the parse's unit, point kind and point number.
Outcome WritePoint(HostSession& session, const ParsedTag& tag, const std::string& address, float value);

}  // namespace lumhost
