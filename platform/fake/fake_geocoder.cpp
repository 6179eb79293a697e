// Geocoders that answer through the main loop as a test scripts them.
#include "platform/fake/fake_geocoder.h"

#include <memory>

#include "platform/run_loop.h"

namespace orvane::fake {

namespace {

class FakeGeocoder final : public Geocoder {
 public:
  explicit FakeGeocoder(FakeGeocoding& script) : script_(script) {}
  // An abandoned lookup never completes, as with the real geocoder.
  ~FakeGeocoder() override { *alive_ = false; }

  void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) override {
    script_.lookups.push_back(location);
    if (!script_.answer) return;
    postToMain([alive = alive_, answer = *script_.answer, completion = std::move(completion)] {
      if (*alive) completion(answer.placemarks, answer.error);
    });
  }

 private:
  FakeGeocoding& script_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

std::function<std::unique_ptr<Geocoder>()> FakeGeocoding::factory() {
  return [this] { return std::make_unique<FakeGeocoder>(*this); };
}

}  // namespace orvane::fake
