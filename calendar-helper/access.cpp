#include "calendar-helper/access.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "calendar-helper/process.h"
#include "calendar-helper/status.h"
#include "platform/run_loop.h"

namespace {

// Shared by the waiting call and the completion, so a late completion writes into live state.
struct RequestState {
  bool done = false;
  bool granted = false;
  std::optional<StoreError> error;
};

WallClock::time_point after(double seconds) {
  return WallClock::now() + std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(seconds));
}

Payload accessPayload() {
  Payload payload;
  payload["ok"] = true;
  payload["status"] = authorizationStatus();
  payload["authorized"] = true;
  return payload;
}

Payload failurePayload(const std::string& message) {
  Payload payload;
  payload["ok"] = false;
  payload["reason"] = "error";
  payload["error"] = message;
  payload["status"] = authorizationStatus();
  payload["authorized"] = false;
  return payload;
}

}  // namespace

bool waitUntil(const std::function<bool()>& condition, double timeout) {
  const auto deadline = after(timeout);
  while (!condition() && WallClock::now() < deadline) runLoopRunOnce(after(kWaitSlice));
  return condition();
}

void ensureAppKitReady() {
  sharedApplication().setAccessoryActivationPolicy();
  for (int pass = 0; pass < 5; ++pass) runLoopRunOnce(after(kReadinessPass));
}

AccessOutcome requestAccess(double timeout) {
  const std::string before = authorizationStatus();
  if (before == "authorized") return outcome::Authorized{};
  if (before == "denied" || before == "restricted") return outcome::Denied{before};

  ensureAppKitReady();
  auto state = std::make_shared<RequestState>();
  store().requestFullAccess([state](bool granted, std::optional<StoreError> error) {
    postToMain([state, granted, error = std::move(error)]() mutable {
      state->granted = granted;
      state->error = std::move(error);
      state->done = true;
    });
  });
  sharedApplication().activateIgnoringOtherApps();

  const double effective = before == "writeOnly" ? std::min(timeout, kWriteOnlyCap) : timeout;
  waitUntil([state] { return state->done; }, effective);

  if (state->error) return outcome::Error{state->error->message};
  const std::string afterAnswer = authorizationStatus();
  if (state->granted || afterAnswer == "authorized") return outcome::Authorized{};
  if (state->done) {
    if (afterAnswer == "writeOnly") return outcome::NeedsSettings{afterAnswer};
    return outcome::Denied{afterAnswer};
  }
  if (before == "writeOnly" || afterAnswer == "writeOnly") return outcome::NeedsSettings{afterAnswer};
  return outcome::TimedOut{afterAnswer};
}

void ensureAccess() {
  if (authorizationStatus() == "authorized") return;
  const AccessOutcome result = requestAccess(kRequestTimeout);
  if (const auto* denied = std::get_if<outcome::Denied>(&result)) throw AccessError::unauthorized(denied->status);
  if (const auto* settings = std::get_if<outcome::NeedsSettings>(&result))
    throw AccessError::needsSettings(settings->status);
  if (const auto* timedOut = std::get_if<outcome::TimedOut>(&result)) throw AccessError::timedOut(timedOut->status);
  if (const auto* error = std::get_if<outcome::Error>(&result)) throw AccessError::failed(error->message);
}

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

Payload requestPayload(const AccessOutcome& result) {
  struct Visitor {
    Payload operator()(const outcome::Denied& o) const { return deniedPayload(o.status, "denied"); }
    Payload operator()(const outcome::TimedOut& o) const { return timeoutPayload(o.status); }
    Payload operator()(const outcome::NeedsSettings& o) const { return deniedPayload(o.status, "needsSettings"); }
    Payload operator()(const outcome::Error& o) const { return failurePayload(o.message); }
    Payload operator()(const outcome::Authorized&) const { return accessPayload(); }
  };
  return std::visit(Visitor{}, result);
}

Payload errorPayload(const std::exception& error) {
  const auto* access = dynamic_cast<const AccessError*>(&error);
  if (access == nullptr) return failurePayload(error.what());
  switch (access->kind()) {
    case AccessError::Case::unauthorized: return requestPayload(outcome::Denied{access->value()});
    case AccessError::Case::needsSettings: return requestPayload(outcome::NeedsSettings{access->value()});
    case AccessError::Case::timedOut: return requestPayload(outcome::TimedOut{access->value()});
    case AccessError::Case::failed: return requestPayload(outcome::Error{access->value()});
  }
  return failurePayload(error.what());
}
