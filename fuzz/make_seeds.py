#!/usr/bin/env python3
"""Makes the fuzz targets' seed corpora from tests/fixtures.
    python3 fuzz/make_seeds.py <output-folder>
Each target gets a folder of small inputs in the form its LLVMFuzzerTestOneInput reads."""
import hashlib
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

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

    zip_seeds(out)


class _Pipe:
    """A stream zipfile cannot seek, so it writes data descriptors."""
    def __init__(self):
        self.buffer = io.BytesIO()

    def write(self, b):
        return self.buffer.write(b)

    def flush(self):
        pass


def _apple_double(fork):
    info = b"TEXTttxt" + b"\x41\x10" + bytes(22)
    header = struct.pack(">II16sH", 0x00051607, 0x00020000, bytes(16), 2)
    header += struct.pack(">III", 9, 50, 32) + struct.pack(">III", 2, 82, len(fork))
    return header + info + fork


def _mac_binary(data, fork):
    h = bytearray(128)
    h[1] = 1
    h[2:3] = b"m"
    h[65:73] = b"TEXTttxt"
    h[83:87] = struct.pack(">I", len(data))
    h[87:91] = struct.pack(">I", len(fork))
    crc = 0
    for byte in h[:124]:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    h[124:126] = struct.pack(">H", crc)
    pad = lambda b: b + bytes((128 - len(b) % 128) % 128)
    return bytes(h) + pad(data) + pad(fork)


def zip_seeds(out):
    """Archives like the zip tests' fixtures, for the zip reader's targets."""
    archives = []
    for method in (zipfile.ZIP_STORED, zipfile.ZIP_DEFLATED):
        b = io.BytesIO()
        with zipfile.ZipFile(b, "w", method) as z:
            z.writestr("docs/", b"")
            z.writestr("docs/readme.txt", b"hello " * 50)
            z.writestr("caf\u00e9.txt", b"flagged")
            z.writestr("a.txt", b"data")
            z.writestr("__MACOSX/._a.txt", _apple_double(b"fork bytes"))
            z.writestr("m.bin", _mac_binary(b"data fork", b"resource fork"))
            link = zipfile.ZipInfo("lnk")
            link.external_attr = 0xA1FF0000
            link.create_system = 3
            z.writestr(link, b"docs/readme.txt")
            z.comment = b"comment"
        archives.append(b.getvalue())
    pipe = _Pipe()
    with zipfile.ZipFile(pipe, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("streamed.txt", b"x" * 3000)
        z.writestr("second.txt", b"PK\x07\x08 inside the data")
    archives.append(pipe.buffer.getvalue())
    if shutil.which("zip"):
        with tempfile.TemporaryDirectory() as tmp:
            os.makedirs(os.path.join(tmp, "t", "empty"))
            with open(os.path.join(tmp, "t", "f.txt"), "wb") as f:
                f.write(b"text " * 100)
            os.symlink("f.txt", os.path.join(tmp, "t", "l"))
            for flags in (["-r", "-y"], ["-r", "-y", "-0"]):
                subprocess.run(["zip", "-q"] + flags + ["a.zip", "t"], cwd=tmp, check=True)
                with open(os.path.join(tmp, "a.zip"), "rb") as f:
                    archives.append(f.read())
                os.remove(os.path.join(tmp, "a.zip"))
    for archive in archives:
        put(out, "zip_directory_fuzz", archive)
    ux = b"\x55\x58\x08\x00" + struct.pack("<ii", 16, 32)
    zpit_short = b"\x05\x27\x0c\x00ZPITABCDWXYZ"
    zpit_long = b"\x05\x26\x0f\x00ZPIT\x02abABCDWXYZ"
    ut = b"UT\x05\x00\x03" + struct.pack("<i", 1700000000)
    for field in (ux, zpit_short, zpit_long, ut + zpit_long, zpit_short + zpit_long, b"\x01\x00\x00\x00" + zpit_short):
        put(out, "zip_extra_field_fuzz", field)
    put(out, "zip_mbhdr_fuzz", _apple_double(b"fork"))
    put(out, "zip_mbhdr_fuzz", _mac_binary(b"data", b"fork")[:128])


if __name__ == "__main__":
    main()
