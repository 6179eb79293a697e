// The geocoder on Linux: reverse lookups against a Nominatim service with libsoup.
//
// One GET with libsoup 3 on the main context, the body read up to a bound, then mapped to a
// placemark.
#include <cmath>
#include <memory>
#include <string>

#include <libsoup/soup.h>

#include "platform/bundle_info.h"
#include "platform/geocoder.h"
#include "platform/linux/location/geocoder_nominatim.h"
#include "platform/linux/location/nominatim_reply.h"
#include "platform/linux/process/settings.h"
#include "platform/linux/support/body_read_soup.h"
#include "platform/linux/support/glib_handles.h"
#include "platform/run_loop.h"

using namespace orvane::linux_support;
using namespace orvane::linux_process;

namespace orvane::linux_location {

namespace {

constexpr const char* kPublicNominatim = "https://nominatim.openstreetmap.org";

// Read afresh on each call, so a lookup uses the geocoder setting as it stands when the lookup
// starts.
std::string geocoderBase() { return platformSetting("location", "geocoder").value_or(kPublicNominatim); }

std::string userAgent() {
  const BundleInfo& info = mainBundleInfo();
  const std::string product = info.name().empty() ? "Orvane" : info.name();
  const std::string version = info.stringValue("CFBundleVersion");
  // For example, a bundle named Maps at version 2 sends "Maps/2 location-helper".
  return product + (version.empty() ? "" : "/" + version) + " location-helper";
}

// One lookup in flight. It owns itself from the request until its end; a cancelled lookup
// ends without calling its completion.
struct Lookup {
  GObjectPtr<SoupSession> session;
  GObjectPtr<SoupMessage> message;
  // A new reference to the geocoder's cancellable; it outlives the geocoder, so finish can still
  // test it.
  GObjectPtr<GCancellable> cancellable;
  GeocodeCompletion completion;
};

// Owns the lookup from here and deletes it on every return; the completion is skipped once the
// shared cancellable has been cancelled.
void finish(Lookup* raw, std::variant<std::vector<Placemark>, GeocodingError> outcome) {
  std::unique_ptr<Lookup> lookup(raw);
  if (g_cancellable_is_cancelled(lookup->cancellable.get())) return;
  if (auto* placemarks = std::get_if<std::vector<Placemark>>(&outcome)) {
    lookup->completion(std::move(*placemarks), std::nullopt);
  } else {
    lookup->completion(std::nullopt, std::get<GeocodingError>(std::move(outcome)));
  }
}

void fail(Lookup* lookup, std::string message) { finish(lookup, GeocodingError{std::move(message)}); }

void onSent(GObject* session, GAsyncResult* result, gpointer data) {
  auto* lookup = static_cast<Lookup*>(data);
  GError* rawError = nullptr;
  // The body stream is local here and is moved into the bounded read.
  GObjectPtr<GInputStream> body(soup_session_send_finish(SOUP_SESSION(session), result, &rawError));
  const GErrorPtr error(rawError);
  if (!body) return fail(lookup, error ? error->message : "The geocoder could not be reached.");
  const guint status = soup_message_get_status(lookup->message.get());
  if (status != SOUP_STATUS_OK) {
    return fail(lookup, "The geocoder answered with HTTP status " + std::to_string(status) + ".");
  }
  // A message for which declaresBodyOver reports more than the bound fails before any of the body
  // is read.
  if (declaresBodyOver(lookup->message.get(), kMaxNominatimReplyBytes)) {
    return fail(lookup, "The geocoder's reply is too large.");
  }
  // The callback carries the raw lookup, and each of its branches ends in finish or fail, which
  // delete it.
  readBodyBounded(std::move(body), lookup->cancellable.get(), kMaxNominatimReplyBytes, [lookup](BodyReadResult read) {
    if (auto* reply = std::get_if<std::string>(&read)) return finish(lookup, placemarksFromNominatimReply(*reply));
    if (std::holds_alternative<BodyTooLarge>(read)) return fail(lookup, "The geocoder's reply is too large.");
    // A result that is neither text nor BodyTooLarge is taken as BodyReadFailed, and an empty
    // message gets the generic text.
    const std::string& message = std::get<BodyReadFailed>(read).message;
    fail(lookup, message.empty() ? "The geocoder's reply could not be read." : message);
  });
}

class NominatimGeocoder final : public Geocoder {
 public:
  ~NominatimGeocoder() override { g_cancellable_cancel(cancellable_.get()); }

  // Each call makes its own lookup with its own session, so several lookups may run at once.
  void reverseGeocodeLocation(const Location& location, GeocodeCompletion completion) override {
    auto lookup = std::make_unique<Lookup>();
    lookup->cancellable = addRef(cancellable_.get());
    lookup->completion = std::move(completion);
    // NaN or infinite coordinates fail before any URL is built.
    if (!std::isfinite(location.latitude) || !std::isfinite(location.longitude)) {
      return failLater(std::move(lookup), "The location has no valid coordinates.");
    }
    const std::string base = geocoderBase();
    const std::string url = nominatimReverseURL(base, location.latitude, location.longitude);
    lookup->message.reset(soup_message_new(SOUP_METHOD_GET, url.c_str()));
    // soup_message_new gives null for an address it cannot parse, and the failure text names the
    // configured base.
    if (!lookup->message) return failLater(std::move(lookup), "The geocoder address is not a valid URL: " + base);
    soup_message_headers_replace(soup_message_get_request_headers(lookup->message.get()), "Accept", "application/json");
    lookup->session.reset(
        soup_session_new_with_options("user-agent", userAgent().c_str(), "accept-language-auto", TRUE, nullptr));
    // The lookup now owns itself and reaches onSent as callback data.
    Lookup* inFlight = lookup.release();
    soup_session_send_async(inFlight->session.get(), inFlight->message.get(), G_PRIORITY_DEFAULT,
                            inFlight->cancellable.get(), onSent, inFlight);
  }

 private:
  // The completion never runs inside the call that starts the lookup.
  static void failLater(std::unique_ptr<Lookup> lookup, std::string message) {
    // The lookup is released into the task, and fail deletes it during a later main-loop slice.
    postToMain([raw = lookup.release(), message = std::move(message)] { fail(raw, message); });
  }

  // Cancelling it in the destructor ends every lookup still pending, without calling their
  // completions.
  GObjectPtr<GCancellable> cancellable_{g_cancellable_new()};
};

}  // namespace

// The https test runs now, on the calling thread, while the loading itself is posted to the main
// loop.
void prepareNominatimGeocoding() {
  // On the main thread, during the wait for the fix: a thread still loading modules when a short
  // run exits would race the process's own teardown.
  postToMain([https = g_str_has_prefix(geocoderBase().c_str(), "https:") != FALSE] {
    // Loads the default proxy resolver; the returned reference is not owned here.
    g_proxy_resolver_get_default();
    if (https) {
      // Asked for only so that the TLS back end and its default database are loaded; the reference
      // is released as the block ends.
      const GObjectPtr<GTlsDatabase> database(g_tls_backend_get_default_database(g_tls_backend_get_default()));
    }
  });
}

}  // namespace orvane::linux_location

namespace orvane {

// Defined where platform/geocoder.h declares it.
std::unique_ptr<Geocoder> makeGeocoder() { return std::make_unique<orvane::linux_location::NominatimGeocoder>(); }

}  // namespace orvane
