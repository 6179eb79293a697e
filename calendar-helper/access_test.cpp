// Tests of the permission request, the access gate and the payloads of outcomes, over fakes on the real loop.
#include "calendar-helper/access.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "calendar-helper/fake_services.h"
#include "platform/run_loop.h"

namespace orvane::calendar_helper {
namespace {

using namespace fake;
using common::Payload;

using namespace std::chrono_literals;
using Answer = FakeCalendarStore::Answer;
using StatusChange = FakeCalendarStore::StatusChange;
namespace auth = CalendarAuthorization;

// Renders an outcome as kind(label) text, so each expectation compares one string and a failure
// shows both sides readably.
std::string describe(const AccessOutcome& result) {
  struct Visitor {
    std::string operator()(const outcome::Denied& o) const { return "denied(" + o.status + ")"; }
    std::string operator()(const outcome::TimedOut& o) const { return "timedOut(" + o.status + ")"; }
    std::string operator()(const outcome::NeedsSettings& o) const { return "needsSettings(" + o.status + ")"; }
    std::string operator()(const outcome::Error& o) const { return "error(" + o.message + ")"; }
    std::string operator()(const outcome::Authorized&) const { return "authorized"; }
  };
  return std::visit(Visitor{}, result);
}

// Builds the store's answer: the status it turns to (none leaves it as it was), how long the
// answer waits before coming, and an optional error.
Answer reply(bool granted, std::optional<int> statusAfter = {}, std::chrono::milliseconds delay = 0ms,
             std::optional<StoreError> error = {}) {
  Answer answer;
  answer.granted = granted;
  answer.statusAfter = statusAfter;
  answer.delay = delay;
  answer.error = std::move(error);
  return answer;
}

// A change of status that comes after `delay` on its own, with no answer to the request.
StatusChange change(std::chrono::milliseconds delay, int status) {
  StatusChange result;
  result.delay = delay;
  result.status = status;
  return result;
}

double secondsSince(DeadlineClock::time_point start) {
  return std::chrono::duration<double>(DeadlineClock::now() - start).count();
}

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override { install(); }

  // Destroying the fakes waits for the store's answering threads.
  void install() {
    // The old fakes are destroyed first, joining their answering threads, so no late answer from a
    // previous case runs against the new fakes.
    fakes.reset();
    fakes = std::make_unique<FakeServices>();
    fake = &fakes->store;
    application = &fakes->application;
  }
  AccessOutcome request(std::chrono::milliseconds timeout) { return requestAccess(fakes->services, timeout); }

  std::unique_ptr<FakeServices> fakes;
  FakeCalendarStore* fake = nullptr;
  FakeApplication* application = nullptr;
};

// The application calls in order when a prompt is due: allowPrompts from prepareForPrompt, then
// bringForward after the request is made.
const std::vector<std::string> kDialogCalls = {"allowPrompts", "bringForward"};

TEST_F(AccessTest, RequestOutcomes) {
  struct Case {
    const char* name;
    int before;
    std::optional<Answer> answer;
    std::optional<StatusChange> change;
    std::chrono::milliseconds timeout;
    std::string expected;
  };
  const StoreError failure{"The operation couldn\u2019t be completed."};
  // Each case sets the starting status, the answer or status change, and the timeout; cases with
  // no answer use 100 to 200 ms, so they end at the deadline rather than hang.
  const Case cases[] = {
      {"held before", auth::fullAccess, reply(true), {}, 1000ms, "authorized"},
      {"denied before", auth::denied, reply(true), {}, 1000ms, "denied(denied)"},
      {"restricted before", auth::restricted, reply(true), {}, 1000ms, "denied(restricted)"},
      {"granted", auth::notDetermined, reply(true, auth::fullAccess, 10ms), {}, 5000ms, "authorized"},
      {"granted, status not yet updated", auth::notDetermined, reply(true), {}, 5000ms, "authorized"},
      {"refused, status turns denied",
       auth::notDetermined,
       reply(false, auth::denied, 10ms),
       {},
       5000ms,
       "denied(denied)"},
      {"refused, status unchanged", auth::notDetermined, reply(false), {}, 5000ms, "denied(notDetermined)"},
      {"refused, status turns restricted",
       auth::notDetermined,
       reply(false, auth::restricted),
       {},
       5000ms,
       "denied(restricted)"},
      {"refused from unknown", 9, reply(false), {}, 5000ms, "denied(unknown)"},
      {"refused, write-only after",
       auth::notDetermined,
       reply(false, auth::writeOnly),
       {},
       5000ms,
       "needsSettings(writeOnly)"},
      {"refused while write-only", auth::writeOnly, reply(false), {}, 5000ms, "needsSettings(writeOnly)"},
      {"granted, status turns authorized from write-only",
       auth::writeOnly,
       reply(true, auth::fullAccess),
       {},
       5000ms,
       "authorized"},
      {"error with a grant",
       auth::notDetermined,
       reply(true, auth::fullAccess, 0ms, failure),
       {},
       5000ms,
       "error(" + failure.message + ")"},
      {"error without a grant",
       auth::notDetermined,
       reply(false, {}, 0ms, failure),
       {},
       5000ms,
       "error(" + failure.message + ")"},
      {"no answer", auth::notDetermined, {}, {}, 200ms, "timedOut(notDetermined)"},
      {"no answer while write-only", auth::writeOnly, {}, {}, 200ms, "needsSettings(writeOnly)"},
      {"no answer, status turns write-only",
       auth::notDetermined,
       {},
       change(20ms, auth::writeOnly),
       200ms,
       "needsSettings(writeOnly)"},
      {"no answer, status turns denied",
       auth::notDetermined,
       {},
       change(20ms, auth::denied),
       200ms,
       "timedOut(denied)"},
      {"no answer, granted in the settings meanwhile",
       auth::notDetermined,
       {},
       change(20ms, auth::fullAccess),
       200ms,
       "authorized"},
      {"answer after the deadline",
       auth::notDetermined,
       reply(true, auth::fullAccess, 400ms),
       {},
       100ms,
       "timedOut(notDetermined)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh install per case, so request counts and recorded calls start from zero.
    install();
    fake->status = c.before;
    fake->answer = c.answer;
    fake->statusChange = c.change;
    EXPECT_EQ(describe(request(c.timeout)), c.expected);
    // Only fully held, denied and restricted starts return before prompting; write-only, not
    // determined and unknown labels all prompt once.
    const bool dialogDue = c.before != auth::restricted && c.before != auth::denied && c.before != auth::fullAccess;
    EXPECT_EQ(fake->accessRequests, dialogDue ? 1 : 0);
    EXPECT_EQ(application->calls, dialogDue ? kDialogCalls : std::vector<std::string>{});
    // An answer that comes within 100 ms arrives before the deadline in every case that has one;
    // it must complete on another thread, which is why requestAccess posts the result to the main
    // thread.
    if (c.answer && c.answer->delay < 100ms && dialogDue) {
      ASSERT_TRUE(fake->completionThread.has_value());
      EXPECT_NE(*fake->completionThread, std::this_thread::get_id());
    }
  }
}

// The answer, not the 5 s deadline, must end the wait: runSlicesUntil checks done after each
// slice.
TEST_F(AccessTest, AnswerEndsTheWaitWithinASlice) {
  fake->answer = reply(true, auth::fullAccess, 100ms);
  const auto start = DeadlineClock::now();
  EXPECT_EQ(describe(request(5000ms)), "authorized");
  // 0.1 s of readiness passes and the 0.1 s answer; far from the 5 s limit (how soon exactly is
  // for the benchmark).
  EXPECT_LT(secondsSince(start), 1.5);
}

// No answer comes, so the wait runs the whole 8 s cap, not the 90 s timeout; 2 s allows for the
// readiness passes and slice granularity.
TEST_F(AccessTest, WriteOnlyWaitIsCappedAtEightSeconds) {
  fake->status = auth::writeOnly;
  const auto start = DeadlineClock::now();
  EXPECT_EQ(describe(request(kRequestTimeout)), "needsSettings(writeOnly)");
  const auto took = DeadlineClock::now() - start;
  EXPECT_GE(took, kWriteOnlyCap);
  EXPECT_LT(took, kWriteOnlyCap + 2s);
}

// 300 ms is below the cap, so the smaller timeout applies and the call returns well within 3 s.
TEST_F(AccessTest, WriteOnlyKeepsASmallerTimeout) {
  fake->status = auth::writeOnly;
  const auto start = DeadlineClock::now();
  EXPECT_EQ(describe(request(300ms)), "needsSettings(writeOnly)");
  EXPECT_LT(secondsSince(start), 3);
}

// The request gives up at 50 ms and the error answer comes at 150 ms; after the thread is joined,
// running the loop executes the posted closure, which writes into the RequestState kept alive by
// its shared_ptr.
TEST_F(AccessTest, LateCompletionWritesIntoLiveState) {
  fake->answer = reply(true, {}, 150ms, StoreError{"late"});
  EXPECT_EQ(describe(request(50ms)), "timedOut(notDetermined)");
  // The answer arrives after the call has returned; running its closure must be harmless.
  fakes.reset();  // waits for the answering thread
  runLoopRunUntil(DeadlineClock::now() + 50ms);
}

TEST_F(AccessTest, EnsureAccess) {
  struct Case {
    const char* name;
    int before;
    std::optional<Answer> answer;
    std::string result;
  };
  const Case cases[] = {
      {"held", auth::fullAccess, {}, "authorized"},
      {"granted now", auth::notDetermined, reply(true, auth::fullAccess), "authorized"},
      {"refused", auth::notDetermined, reply(false, auth::denied), "denied(denied)"},
      {"restricted", auth::restricted, {}, "denied(restricted)"},
      {"write-only", auth::writeOnly, reply(false), "needsSettings(writeOnly)"},
      {"store error", auth::notDetermined, reply(false, {}, 0ms, StoreError{"broken"}), "error(broken)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install();
    fake->status = c.before;
    fake->answer = c.answer;
    EXPECT_EQ(describe(ensureAccess(fakes->services)), c.result);
    // When access is already held, the gate must neither request nor prompt.
    if (c.before == auth::fullAccess) {
      EXPECT_EQ(fake->accessRequests, 0);
      EXPECT_TRUE(application->calls.empty());
    }
  }
}

TEST_F(AccessTest, PayloadsOfOutcomes) {
  fake->status = auth::fullAccess;
  EXPECT_EQ(requestPayload(*fake, outcome::Authorized{}).dump(),
            R"({"ok":true,"status":"authorized","authorized":true})");

  fake->status = auth::notDetermined;
  const Payload timeout = requestPayload(*fake, outcome::TimedOut{"notDetermined"});
  EXPECT_EQ(timeout["reason"], "timeout");
  EXPECT_EQ(timeout["status"], "notDetermined");
  EXPECT_EQ(timeout["needsSettings"], true);
  EXPECT_EQ(timeout["authorized"], false);
  // Six members: ok, reason, status, authorized, needsSettings and error.
  EXPECT_EQ(timeout.size(), 6u);

  const AccessOutcome refusals[] = {outcome::Denied{"denied"}, outcome::NeedsSettings{"writeOnly"},
                                    outcome::TimedOut{"notDetermined"}, outcome::Error{"broken"}};
  for (const AccessOutcome& result : refusals) {
    SCOPED_TRACE(describe(result));
    EXPECT_EQ(requestPayload(*fake, result)["ok"], false);
    EXPECT_EQ(requestPayload(*fake, result)["authorized"], false);
  }
  EXPECT_EQ(requestPayload(*fake, outcome::NeedsSettings{"writeOnly"})["reason"], "needsSettings");

  // An error (the store's, or a refused value): its message, the status read now, and never
  // "authorized".
  fake->status = auth::fullAccess;
  const Payload failed = requestPayload(*fake, outcome::Error{"The event could not be saved."});
  EXPECT_EQ(
      failed.dump(),
      R"({"ok":false,"reason":"error","error":"The event could not be saved.","status":"authorized","authorized":false})");
}

}  // namespace
}  // namespace orvane::calendar_helper
