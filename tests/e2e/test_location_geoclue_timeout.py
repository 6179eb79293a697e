"""location-helper against Debian's GeoClue 2.6 with no agent for the user: GeoClue holds GetClient
until one registers, so the helper waits out its bound and then names what is missing. Kept apart,
as it takes the whole bound."""
from geoclue_harness import geoclue, lookup  # noqa: F401 (fixtures)
from location_doubles import bus, nominatim, place, run  # noqa: F401 (fixtures)

NO_AGENT = ("The desktop's location agent is not running: GeoClue gives locations only once an agent for this "
            "user (GNOME Shell's, for one) has registered.")


def test_no_agent_ends_within_the_bound_naming_the_agent(place, geoclue, lookup, nominatim):
    geoclue.start()
    payload, elapsed, _ = run(place)
    assert payload == {"ok": False, "reason": "error", "status": "authorized", "error": NO_AGENT}
    assert 34 <= elapsed < 36
    assert lookup.requests == 0 and nominatim.requests == []
