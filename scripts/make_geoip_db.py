#!/usr/bin/env python3
"""Builds the IP-to-country database "db.gldb" from packaged data.

Input: Tor's IPv4 table (Debian tor-geoipdb, /usr/share/tor/geoip: "FIRST,LAST,CC" lines, numeric
addresses, ranges inclusive) and the ISO 3166-1 country names (Debian iso-codes JSON).
Output: an SQLite file with table ips(bn, en, c, cc) -- first and last address number of a range,
the country name, the two-letter code -- an index on bn, so that a lookup is one index seek, and
table info with the row ('ranges', 'disjoint').

Ranges of unknown country ("??") are left out; neighbouring ranges of one country are merged. The
ranges must be sorted and disjoint (the lookup relies on it); the script refuses input that is not.

Usage: make_geoip_db.py GEOIP ISO_3166_1_JSON OUTPUT
"""

import json
import os
import sqlite3
import sys
import tempfile

# Codes Tor's table uses that are not (or no longer) ISO 3166-1 alpha-2 codes.
EXTRA_NAMES = {
    "AN": "Netherlands Antilles",
    "AP": "Asia/Pacific Region",
    "CS": "Serbia and Montenegro",
    "EU": "Europe",
    "UK": "United Kingdom",
}


def country_names(iso_path):
    with open(iso_path, encoding="utf-8") as f:
        entries = json.load(f)["3166-1"]
    names = {e["alpha_2"]: e.get("common_name", e["name"]) for e in entries}
    for code, name in EXTRA_NAMES.items():
        names.setdefault(code, name)
    return names


def read_ranges(geoip_path):
    """Yields (first, last, code) in file order, merged, checked sorted and disjoint."""
    pending = None
    previous_last = -1
    with open(geoip_path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            try:
                first_text, last_text, code = line.split(",")
                first, last = int(first_text), int(last_text)
            except ValueError:
                sys.exit(f"{geoip_path}:{number}: not FIRST,LAST,CC: {line!r}")
            if not (0 <= first <= last <= 0xFFFFFFFF):
                sys.exit(f"{geoip_path}:{number}: bad range {first}-{last}")
            if first <= previous_last:
                sys.exit(f"{geoip_path}:{number}: range overlaps or is out of order")
            previous_last = last
            if code == "??":
                continue
            if pending and pending[2] == code and pending[1] + 1 == first:
                pending = (pending[0], last, code)
                continue
            if pending:
                yield pending
            pending = (first, last, code)
    if pending:
        yield pending


def build(geoip_path, iso_path, output):
    names = country_names(iso_path)
    folder = os.path.dirname(os.path.abspath(output))
    os.makedirs(folder, exist_ok=True)
    # Built beside the target and renamed over it, so a failed run never leaves half a file.
    handle, temporary = tempfile.mkstemp(prefix=".db.gldb.", dir=folder)
    os.close(handle)
    try:
        db = sqlite3.connect(temporary)
        db.execute("CREATE TABLE ips (bn INTEGER NOT NULL, en INTEGER NOT NULL, c TEXT NOT NULL, cc TEXT NOT NULL)")
        db.executemany("INSERT INTO ips (bn, en, c, cc) VALUES (?, ?, ?, ?)",
                       ((first, last, names.get(code, code), code) for first, last, code in read_ranges(geoip_path)))
        db.execute("CREATE INDEX idx_ips_bn ON ips(bn)")
        # Tells the lookup that no two ranges overlap, so the range with the greatest start at or
        # below an address is the only one that can hold it.
        db.execute("CREATE TABLE info (name TEXT PRIMARY KEY, value TEXT)")
        db.execute("INSERT INTO info (name, value) VALUES ('ranges', 'disjoint')")
        count = db.execute("SELECT count(*) FROM ips").fetchone()[0]
        db.commit()
        db.execute("VACUUM")
        db.close()
        if count == 0:
            sys.exit(f"{geoip_path}: no ranges")
        os.chmod(temporary, 0o644)
        os.replace(temporary, output)
    except BaseException:
        if os.path.exists(temporary):
            os.remove(temporary)
        raise
    print(f"{output}: {count} ranges")


def main(argv):
    if len(argv) != 4:
        sys.exit(__doc__)
    build(argv[1], argv[2], argv[3])


if __name__ == "__main__":
    main(sys.argv)
