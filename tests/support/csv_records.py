#!/usr/bin/env python3
"""Prints the records of a CSV file as python's csv module reads them, as one JSON list of lists.

Usage: csv_records.py FILE [SEPARATOR]. The bytes are decoded as the application's reader decodes them:
a BOM names UTF-8 or UTF-16 (a character the file's end cuts reads as U+FFFD), else UTF-8 when valid, else
windows-1252.
"""
import csv
import io
import json
import sys

data = open(sys.argv[1], "rb").read()
if data.startswith(b"\xef\xbb\xbf"):
    text = data[3:].decode("utf-8", "replace")
elif data.startswith(b"\xff\xfe") or data.startswith(b"\xfe\xff"):
    text = data.decode("utf-16", "replace")
else:
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        text = data.decode("cp1252", "replace")
csv.field_size_limit(sys.maxsize)
separator = sys.argv[2] if len(sys.argv) > 2 else ","
reader = csv.reader(io.StringIO(text, newline=""), delimiter=separator, skipinitialspace=True)
json.dump(list(reader), sys.stdout)
