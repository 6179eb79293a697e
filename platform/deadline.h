#pragma once

#include <chrono>

namespace orvane {

/// The one clock of every deadline, timeout and wait in the project: monotonic, so that a change
/// of the system's time neither cuts a wait short nor stretches it. The wall clock
/// (std::chrono::system_clock) gives only instants of the calendar: events' times, the "now" that
/// an agenda is read around, the dates of records; never a deadline.
using DeadlineClock = std::chrono::steady_clock;

/// The instant of DeadlineClock by which something must be done.
using Deadline = DeadlineClock::time_point;

}  // namespace orvane
