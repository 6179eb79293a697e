#pragma once

namespace orvane::linux_location {

/// Loads, during a later run-loop slice, what the first lookup would otherwise load on its way
/// (proxy settings, the TLS back end), so that a place name can follow a fix sooner. The location
/// manager calls it when a fix is requested, since a lookup usually follows; it changes no outcome.
void prepareNominatimGeocoding();

}  // namespace orvane::linux_location
