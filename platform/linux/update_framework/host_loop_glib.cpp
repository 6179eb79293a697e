// The host loop on Linux: posted work and the timer on GLib's default main context.
#include "platform/linux/update_framework/host_loop_glib.h"

#include <glib.h>

#include "platform/linux/support/main_context_post.h"

using namespace orvane::linux_support;
using namespace orvane::update_framework;

namespace orvane::linux_update_framework {

namespace {

class GLibHostLoop final : public HostLoop {
 public:
  GLibHostLoop() = default;
  ~GLibHostLoop() override { cancelTimer(); }
  GLibHostLoop(const GLibHostLoop&) = delete;
  GLibHostLoop& operator=(const GLibHostLoop&) = delete;

  void post(std::function<void()> work) override { postToContext(nullptr, std::move(work)); }

  void setTimer(std::chrono::seconds delay, std::function<void()> work) override {
    cancelTimer();
    timerWork_ = std::move(work);
    timer_ = g_timeout_add_seconds(static_cast<guint>(delay.count()), onTimer, this);
  }

  void cancelTimer() override {
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
  }

 private:
  static gboolean onTimer(gpointer data) {
    auto* self = static_cast<GLibHostLoop*>(data);
    self->timer_ = 0;
    // The work may set the next timer, which replaces timerWork_.
    const auto work = std::move(self->timerWork_);
    work();
    return G_SOURCE_REMOVE;
  }

  guint timer_ = 0;
  std::function<void()> timerWork_;
};

}  // namespace

std::unique_ptr<HostLoop> makeGLibHostLoop() { return std::make_unique<GLibHostLoop>(); }

}  // namespace orvane::linux_update_framework
