// Tests of calendar-helper's commands: the line and exit status each one ends with.
#include "calendar-helper/commands.h"

#include <gtest/gtest.h>

#include "calendar-helper/exit_policy.h"
#include "calendar-helper/fake_services.h"

namespace orvane::calendar_helper {
namespace {

using common::Stream;
namespace auth = CalendarAuthorization;

// Every command's ending: its stream, its exit status and the start of its line.
TEST(RunCommand, EachCommandEndsWithItsStatus) {
  // Each case gives the arguments, the store's authorization status, and the expected stream and
  // line start. readError, when set, makes the fake's reads fail.
  struct Case {
    std::vector<std::string> args;
    int status;
    Stream stream;
    std::string lineStart;
    std::optional<StoreError> readError = std::nullopt;  // what the store answers a read
  };
  // The create case without readError ends with "No default calendar is set." because the fake has
  // no default calendar unless one is given.
  const Case cases[] = {
      {{}, auth::denied, Stream::output, "{\"ok\":true,\"platform\":\"darwin\",\"status\":\"denied\""},
      {{"status"}, auth::fullAccess, Stream::output, "{\"ok\":true,\"platform\":\"darwin\",\"status\":\"authorized\""},
      {{"request"}, auth::fullAccess, Stream::output, "{\"ok\":true,\"status\":\"authorized\",\"authorized\":true}"},
      {{"request"}, auth::denied, Stream::output, "{\"ok\":false,\"reason\":\"denied\""},
      {{"events", "--days", "1"}, auth::fullAccess, Stream::output, "{\"ok\":true,\"source\":\"eventkit\""},
      {{"events"}, auth::restricted, Stream::output, "{\"ok\":false,\"reason\":\"denied\",\"status\":\"restricted\""},
      {{"events"},
       auth::fullAccess,
       Stream::output,
       "{\"ok\":false,\"reason\":\"error\",\"error\":\"Unreachable.\",\"status\":\"authorized\",\"authorized\":false}",
       StoreError{"Unreachable."}},
      {{"create", "--title", "T", "--start", "0", "--end", "1000"},
       auth::fullAccess,
       Stream::output,
       "{\"ok\":false,\"reason\":\"error\",\"error\":\"Unreachable.\",\"status\":\"authorized\",\"authorized\":false}",
       StoreError{"Unreachable."}},
      {{"create", "--title", "T", "--start", "0", "--end", "1000"},
       auth::fullAccess,
       Stream::output,
       "{\"ok\":false,\"reason\":\"error\",\"error\":\"No default calendar is set."},
      {{"create", "--title", "T", "--start", "0"}, auth::fullAccess, Stream::error, kMissingArgsLine},
      {{"create", "--start", "0", "--end", "x"}, auth::fullAccess, Stream::error, kMissingArgsLine},
      {{"Status"},
       auth::fullAccess,
       Stream::error,
       "{\"ok\":false,\"error\":\"unknown-command\",\"detail\":\"Status\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    FakeServices fakes;
    fakes.store.status = c.status;
    fakes.store.readError = c.readError;
    // New FakeServices per case, so no status, error or save carries over between cases.
    const common::Ending ending = runCommand(c.args, fakes.services);
    EXPECT_EQ(ending.stream, c.stream);
    const bool ok = ending.line.starts_with("{\"ok\":true");
    // The exit status follows the line: 2 on the error stream, 0 for an ok:true line, and 1 for
    // any other output line.
    EXPECT_EQ(ending.status, c.stream == Stream::error ? 2 : ok ? 0 : 1);
    EXPECT_EQ(ending.line.substr(0, c.lineStart.size()), c.lineStart);
    EXPECT_TRUE(ending.line.ends_with("\n"));
    // No case leads to a save, including the create cases that fail at the store or on the
    // calendar.
    EXPECT_EQ(fakes.store.saved.size(), 0u);
  }
}

}  // namespace
}  // namespace orvane::calendar_helper
