// The data commands as lumhost runs them: a block read into a record, a
// point write, and records written to standard output.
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
ReadRecord FailureRecord(const HostSession& session, const ParsedTag& tag, const std::string& address,
                         Outcome outcome, const std::string& message);

// SingleWrite with the parse's unit, point kind and point number.
Outcome WritePoint(HostSession& session, const ParsedTag& tag, const std::string& address, float value);

// Writes the record to standard output in `format` and flushes it; the CSV
// header goes before the first record. False when output failed.
struct RecordWriter {
    Format format = Format::kTable;
    bool headerWritten = false;
    bool anyWritten = false;
};
bool WriteRecord(RecordWriter& writer, const ReadRecord& record, const ReadRecord* previous);
// Text to standard output, flushed; false when output failed.
bool WriteOut(const std::string& text);

}  // namespace lumhost
