#!/usr/bin/python3
"""Cases for the zone database test, as Python's zoneinfo reads the zone files of FOLDER.

usage: zone_database_cases.py FOLDER

For every zone of the folder, from 1970 to 2040, prints:
  zone NAME
  time WALL INSTANT WALL_AT_INSTANT    a wall time, the instant it is read as, and the wall time of
                                       that instant: a few times around each change of offset, and
                                       one in the middle of each period
  series FREQ COUNT WALL INSTANT...    a DAILY or WEEKLY series from WALL and its distinct instants,
                                       across a few of the zone's changes

Wall times are seconds since 1970-01-01T00:00 on the wall clock; instants, seconds since the
epoch. A wall time that a change repeats is read as the first of its two instants, one that it
skips with the offset before the change (zoneinfo's fold=0, the rule of RFC 5545, 3.3.5).
"""
import datetime
import sys
import zoneinfo
from zoneinfo import _common

EPOCH = datetime.datetime(1970, 1, 1)
FIRST = 0
END = int((datetime.datetime(2041, 1, 1) - EPOCH).total_seconds())
DAY = 86400
# Series across this many of a zone's changes, spread over its years.
SERIES_CHANGES = 4


def instant_of(wall, zone):
    return int((EPOCH + datetime.timedelta(seconds=wall)).replace(tzinfo=zone).timestamp())


def wall_at(instant, zone):
    local = datetime.datetime.fromtimestamp(instant, zone).replace(tzinfo=None)
    return int((local - EPOCH).total_seconds())


def offset_at(instant, zone):
    return int(datetime.datetime.fromtimestamp(instant, zone).utcoffset().total_seconds())


def changes_of(name, folder, zone):
    """The instants in [FIRST, END) at which the zone's offset changes: the file's own transitions,
    and past the last of them, when the rule at the file's end changes clocks, each day's offset
    compared with the day before's, narrowed to the second."""
    with open(f"{folder}/{name}", "rb") as file:
        data = _common.load_data(file)
    listed = [t for t in data[1] if FIRST < t < END]
    candidates = list(listed)
    if b"," in (data[5] or b""):
        day = max([FIRST] + listed)
        offset = offset_at(day, zone)
        while day + DAY < END:
            next_offset = offset_at(day + DAY, zone)
            if next_offset != offset:
                low, high = day, day + DAY
                while high - low > 1:
                    middle = (low + high) // 2
                    low, high = (middle, high) if offset_at(middle, zone) == offset else (low, middle)
                candidates.append(high)
            day, offset = day + DAY, next_offset
    return [t for t in sorted(set(candidates)) if offset_at(t - 1, zone) != offset_at(t, zone)]


def main():
    folder = sys.argv[1]
    zoneinfo.reset_tzpath([folder])
    out = []
    for name in sorted(zoneinfo.available_timezones()):
        zone = zoneinfo.ZoneInfo(name)
        changes = changes_of(name, folder, zone)
        out.append(f"zone {name}")
        walls = []
        for change in changes:
            before, after = change + offset_at(change - 1, zone), change + offset_at(change, zone)
            walls += [before - 3600, before - 1, before, before + 1, after - 1, after, after + 3600,
                      (before + after) // 2]
        bounds = [FIRST] + changes + [END]
        walls += [(a + b) // 2 + offset_at((a + b) // 2, zone) for a, b in zip(bounds, bounds[1:])]
        for wall in walls:
            instant = instant_of(wall, zone)
            out.append(f"time {wall} {instant} {wall_at(instant, zone)}")
        picked = sorted({changes[i * (len(changes) - 1) // (SERIES_CHANGES - 1)] for i in range(SERIES_CHANGES)}
                        if changes else set())
        for change in picked:
            before, after = change + offset_at(change - 1, zone), change + offset_at(change, zone)
            # At the time of day in the middle of the change's gap or fold.
            middle = (before + after) // 2
            for freq, step, count in (("DAILY", DAY, 7), ("WEEKLY", 7 * DAY, 5)):
                start = middle - (count // 2) * step
                # Wall times that a change of a whole day makes one instant are one occurrence.
                instants = sorted({instant_of(start + k * step, zone) for k in range(count)})
                out.append(f"series {freq} {count} {start} " + " ".join(map(str, instants)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
