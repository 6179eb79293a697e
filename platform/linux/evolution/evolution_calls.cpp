// Runs evolution-data-server's asynchronous calls on the main context, each within a deadline.
#include "platform/linux/evolution/evolution_calls.h"

#include <algorithm>

using namespace orvane::linux_support;

namespace orvane::linux_evolution {

// Takes back the heap copy made by asyncCallData and frees it on return, so the record lives until
// this callback even after its waiter gave up.
void asyncCallReady(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<AsyncCallPtr> call(static_cast<AsyncCallPtr*>(data));
  (*call)->result = addRef(result);
  (*call)->done = true;
}

// Each started call needs its own copy, freed only by asyncCallReady.
gpointer asyncCallData(const AsyncCallPtr& call) { return new AsyncCallPtr(call); }

namespace {

gboolean wakeUp(gpointer expired) {
  *static_cast<bool*>(expired) = true;
  return G_SOURCE_REMOVE;
}

}  // namespace

bool runMainContextUntil(const std::function<bool()>& done, EvolutionClock::time_point deadline) {
  GMainContext* context = g_main_context_default();
  bool expired = false;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - EvolutionClock::now());
  // The delay is the time left, rounded up, or zero once past.
  const guint timer = g_timeout_add_full(G_PRIORITY_HIGH, static_cast<guint>(std::max<int64_t>(0, left.count())),
                                         wakeUp, &expired, nullptr);
  while (!done() && !expired) g_main_context_iteration(context, TRUE);
  // A fired timer has already removed itself.
  if (!expired) g_source_remove(timer);
  // Asks again, so a call finished in the last iteration still counts.
  return done();
}

std::string messageOf(const GError* error, const std::string& fallback) {
  return error && error->message && *error->message ? std::string(error->message) : fallback;
}

}  // namespace orvane::linux_evolution
