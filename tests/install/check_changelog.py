#!/usr/bin/env python3
"""Checks the dates of the package's changelog (dist/changelog).

Every entry's trailer line ends in its date, as Debian writes it
("Mon, 14 Dec 2026 00:00:00 +0000"): the date must read, its day of the
week must be the date's own, and it must not lie after the moment of the
check (an entry dated ahead claims a release that has not happened yet).

  check_changelog.py CHANGELOG
"""
import datetime
import email.utils
import re
import sys
import time

DAYS = ("Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun")


def faults(path, now):
    found = []
    entries = 0
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if not line.startswith(" -- "):
                continue
            entries += 1
            match = re.search(r">  (\w{3}), (.+)$", line.rstrip("\n"))
            parsed = email.utils.parsedate_tz(match.group(2)) if match else None
            if not parsed or parsed[9] is None:
                found.append(f"{path}:{number}: the date cannot be read")
                continue
            day = DAYS[datetime.date(*parsed[:3]).weekday()]
            if match.group(1) != day:
                found.append(f"{path}:{number}: {match.group(2)} is a {day}, not a {match.group(1)}")
            if email.utils.mktime_tz(parsed) > now:
                found.append(f"{path}:{number}: dated after today ({time.strftime('%d %b %Y', time.gmtime(now))})")
    if entries == 0:
        found.append(f"{path}: no entry")
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = faults(sys.argv[1], time.time())
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
