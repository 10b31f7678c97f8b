// The data commands as lumhost runs them: a block read into a record and a
// point write, their failures told on standard error.
#pragma once

#include <chrono>
#include <cstdint>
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

// After this many failed reads in a row the device is reopened and the
// translator logged on afresh: a translator that was power-cycled has
// forgotten the logon the station still counts on.
constexpr int kFailuresBeforeRecovery = 3;

// CloseCom, ReOpenCom and WarmStart: a fresh device and a fresh logon.
// ReOpenCom's result: LUM_DONE, or why the device cannot be opened again.
std::int32_t RecoverStation(HostSession& session);

// Waits between attempts while the device cannot be used: the interval,
// doubled after each failed attempt up to a minute (or the interval when it
// is longer), so that a missing adapter does not flood the log.
std::chrono::steady_clock::duration BackOff(double intervalSeconds, int failedAttempts);

// SingleWrite with the parse's unit, point kind and point number.
Outcome WritePoint(HostSession& session, const ParsedTag& tag, const std::string& address, float value);

}  // namespace lumhost
