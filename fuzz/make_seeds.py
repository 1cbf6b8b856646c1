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
    for path in files("offpage", suffixes=(".xml", ".xml.gz")):
        put(out, "spy_sitemap_fuzz", read(path))
    # Stored conditions as a file may carry them: honest shapes, and arms hidden behind each parameter spelling.
    for condition in (b"pageRank  > 6", b"title = ') UNION ALL SELECT 1 -- ;' OR url LIKE '%(%'",
                      b"urlid IN (SELECT urlid FROM urls UNION SELECT 1) /* ) */ -- @a(\n",
                      b"pageRank >= 0 AND (? IS NULL OR 1)", b"x'41' = url OR \"[\" = `]` OR [@a(] = 1",
                      b"@a(/*)) UNION ALL SELECT 1 FROM urls WHERE (1 --*/)\n", b"$a::b(/*)) OR (1 --*/)\n",
                      b":a(/*)) OR (1 --*/)\n", b"#a(/*)) OR (1 --*/)\n", b"1 \xef\xbb\xbfUNION SELECT 2"):
        put(out, "spy_filters_fuzz", condition)

    zip_seeds(out)
    icon_seeds(out)
    for versions in (b"1a21\n1a12\n1a", b"1.21\n1.12\n1.", b"1.0b2\n1.0\n1.0.1", b"2b\n2b10\n007.00", b"3.1 beta\n3.1\n"):
        put(out, "version_compare_fuzz", versions)
    for path in files(os.path.join("..", "..", "resources", "syntax"), suffixes=(".xml",)):
        put(out, "syntax_definition_fuzz", read(path))
    put(out, "syntax_definition_fuzz", b"""<?xml version="1.0" encoding="UTF-8"?>
<highlightDefinition version="1.2"><name>P</name>
<blockStartMarker indent="1">\\{</blockStartMarker><blockEndMarker>\\}</blockEndMarker>
<symbols><symbol type="function"><entryRegEx>function\\s+(\\w+)</entryRegEx></symbol><symbol type="bare"/></symbols>
<placeholders highlightColor="#FF0000" italic="true">\\$\\{(\\w+)\\}</placeholders>
<contexts defaultColor="#0" caseSensitive="yes">
<highlightContext name="c" highlightColor="#808080" backgroundColor="#FFFF00" bold="true">
<startRegEx>/\\*</startRegEx><endRegEx>\\*/</endRegEx>
<highlightContext name="todo" highlightColor="#FF0000"><keywords><string>TODO</string><!-- c --><string>HACK</string></keywords></highlightContext>
</highlightContext>
<highlightContext name="s" highlightColor="#236E25"><entryRegEx><![CDATA["[^"]*"]]></entryRegEx></highlightContext>
<highlightContext name="w" highlightColor="#1A1AA6"><regExes><string>\\b\\d+\\b</string></regExes></highlightContext>
</contexts></highlightDefinition>
""")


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


def _png(width, height, pixel):
    """An RGBA PNG; pixel(x, y) gives (r, g, b, a)."""
    import zlib
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    chunk = lambda kind, data: struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def _bitmap(side, bits, height=None):
    """An ICO bitmap entry: header, colour table, pixel rows and the AND mask, bottom row first."""
    height = side if height is None else height
    pad = lambda n: n + (4 - n % 4) % 4
    table = b"".join(struct.pack("<BBBB", i * 255 // ((1 << bits) - 1), 0, 255 - i * 255 // ((1 << bits) - 1), 0)
                     for i in range(1 << bits)) if bits <= 8 else b""
    row_bytes = pad((side * bits + 7) // 8)
    rows = b""
    for y in range(height):
        row = bytearray(row_bytes)
        for x in range(side):
            if bits == 32:
                row[4 * x:4 * x + 4] = bytes([x * 8 % 256, y * 8 % 256, 90, 255 if x > 2 else x * 60])
            elif bits == 8:
                row[x] = (x + y) % 256
            elif bits == 4:
                row[x // 2] |= (x % 16) << (4 if x % 2 == 0 else 0)
            elif bits == 1 and x % 2:
                row[x // 8] |= 0x80 >> (x % 8)
        rows += bytes(row)
    mask = b"".join(bytes([0xF0] + [0] * (pad((side + 7) // 8) - 1)) for _ in range(height))
    header = struct.pack("<IiiHHIIiiII", 40, side, height * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    return header + table + rows + (b"" if bits == 32 else mask)


def _ico(entries):
    """entries: (width byte, colour count, data)."""
    out = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    for width, colours, data in entries:
        out += struct.pack("<BBBBHHII", width % 256, width % 256, colours, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, _, data in entries)


def _icns(elements):
    body = b"".join(kind + struct.pack(">I", len(data) + 8) + data for kind, data in elements)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def _packed(side, values=(200, 100, 50)):
    """Packed planes: runs of at most 130 values each."""
    out = b""
    for v in values:
        left = side * side
        while left > 0:
            n = min(130, left) if left >= 3 else left
            out += bytes([n + 125, v]) if n >= 3 else bytes([n - 1]) + bytes([v] * n)
            left -= n
    return out


def icon_seeds(out):
    """Small .ico and .icns files of every entry kind the readers know, for the icon readers' target."""
    icons = os.path.join(TOP, "resources", "desktop", "icons", "hicolor")
    own = {side: read(os.path.join(icons, f"{side}x{side}", "apps", "orvanta.png")) for side in (16, 24, 32, 48, 128, 256)}
    green = lambda x, y: (0, 200, 0, 255 if x > 1 else 0)
    put(out, "icons_fuzz", _ico([(16, 16, _bitmap(16, 4)), (32, 0, _bitmap(32, 8)), (48, 2, _bitmap(48, 1))]))
    put(out, "icons_fuzz", _ico([(16, 0, _bitmap(16, 32)), (24, 0, _bitmap(24, 32)), (0, 0, own[256])]))
    put(out, "icons_fuzz", _ico([(16, 0, own[16]), (32, 0, own[32]), (48, 0, own[48])]))
    put(out, "icons_fuzz", _ico([(16, 0, _bitmap(16, 32, height=40)), (24, 0, _png(24, 16, green)), (16, 0, _bitmap(16, 24))]))
    put(out, "icons_fuzz", _ico([(16, 0, _bitmap(16, 16)), (16, 0, b"")]))
    put(out, "icons_fuzz", _icns([(b"is32", _packed(16)), (b"s8mk", bytes(range(256))), (b"il32", _packed(32)),
                                  (b"l8mk", bytes(1024))]))
    put(out, "icons_fuzz", _icns([(b"it32", bytes(4) + _packed(128)), (b"t8mk", bytes([255]) * 16384)]))
    put(out, "icons_fuzz", _icns([(b"ic04", own[16]), (b"ic07", own[128]), (b"ic08", own[256])]))
    put(out, "icons_fuzz", _icns([(b"ic04", bytes([255, 10, 20, 30]) * 256), (b"ic05", _png(32, 32, green)),
                                  (b"ih32", _packed(48)), (b"TOC ", bytes(8))]))


if __name__ == "__main__":
    main()
