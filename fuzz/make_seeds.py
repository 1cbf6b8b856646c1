#!/usr/bin/env python3
"""Makes the fuzz targets' seed corpora from tests/fixtures.
    python3 fuzz/make_seeds.py <output-folder>
Each target gets a folder of small inputs in the form its LLVMFuzzerTestOneInput reads."""
import hashlib
import os
import re
import sys

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FIXTURES = os.path.join(TOP, "tests", "fixtures")
BASE = b"http://www.example.com/dir/page.html"


def files(*parts, suffixes=None):
    folder = os.path.join(FIXTURES, *parts)
    found = []
    for root, _, names in os.walk(folder):
        for name in sorted(names):
            if suffixes is None or name.endswith(suffixes):
                found.append(os.path.join(root, name))
    return sorted(found)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def put(out, target, data):
    folder = os.path.join(out, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def main():
    out = sys.argv[1]
    pages = files("pages", suffixes=(".html",)) + files("page-encoding") + files("sites", "basic", suffixes=(".html", ".htm")) \
        + files("advisor")
    for path in pages:
        page = read(path)[:16000]
        for op in range(5):
            put(out, "page_writers_fuzz", bytes([op, 1]) + page)
        put(out, "tag_tokenizer_fuzz", b"\x00" + page[:4000])
        for tag in sorted(set(re.findall(rb"<[A-Za-z][^<>]{0,300}>", page)))[:40]:
            put(out, "tag_tokenizer_fuzz", bytes([len(tag) % 256]) + tag)
        for link in sorted(set(re.findall(rb"(?:href|src)\s*=\s*[\"']([^\"']{0,200})[\"']", page, re.I)))[:40]:
            put(out, "urls_fuzz", link + b"\x00" + BASE)
    for link in (b"../x.html", b"./a/../b", b"..///evil.example/x.html", b"//cdn.example.org/x.js", b"/c.html", b"?q=1", b"#top"):
        put(out, "urls_fuzz", link + b"\x00" + BASE)
    put(out, "urls_fuzz", b"/x\x00a.b://host.com/dir/p.html")
    for path in files("robots"):
        put(out, "robots_fuzz", read(path) + b"\x00/private/a.html")
    for path in files("htaccess"):
        for first in (0, 1, 0x82):
            put(out, "htaccess_fuzz", bytes([first]) + read(path))
    for path in files("settings"):
        put(out, "settings_xml_fuzz", read(path))


if __name__ == "__main__":
    main()
