// The calendar permission request, the access gate and the payloads of their outcomes.
#include "calendar-helper/access.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "calendar-helper/status.h"
#include "common/bounded_wait.h"
#include "platform/run_loop.h"

namespace orvane::calendar_helper {

using common::Payload;

namespace {

// Shared by the waiting call and the completion, so a late completion writes into live state.
struct RequestState {
  // Written only by the closure that the store's completion posts to the main thread, so
  // runSlicesUntil reads these fields on the thread that sets them; done tells an answer apart
  // from a timeout.
  bool done = false;
  bool granted = false;
  std::optional<StoreError> error;
};

// Five passes of kReadinessPass (20 ms) each, so at most about 100 ms before the prompt is asked
// for.
constexpr int kReadinessPasses = 5;

Payload accessPayload(CalendarStore& store) {
  Payload payload;
  payload["ok"] = true;
  payload["status"] = authorizationStatus(store);
  payload["authorized"] = true;
  return payload;
}

// The status is read from the store now, yet authorized is always false: an Error reported while
// the store holds full access still gives "status":"authorized" with "authorized":false.
Payload failurePayload(CalendarStore& store, const std::string& message) {
  Payload payload;
  payload["ok"] = false;
  payload["reason"] = "error";
  payload["error"] = message;
  payload["status"] = authorizationStatus(store);
  payload["authorized"] = false;
  return payload;
}

}  // namespace

void prepareForPrompt(Application& application) {
  application.allowPrompts();
  // Each pass takes its own deadline from now, so the five passes add up rather than share one 100
  // ms deadline.
  for (int pass = 0; pass < kReadinessPasses; ++pass) runLoopRunOnce(DeadlineClock::now() + kReadinessPass);
}

AccessOutcome requestAccess(Services& services, std::chrono::milliseconds timeout) {
  const std::string before = authorizationStatus(services.store);
  // Settled labels return before any prompt: no allowPrompts, no request and no bringForward.
  if (before == "authorized") return outcome::Authorized{};
  if (before == "denied" || before == "restricted") return outcome::Denied{before};

  prepareForPrompt(services.application);
  auto state = std::make_shared<RequestState>();
  services.store.requestFullAccess([state](bool granted, std::optional<StoreError> error) {
    postToMain([state, granted, error = std::move(error)]() mutable {
      state->granted = granted;
      state->error = std::move(error);
      state->done = true;
    });
  });
  services.application.bringForward();

  // Only a write-only start is capped: a 90000 ms timeout waits at most 8000 ms, while 300 ms
  // stays 300 ms.
  const auto effective = before == "writeOnly" ? std::min(timeout, kWriteOnlyCap) : timeout;
  common::runSlicesUntil([state] { return state->done; }, DeadlineClock::now() + effective);

  // The error wins even when the answer also carried a grant.
  if (state->error) return outcome::Error{state->error->message};
  const std::string afterAnswer = authorizationStatus(services.store);
  // The label is read again after the wait, so a grant made in the settings while no answer came,
  // or an answer whose label has not yet turned, still counts as authorized.
  if (state->granted || afterAnswer == "authorized") {
    // A store made before the grant may still show the calendars as they were then: none.
    services.store.accessGranted();
    return outcome::Authorized{};
  }
  // Answered without a grant: write-only now gives NeedsSettings, anything else Denied with the
  // label read now, e.g. Denied{"notDetermined"} when the label never changed.
  if (state->done) {
    if (afterAnswer == "writeOnly") return outcome::NeedsSettings{afterAnswer};
    return outcome::Denied{afterAnswer};
  }
  // The deadline passed with no answer: write-only before or now gives NeedsSettings; otherwise
  // TimedOut carries the label read now, e.g. TimedOut{"denied"}.
  if (before == "writeOnly" || afterAnswer == "writeOnly") return outcome::NeedsSettings{afterAnswer};
  return outcome::TimedOut{afterAnswer};
}

AccessOutcome ensureAccess(Services& services) {
  if (authorizationStatus(services.store) == "authorized") return outcome::Authorized{};
  return requestAccess(services, kRequestTimeout);
}

// Unlike the other payloads, its status is the one passed in rather than read from the store; it
// has six members and needsSettings is always true.
Payload timeoutPayload(const std::string& status) {
  Payload payload;
  payload["ok"] = false;
  payload["reason"] = "timeout";
  payload["status"] = status;
  payload["authorized"] = false;
  payload["needsSettings"] = true;
  payload["error"] =
      "Calendar permission dialog timed out. Open System Settings \u2192 Privacy & Security "
      "\u2192 Calendars and enable Full Access for Orvane.";
  return payload;
}

// Denied and NeedsSettings both go to deniedPayload, differing only in the reason text; Authorized
// and Error read the label from the store, while TimedOut keeps the outcome's.
Payload requestPayload(CalendarStore& store, const AccessOutcome& result) {
  struct Visitor {
    CalendarStore& store;
    Payload operator()(const outcome::Denied& o) const { return deniedPayload(store, o.status, "denied"); }
    Payload operator()(const outcome::TimedOut& o) const { return timeoutPayload(o.status); }
    Payload operator()(const outcome::NeedsSettings& o) const {
      return deniedPayload(store, o.status, "needsSettings");
    }
    Payload operator()(const outcome::Error& o) const { return failurePayload(store, o.message); }
    Payload operator()(const outcome::Authorized&) const { return accessPayload(store); }
  };
  return std::visit(Visitor{store}, result);
}

}  // namespace orvane::calendar_helper
