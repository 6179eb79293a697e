"""location-helper when GeoClue2 is started but never sends a location: the run ends by its own
limit. Kept apart, as it takes the whole 35 s."""
from location_doubles import bus, nominatim, place, run  # noqa: F401 (fixtures)


def test_no_fix_within_35_seconds(place, bus):
    bus.geoclue(mode="silent")
    payload, elapsed, _ = run(place)
    assert payload == {"ok": False, "reason": "timeout", "status": "authorized", "error": "no-location"}
    assert 35 <= elapsed < 38
