#!/usr/bin/env python3
"""Draws the application's small interface pictures (PNG and TIFF) into resources/.

Our own simple artwork: shapes drawn here with 4x supersampling, no outside images. Run it again after
changing a picture; the results are committed so that a build needs no Python.
    python3 scripts/make_resource_pictures.py [output-folder]
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling factor per axis


class Canvas:
    """An RGBA canvas drawn at SS times the size and averaged down when saved."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.W, self.H = width * SS, height * SS
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(self.W * self.H)]

    def _blend(self, x, y, colour):
        r, g, b, a = colour
        p = self.px[y * self.W + x]
        inv = 1.0 - a
        p[0] = r * a + p[0] * inv
        p[1] = g * a + p[1] * inv
        p[2] = b * a + p[2] * inv
        p[3] = a + p[3] * inv

    def fill(self, inside, colour):
        """Paints every subpixel whose centre (in picture units) satisfies inside(x, y).
        colour is (r, g, b, a) in 0..1, or a function of (x, y) giving one."""
        for Y in range(self.H):
            y = (Y + 0.5) / SS
            for X in range(self.W):
                x = (X + 0.5) / SS
                if inside(x, y):
                    self._blend(X, Y, colour(x, y) if callable(colour) else colour)

    def rgba_rows(self):
        rows = []
        n = SS * SS
        for y in range(self.h):
            row = bytearray()
            for x in range(self.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    base = (y * SS + sy) * self.W + x * SS
                    for sx in range(SS):
                        p = self.px[base + sx]
                        acc[0] += p[0] * p[3]
                        acc[1] += p[1] * p[3]
                        acc[2] += p[2] * p[3]
                        acc[3] += p[3]
                a = acc[3] / n
                if acc[3] > 0:
                    rgb = [min(255, round(255 * c / acc[3])) for c in acc[:3]]
                else:
                    rgb = [0, 0, 0]
                row += bytes(rgb + [min(255, round(255 * a))])
            rows.append(bytes(row))
        return rows


def save_png(canvas, path):
    raw = b"".join(b"\x00" + row for row in canvas.rgba_rows())

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def save_tiff(canvas, path):
    """Baseline little-endian TIFF: one strip, uncompressed RGBA with unassociated alpha."""
    data = b"".join(canvas.rgba_rows())
    entries = []  # (tag, type, count, value)
    bits_offset = 8
    entries_count = 11
    ifd_size = 2 + entries_count * 12 + 4
    bits_at = bits_offset + ifd_size
    data_at = bits_at + 8
    entries = [
        (256, 3, 1, canvas.w),         # ImageWidth
        (257, 3, 1, canvas.h),         # ImageLength
        (258, 3, 4, bits_at),          # BitsPerSample 8,8,8,8 (stored after the IFD)
        (259, 3, 1, 1),                # Compression: none
        (262, 3, 1, 2),                # Photometric: RGB
        (273, 4, 1, data_at),          # StripOffsets
        (277, 3, 1, 4),                # SamplesPerPixel
        (278, 3, 1, canvas.h),         # RowsPerStrip
        (279, 4, 1, len(data)),        # StripByteCounts
        (284, 3, 1, 1),                # PlanarConfiguration: chunky
        (338, 3, 1, 2),                # ExtraSamples: unassociated alpha
    ]
    out = bytearray(b"II*\x00" + struct.pack("<I", bits_offset))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        packed = struct.pack("<H", value) + b"\x00\x00" if kind == 3 and count == 1 else struct.pack("<I", value)
        out += struct.pack("<HHI", tag, kind, count) + packed
    out += struct.pack("<I", 0)
    out += struct.pack("<HHHH", 8, 8, 8, 8)
    out += data
    with open(path, "wb") as f:
        f.write(out)


# Colours
def rgb(hexcode, a=1.0):
    return (int(hexcode[0:2], 16) / 255, int(hexcode[2:4], 16) / 255, int(hexcode[4:6], 16) / 255, a)


BLUE = rgb("3a78c8")
DARK_BLUE = rgb("1f4f8f")
GREEN = rgb("4a9a3a")
GREY = rgb("707070")
DARK = rgb("404040")
WHITE = rgb("ffffff")
FOLDER = rgb("e0b040")
FOLDER_DARK = rgb("b88a20")
PAPER = rgb("f6f6f6")
EDGE = rgb("8a8a8a")


# Shapes (inside tests in picture units)
def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def rounded(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        d1, d2, d3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


def line(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= (width / 2) ** 2
    return inside


def vertical_gradient(top, bottom, height):
    def colour(x, y):
        t = max(0.0, min(1.0, y / height))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(4))
    return colour


# Pictures
def globe(size, colour=BLUE):
    c = Canvas(size, size)
    m = size / 2
    r = size * 0.44
    c.fill(circle(m, m, r), colour)
    w = max(1.0, size / 16)
    line_colour = rgb("ffffff", 0.85)
    c.fill(lambda x, y: circle(m, m, r - w)(x, y) and (abs(x - m) < w / 2 or abs(y - m) < w / 2), line_colour)
    c.fill(lambda x, y: circle(m, m, r - w)(x, y) and abs(((x - m) / (r * 0.5)) ** 2 + ((y - m) / r) ** 2 - 1) < w / r, line_colour)
    c.fill(lambda x, y: circle(m, m, r - w)(x, y) and abs(abs(y - m) - r * 0.5) < w / 2, line_colour)
    c.fill(ring(m, m, r, w), DARK_BLUE)
    return c


def folder(size):
    c = Canvas(size, size)
    s = size / 16
    c.fill(rounded(1 * s, 3 * s, 7 * s, 6 * s, s), FOLDER_DARK)
    c.fill(rounded(1 * s, 4.5 * s, 15 * s, 13.5 * s, s), FOLDER)
    c.fill(rect(1 * s, 4.5 * s, 15 * s, 5.3 * s), FOLDER_DARK)
    return c


def document(size):
    c = Canvas(size, size)
    s = size / 16
    body = lambda x, y: rect(3 * s, 1 * s, 13 * s, 15 * s)(x, y) and not triangle((10 * s, 1 * s), (13 * s, 1 * s), (13 * s, 4 * s))(x, y)
    c.fill(body, EDGE)
    inner = lambda x, y: rect(3.8 * s, 1.8 * s, 12.2 * s, 14.2 * s)(x, y) and not triangle((9.5 * s, 1 * s), (13 * s, 1 * s), (13 * s, 4.5 * s))(x, y)
    c.fill(inner, PAPER)
    for row in (6, 8, 10, 12):
        c.fill(rect(5 * s, row * s, 11 * s, (row + 0.7) * s), rgb("a0a0a0"))
    return c


def library(size):
    c = Canvas(size, size)
    s = size / 16
    for i, colour in enumerate((BLUE, GREEN, rgb("c05030"))):
        x = (2 + i * 4.2) * s
        c.fill(rounded(x, 2 * s, x + 3.4 * s, 14 * s, 0.6 * s), colour)
        c.fill(rect(x + 0.6 * s, 4 * s, x + 2.8 * s, 4.8 * s), rgb("ffffff", 0.8))
    return c


def smart_folder(size):
    c = folder(size)
    s = size / 16
    c.fill(ring(8 * s, 9 * s, 3 * s, 1 * s), rgb("7a5a10"))
    c.fill(line(10 * s, 11 * s, 12.5 * s, 13 * s, 1.2 * s), rgb("7a5a10"))
    return c


def round_button(size, sign, pressed):
    c = Canvas(size, size)
    m = size / 2
    top, bottom = (rgb("e8e8e8"), rgb("c8c8c8")) if not pressed else (rgb("b0b0b0"), rgb("d0d0d0"))
    c.fill(circle(m, m, size * 0.46), EDGE)
    c.fill(circle(m, m, size * 0.46 - 1), vertical_gradient(top, bottom, size))
    arm = size * 0.24
    w = size * 0.12
    c.fill(line(m - arm, m, m + arm, m, w), DARK)
    if sign == "+":
        c.fill(line(m, m - arm, m, m + arm, w), DARK)
    return c


def goto_arrow(size, selected):
    c = Canvas(size, size)
    m = size / 2
    c.fill(circle(m, m, size * 0.45), rgb("ffffff") if selected else GREY)
    arrow = DARK_BLUE if selected else WHITE
    c.fill(line(m - size * 0.2, m, m + size * 0.1, m, size * 0.14), arrow)
    c.fill(triangle((m, m - size * 0.22), (m + size * 0.26, m), (m, m + size * 0.22)), arrow)
    return c


def gray_face(width, height, part, pressed):
    c = Canvas(width, height)
    top, bottom = (rgb("fbfbfb"), rgb("dcdcdc")) if not pressed else (rgb("c4c4c4"), rgb("dedede"))
    r = height * 0.3
    if part == "left":
        shape = rounded(0, 0, width + r + 1, height, r)
        clip = lambda x, y: shape(x, y)
    elif part == "right":
        shape = rounded(-r - 1, 0, width, height, r)
        clip = lambda x, y: shape(x, y)
    else:
        clip = rect(0, 0, width, height)
    c.fill(clip, EDGE)
    inset = 1.0
    if part == "left":
        inner = rounded(inset, inset, width + r + 1, height - inset, r - inset)
    elif part == "right":
        inner = rounded(-r - 1, inset, width - inset, height - inset, r - inset)
    else:
        inner = rect(0, inset, width, height - inset)
    c.fill(inner, vertical_gradient(top, bottom, height))
    return c


def sort_arrow(size, up):
    c = Canvas(size, size)
    s = size / 12
    tri = triangle((2 * s, 8 * s), (10 * s, 8 * s), (6 * s, 3 * s)) if up else triangle((2 * s, 4 * s), (10 * s, 4 * s), (6 * s, 9 * s))
    c.fill(tri, DARK)
    return c


def overflow_arrow(width, height):
    # The tab strip's overflow arrow: a small dark triangle pointing down, its mask in the alpha.
    c = Canvas(width, height)
    c.fill(triangle((0.5, 1.0), (width - 0.5, 1.0), (width / 2, height - 0.5)), DARK)
    return c


def tab_robots(size):
    # A robot's head: the robots.txt page of the site settings.
    c = Canvas(size, size)
    s = size / 16
    c.fill(rect(7.4 * s, 1 * s, 8.6 * s, 4 * s), GREY)
    c.fill(circle(8 * s, 1.6 * s, 1.2 * s), rgb("d04040"))
    c.fill(rounded(2.5 * s, 4 * s, 13.5 * s, 14 * s, 2 * s), GREY)
    c.fill(rounded(3.5 * s, 5 * s, 12.5 * s, 13 * s, 1.5 * s), rgb("c8d4e0"))
    c.fill(circle(6 * s, 8 * s, 1.3 * s), DARK_BLUE)
    c.fill(circle(10 * s, 8 * s, 1.3 * s), DARK_BLUE)
    c.fill(rect(5.5 * s, 10.8 * s, 10.5 * s, 11.8 * s), DARK)
    return c


def tab_sitemap(size):
    # Three linked pages: the sitemap page.
    c = Canvas(size, size)
    s = size / 16
    c.fill(rect(7.4 * s, 5 * s, 8.6 * s, 9 * s), GREY)
    c.fill(rect(3.4 * s, 8.4 * s, 12.6 * s, 9.6 * s), GREY)
    c.fill(rect(3.4 * s, 8.4 * s, 4.6 * s, 11 * s), GREY)
    c.fill(rect(11.4 * s, 8.4 * s, 12.6 * s, 11 * s), GREY)
    for x0, y0 in ((5.5, 1), (1.5, 10.5), (9.5, 10.5)):
        c.fill(rect(x0 * s, y0 * s, (x0 + 5) * s, (y0 + 4.5) * s), EDGE)
        c.fill(rect((x0 + 0.7) * s, (y0 + 0.7) * s, (x0 + 4.3) * s, (y0 + 3.8) * s), PAPER)
        c.fill(rect((x0 + 1.3) * s, (y0 + 1.8) * s, (x0 + 3.7) * s, (y0 + 2.5) * s), BLUE)
    return c


def tab_code(size):
    # Angle brackets and a slash: the head and footer code page.
    c = Canvas(size, size)
    s = size / 16
    w = 1.6 * s
    c.fill(line(6 * s, 3.5 * s, 1.8 * s, 8 * s, w), DARK_BLUE)
    c.fill(line(1.8 * s, 8 * s, 6 * s, 12.5 * s, w), DARK_BLUE)
    c.fill(line(10 * s, 3.5 * s, 14.2 * s, 8 * s, w), DARK_BLUE)
    c.fill(line(14.2 * s, 8 * s, 10 * s, 12.5 * s, w), DARK_BLUE)
    c.fill(line(9.2 * s, 2.5 * s, 6.8 * s, 13.5 * s, w * 0.8), GREEN)
    return c


def website_local(size):
    c = Canvas(size, size)
    s = size / 32
    c.fill(rounded(3 * s, 5 * s, 29 * s, 23 * s, 1.5 * s), DARK)
    c.fill(rect(5 * s, 7 * s, 27 * s, 21 * s), vertical_gradient(rgb("dfefff"), rgb("a8cdf0"), size))
    c.fill(rect(13 * s, 23 * s, 19 * s, 27 * s), GREY)
    c.fill(rounded(9 * s, 26 * s, 23 * s, 28.5 * s, 1 * s), DARK)
    c.fill(rect(7 * s, 9 * s, 25 * s, 11 * s), BLUE)
    for row in (13, 16):
        c.fill(rect(7 * s, row * s, 20 * s, (row + 1.2) * s), rgb("6f8fb0"))
    return c


def network(size):
    c = globe(size, GREEN)
    s = size / 32
    c.fill(circle(24 * s, 24 * s, 6 * s), WHITE)
    c.fill(circle(24 * s, 24 * s, 5 * s), BLUE)
    c.fill(line(21 * s, 24 * s, 27 * s, 24 * s, 1.4 * s), WHITE)
    c.fill(triangle((25 * s, 21 * s), (28 * s, 24 * s), (25 * s, 27 * s)), WHITE)
    return c


def import_csv(size):
    c = document(size)
    s = size / 16
    c.fill(rect(4.5 * s, 5.5 * s, 11.5 * s, 12.5 * s), PAPER)
    for col in (4.5, 7, 9.5):
        for row in (5.5, 8, 10.5):
            c.fill(rect((col + 0.2) * s, (row + 0.2) * s, (col + 2.1) * s, (row + 2.0) * s), rgb("9fd29a"))
    c.fill(line(1 * s, 14 * s, 6 * s, 9 * s, 1.6 * s), GREEN)
    c.fill(triangle((3 * s, 8.5 * s), (7 * s, 8 * s), (6.5 * s, 12 * s)), GREEN)
    return c


def spinner(size, frame, frames=24):
    c = Canvas(size, size)
    m = size / 2
    spokes = 12
    for i in range(spokes):
        angle = 2 * math.pi * i / spokes
        age = (frame * spokes / frames - i) % spokes
        alpha = 1.0 - age / spokes * 0.85
        x0, y0 = m + math.sin(angle) * size * 0.22, m - math.cos(angle) * size * 0.22
        x1, y1 = m + math.sin(angle) * size * 0.42, m - math.cos(angle) * size * 0.42
        c.fill(line(x0, y0, x1, y1, size * 0.1), rgb("505050", alpha))
    return c


def polygon(points):
    """A convex polygon, its points in drawing order."""
    def inside(x, y):
        sign = 0
        for i, (px, py) in enumerate(points):
            qx, qy = points[(i + 1) % len(points)]
            d = (qx - px) * (y - py) - (qy - py) * (x - px)
            if d != 0:
                if sign == 0:
                    sign = 1 if d > 0 else -1
                elif (d > 0) != (sign > 0):
                    return False
        return True
    return inside


# Report pictures: the advisor's message kinds (caution, tip, ok, stop) and the section arrow.
def caution(size):
    c = Canvas(size, size)
    s = size / 32
    c.fill(triangle((16 * s, 2 * s), (30.5 * s, 28.5 * s), (1.5 * s, 28.5 * s)), rgb("b07800"))
    c.fill(triangle((16 * s, 5 * s), (28 * s, 27 * s), (4 * s, 27 * s)), vertical_gradient(rgb("ffd84a"), rgb("f2a900"), size))
    c.fill(line(16 * s, 11 * s, 16 * s, 19.5 * s, 3.2 * s), DARK)
    c.fill(circle(16 * s, 23.8 * s, 1.8 * s), DARK)
    return c


def tip(size):
    c = Canvas(size, size)
    s = size / 32
    c.fill(circle(16 * s, 16 * s, 14.5 * s), DARK_BLUE)
    c.fill(circle(16 * s, 16 * s, 13 * s), vertical_gradient(rgb("6aa6ea"), BLUE, size))
    c.fill(circle(16 * s, 9.5 * s, 2.2 * s), WHITE)
    c.fill(rounded(13.8 * s, 13.5 * s, 18.2 * s, 24.5 * s, 1 * s), WHITE)
    return c


def smiley(size):
    c = Canvas(size, size)
    s = size / 32
    c.fill(circle(16 * s, 16 * s, 14.5 * s), rgb("2f7a24"))
    c.fill(circle(16 * s, 16 * s, 13 * s), vertical_gradient(rgb("8fd46a"), GREEN, size))
    c.fill(circle(11 * s, 12.5 * s, 2 * s), DARK)
    c.fill(circle(21 * s, 12.5 * s, 2 * s), DARK)
    smile = ring(16 * s, 15 * s, 8.5 * s, 2.2 * s)
    c.fill(lambda x, y: smile(x, y) and y > 18 * s, DARK)
    return c


def stop(size):
    c = Canvas(size, size)
    s = size / 32
    m = 16 * s

    def octagon(r):
        return polygon([(m + r * math.cos(math.pi / 8 + i * math.pi / 4), m + r * math.sin(math.pi / 8 + i * math.pi / 4))
                        for i in range(8)])
    c.fill(octagon(15 * s), rgb("8a1010"))
    c.fill(octagon(13.4 * s), vertical_gradient(rgb("f05a4a"), rgb("c81e1e"), size))
    c.fill(rounded(8 * s, 13.8 * s, 24 * s, 18.2 * s, 1 * s), WHITE)
    return c


def dir_arrow_opened(width, height):
    c = Canvas(width, height)
    sx, sy = width / 10, height / 8
    c.fill(triangle((1 * sx, 1.5 * sy), (9 * sx, 1.5 * sy), (5 * sx, 6.5 * sy)), rgb("505050"))
    return c


# Drawn controls: the add/remove pair, the picture push button, the segment caps, the popup
# button's caption inset and the application icon.
def add_remove_half(width, height, sign, look, scale):
    """One half of the add/remove pair: a square face with a + or - sign; the remove half has the
    divider on its left edge. look is "normal", "disabled" or "pressed"."""
    c = Canvas(width, height)
    s = scale
    top, bottom = {"normal": (rgb("fdfdfd"), rgb("e6e6e6")), "disabled": (rgb("f7f7f7"), rgb("efefef")),
                   "pressed": (rgb("bcbcbc"), rgb("cfcfcf"))}[look]
    c.fill(rect(0, 0, width, height), rgb("a5a5a5"))
    # The pair is framed as one unit: the add half has no right edge, the remove half's left edge divides.
    c.fill(rect(s, s, width if sign == "+" else width - s, height - s), vertical_gradient(top, bottom, height))
    ink = rgb("b4b4b4") if look == "disabled" else rgb("4a4a4a")
    m_x, m_y = width / 2, height / 2
    arm, w = 4.0 * s, 1.6 * s
    c.fill(line(m_x - arm, m_y, m_x + arm, m_y, w), ink)
    if sign == "+":
        c.fill(line(m_x, m_y - arm, m_x, m_y + arm, w), ink)
    return c


def field_button(width, height, look, scale):
    """The picture push button: a rounded face with a pencil."""
    c = Canvas(width, height)
    s = scale
    top, bottom = {"normal": (rgb("fdfdfd"), rgb("e2e2e2")), "disabled": (rgb("f6f6f6"), rgb("eeeeee")),
                   "pressed": (rgb("b8b8b8"), rgb("cccccc"))}[look]
    c.fill(rounded(0, 0, width, height, 4 * s), rgb("a5a5a5"))
    c.fill(rounded(s, s, width - s, height - s, 3 * s), vertical_gradient(top, bottom, height))
    ink = rgb("b8b8b8") if look == "disabled" else rgb("4a4a4a")
    c.fill(line(7 * s, 15 * s, 15 * s, 7 * s, 2.4 * s), ink)
    c.fill(triangle((5.5 * s, 16.5 * s), (6 * s, 13.5 * s), (8.5 * s, 16 * s)), ink)
    return c


def segment_cap(width, height, part, pressed):
    """The segmented bar's rollover (pressed False) and pressed pictures: a dark capsule in three parts."""
    c = Canvas(width, height)
    # Opaque: the middle and the caps overlap by a column.
    colour = rgb("5d6b82") if pressed else rgb("8793a6")
    r = height / 2 - 1
    if part == "left":
        c.fill(rounded(0, 1, width + r + 2, height - 1, r), colour)
    elif part == "right":
        c.fill(rounded(-r - 2, 1, width, height - 1, r), colour)
    else:
        c.fill(rect(0, 1, width, height - 1), colour)
    return c


def app_icon(size):
    """The application's icon: a magnifying glass over a blue page of lines."""
    c = Canvas(size, size)
    u = size / 128
    c.fill(rounded(14 * u, 8 * u, 100 * u, 118 * u, 10 * u), rgb("c9d6ea"))
    c.fill(rounded(16 * u, 10 * u, 98 * u, 116 * u, 9 * u), vertical_gradient(rgb("ffffff"), rgb("e7eef8"), size))
    for i in range(6):
        y = (28 + 13 * i) * u
        c.fill(line(28 * u, y, (84 - (i % 3) * 12) * u, y, 4 * u), rgb("9fb4d6"))
    c.fill(circle(78 * u, 70 * u, 30 * u), rgb("1f4f8f"))
    c.fill(circle(78 * u, 70 * u, 23 * u), vertical_gradient(rgb("7fb6ee"), rgb("2d72c4"), size))
    c.fill(line(99 * u, 92 * u, 118 * u, 112 * u, 12 * u), rgb("1f4f8f"))
    return c



def save_rows_png(rows, width, height, path):
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def drawn_control_pictures(out):
    # Only its width is used: the caption inset of menu buttons, small enough to keep the caption off the arrow.
    pngs = {"mask_left.png": Canvas(6, 16)}
    for look, plain, retina in (("normal", "", ""), ("disabled", "Disabled", "-disabled"), ("pressed", "Pressed", "-down")):
        pngs["PicAdd%s.png" % plain] = add_remove_half(23, 22, "+", look, 1)
        pngs["PicAdd%s-@2X.png" % retina] = add_remove_half(46, 44, "+", look, 2)
        pngs["PicRemove%s.png" % plain] = add_remove_half(22, 22, "-", look, 1)
        pngs["PicField%s.png" % plain] = field_button(23, 22, look, 1)
        pngs["PicPrefs%s-@2x.png" % {"normal": "", "disabled": "-Disabled", "pressed": "-Pressed"}[look]] = \
            field_button(46, 44, look, 2)
    pngs["PicRemove-@2x.png"] = add_remove_half(46, 44, "-", "normal", 2)
    pngs["PicRemove-Disabled-@2x.png"] = add_remove_half(46, 44, "-", "disabled", 2)
    pngs["PicRemove-down-@2X.png"] = add_remove_half(46, 44, "-", "pressed", 2)
    for name, canvas in pngs.items():
        save_png(canvas, os.path.join(out, name))
    for kind, pressed in (("Rollover", False), ("Pressed", True)):
        for part, suffix, width in (("left", "L", 12), ("mid", "Fill", 1), ("right", "R", 12)):
            save_tiff(segment_cap(width, 17, part, pressed), os.path.join(out, "SearchTypeButton-%s%s.tiff" % (kind, suffix)))
    icon = app_icon(256)
    rows = icon.rgba_rows()
    # AppIcon is opaque (its transparency lives in AppIconMask): the background is white.
    opaque = []
    for row in rows:
        line_ = bytearray()
        for x in range(icon.w):
            r, g, b, a = row[4 * x:4 * x + 4]
            line_ += bytes([round(r * a / 255 + 255 - a), round(g * a / 255 + 255 - a), round(b * a / 255 + 255 - a), 255])
        opaque.append(bytes(line_))
    save_rows_png(opaque, icon.w, icon.h, os.path.join(out, "AppIcon.png"))
    mask = [bytes(v for x in range(icon.w) for v in (255 - row[4 * x + 3],) * 3 + (255,)) for row in rows]
    save_rows_png(mask, icon.w, icon.h, os.path.join(out, "AppIconMask.png"))
# Window bases and system widgets: the action bar's backgrounds and the spy toolbar's icons.
def action_bar(width, height, pressed):
    c = Canvas(width, height)
    top, bottom = (rgb("c9c9c9"), rgb("b1b1b1")) if pressed else (rgb("f6f6f6"), rgb("d6d6d6"))
    c.fill(rect(0, 0, width, height), vertical_gradient(top, bottom, height))
    c.fill(rect(0, 0, width, height / 23), rgb("b5b5b5"))
    return c


def play_icon(size):
    c = Canvas(size, size)
    s = size / 32
    c.fill(circle(16 * s, 16 * s, 14 * s), vertical_gradient(rgb("6cc04a"), rgb("3a8a2a"), size))
    c.fill(ring(16 * s, 16 * s, 14 * s, 1.2 * s), rgb("2d6e20"))
    c.fill(triangle((12 * s, 9 * s), (24 * s, 16 * s), (12 * s, 23 * s)), WHITE)
    return c


def reload_icon(size):
    c = Canvas(size, size)
    s = size / 32
    m = 16 * s
    r = 10 * s
    w = 3.4 * s

    def arc(x, y):
        d = math.hypot(x - m, y - m)
        angle = math.degrees(math.atan2(y - m, x - m)) % 360
        return abs(d - r) <= w / 2 and not (280 <= angle <= 350)
    c.fill(circle(m, m, 15 * s), rgb("ffffff", 0.0))
    c.fill(arc, BLUE)
    c.fill(triangle((m + 4 * s, 1.5 * s), (m + 11.5 * s, 6.5 * s), (m + 4 * s, 12 * s)), BLUE)
    return c


def window_base_pictures(out):
    pngs = {
        "background-@2x.png": action_bar(8, 46, False),
        "actionbar-down.png": action_bar(8, 23, True),
        "play.png": play_icon(32),
        "play2x.png": play_icon(64),
        "reloadnew.png": reload_icon(32),
        "reload2x.png": reload_icon(64),
    }
    for name, canvas in pngs.items():
        save_png(canvas, os.path.join(out, name))
    save_tiff(action_bar(8, 23, False), os.path.join(out, "ActionBar.tiff"))


# The local analysis window's toolbar: drawn at 32 pixels and at 64 for double-density displays.
def website_files(size):
    c = document(size)
    s = size / 16
    g = globe(int(size * 0.6))
    # the globe in the document's lower right corner
    ox, oy = int(size * 0.4), int(size * 0.4)
    for y in range(g.H):
        for x in range(g.W):
            p = g.px[y * g.W + x]
            if p[3] > 0:
                c._blend(x + ox * SS, y + oy * SS, (p[0], p[1], p[2], p[3]))
    return c


def key_icon(size):
    c = Canvas(size, size)
    s = size / 16
    gold, dark = rgb("e0b040"), rgb("8a6a10")
    c.fill(circle(5 * s, 6 * s, 4 * s), dark)
    c.fill(circle(5 * s, 6 * s, 3.2 * s), gold)
    c.fill(circle(4.2 * s, 5.2 * s, 1.1 * s), WHITE)
    c.fill(line(7.5 * s, 8.5 * s, 14 * s, 15 * s, 2.2 * s), dark)
    c.fill(line(7.8 * s, 8.8 * s, 13.8 * s, 14.8 * s, 1.2 * s), gold)
    c.fill(line(11 * s, 12 * s, 12.6 * s, 10.4 * s, 1.6 * s), dark)
    c.fill(line(13 * s, 14 * s, 14.4 * s, 12.6 * s, 1.6 * s), dark)
    return c


def binoculars_icon(size):
    c = Canvas(size, size)
    s = size / 16
    body, glass = rgb("404850"), rgb("7fb0e0")
    for cx in (4.5, 11.5):
        c.fill(rounded((cx - 2.2) * s, 2.5 * s, (cx + 2.2) * s, 9 * s, 1 * s), body)
        c.fill(circle(cx * s, 11 * s, 3.6 * s), body)
        c.fill(circle(cx * s, 11 * s, 2.5 * s), glass)
        c.fill(circle((cx - 0.8) * s, 10.2 * s, 0.8 * s), rgb("ffffff", 0.8))
    c.fill(rect(6.5 * s, 5 * s, 9.5 * s, 8.5 * s), body)
    return c


def gear_icon(size):
    c = Canvas(size, size)
    s = size / 16
    m = 8 * s
    metal, dark = rgb("9aa4b0"), rgb("505860")

    def teeth(x, y):
        a = math.atan2(y - m, x - m)
        r = math.hypot(x - m, y - m)
        tooth = (math.cos(a * 8) > 0.2)
        return r <= (7.2 if tooth else 5.8) * s
    c.fill(teeth, dark)
    c.fill(lambda x, y: teeth(x, y) and math.hypot(x - m, y - m) <= 6.6 * s and
           (math.cos(math.atan2(y - m, x - m) * 8) > 0.2 or math.hypot(x - m, y - m) <= 5.2 * s), metal)
    c.fill(circle(m, m, 2.6 * s), dark)
    c.fill(circle(m, m, 1.8 * s), WHITE)
    return c


def publish_icon(size):
    c = globe(size)
    s = size / 16
    arrow = GREEN
    c.fill(line(11.5 * s, 15 * s, 11.5 * s, 8.5 * s, 2.2 * s), rgb("ffffff"))
    c.fill(triangle((7.6 * s, 9.6 * s), (15.4 * s, 9.6 * s), (11.5 * s, 4.8 * s)), rgb("ffffff"))
    c.fill(line(11.5 * s, 14.5 * s, 11.5 * s, 9 * s, 1.4 * s), arrow)
    c.fill(triangle((8.6 * s, 9.4 * s), (14.4 * s, 9.4 * s), (11.5 * s, 5.8 * s)), arrow)
    return c


def question_icon(size):
    c = Canvas(size, size)
    s = size / 16
    m = 8 * s
    c.fill(circle(m, m, 7.2 * s), DARK_BLUE)
    c.fill(circle(m, m, 6.4 * s), vertical_gradient(rgb("6aa0e0"), BLUE, size))
    w = 1.6 * s

    def hook(x, y):
        r = math.hypot(x - m, y - 6 * s)
        a = math.degrees(math.atan2(y - 6 * s, x - m))
        return abs(r - 2.4 * s) <= w / 2 and not (60 < a < 150)
    c.fill(hook, WHITE)
    c.fill(line(m, 8.4 * s, m, 10 * s, w), WHITE)
    c.fill(circle(m, 12.3 * s, 1 * s), WHITE)
    return c


def toolbar_pictures(out):
    # "website.png" is the start window's picture already: the double-density "Projects" icon has a name
    # of its own.
    pictures = {
        "website files.png": website_files(32), "website files@2x.png": website_files(64),
        "47.png": key_icon(32), "keywords.png": key_icon(64),
        "027.png": binoculars_icon(32), "binoculars.png": binoculars_icon(64),
        "site settings1.png": gear_icon(32), "site settings.png": gear_icon(64),
        "website publish1.png": publish_icon(32), "website publish.png": publish_icon(64),
        "questionmark.png": question_icon(32), "questionmark2x.png": question_icon(64),
    }
    for name, canvas in pictures.items():
        save_png(canvas, os.path.join(out, name))


def sliders_icon(size):
    """The preferences' General item: three sliders with their knobs."""
    c = Canvas(size, size)
    s = size / 16
    track, knob, rim = rgb("7a8694"), rgb("f4f6f8"), rgb("4a5460")
    for row, at in ((4, 5), (8, 10.5), (12, 7)):
        c.fill(rounded(2 * s, (row - 0.7) * s, 14 * s, (row + 0.7) * s, 0.7 * s), track)
        c.fill(circle(at * s, row * s, 1.9 * s), rim)
        c.fill(circle(at * s, row * s, 1.3 * s), knob)
    return c


def down_arrow(c, cx, top, bottom, s, colour):
    c.fill(line(cx, top, cx, bottom - 2.6 * s, 2.0 * s), colour)
    c.fill(triangle((cx - 2.8 * s, bottom - 3.2 * s), (cx + 2.8 * s, bottom - 3.2 * s), (cx, bottom)), colour)


def globe_download_icon(size):
    """Downloading Websites: a globe with a green arrow into it."""
    c = globe(size)
    s = size / 16
    c.fill(line(11.5 * s, 4.5 * s, 11.5 * s, 11 * s, 3.4 * s), WHITE)
    c.fill(triangle((7.4 * s, 10 * s), (15.6 * s, 10 * s), (11.5 * s, 15.6 * s)), WHITE)
    down_arrow(c, 11.5 * s, 5 * s, 14.8 * s, s, GREEN)
    return c


def cloud_download_icon(size):
    """FTP Downloads: a cloud (the server) with an arrow down from it."""
    c = Canvas(size, size)
    s = size / 16
    body, edge = rgb("dfe9f5"), rgb("5b7fa8")
    parts = (circle(5.5 * s, 7.5 * s, 3.0 * s), circle(9.5 * s, 6 * s, 3.8 * s), circle(12.5 * s, 8.5 * s, 2.6 * s),
             rounded(2.5 * s, 7.5 * s, 15 * s, 11 * s, 1.7 * s))
    grown = (circle(5.5 * s, 7.5 * s, 3.7 * s), circle(9.5 * s, 6 * s, 4.5 * s), circle(12.5 * s, 8.5 * s, 3.3 * s),
             rounded(1.8 * s, 6.8 * s, 15.7 * s, 11.7 * s, 2.2 * s))
    c.fill(lambda x, y: any(p(x, y) for p in grown), edge)
    c.fill(lambda x, y: any(p(x, y) for p in parts), body)
    c.fill(line(8.5 * s, 8 * s, 8.5 * s, 12.5 * s, 3.4 * s), WHITE)
    c.fill(triangle((4.6 * s, 11.4 * s), (12.4 * s, 11.4 * s), (8.5 * s, 16 * s)), WHITE)
    down_arrow(c, 8.5 * s, 8.5 * s, 15.4 * s, s, BLUE)
    return c


def preference_pictures(out):
    # The preferences window's toolbar: 32 pixels, and 64 for double-density displays (names as the window
    # asks for them, "downlaod" included).
    save_png(sliders_icon(32), os.path.join(out, "GeneralPreferences.png"))
    save_png(sliders_icon(64), os.path.join(out, "general64.png"))
    save_tiff(globe_download_icon(32), os.path.join(out, "import.tif"))
    save_png(globe_download_icon(64), os.path.join(out, "globe downlaod64.png"))
    save_png(cloud_download_icon(32), os.path.join(out, "Globe-Settings.png"))
    save_png(cloud_download_icon(64), os.path.join(out, "cloud download64.png"))
def project_file(size):
    """A project file: a page with a small blue database drum at its lower right, inside 14 of the 16
    units so that the row's text after it keeps a gap."""
    c = Canvas(size, size)
    s = size / 16
    body = lambda x, y: rect(1.5 * s, 1 * s, 10.5 * s, 14.5 * s)(x, y) and not triangle((8 * s, 1 * s), (10.5 * s, 1 * s), (10.5 * s, 3.5 * s))(x, y)
    c.fill(body, EDGE)
    inner = lambda x, y: rect(2.3 * s, 1.8 * s, 9.7 * s, 13.7 * s)(x, y) and not triangle((7.5 * s, 1 * s), (10.5 * s, 1 * s), (10.5 * s, 4 * s))(x, y)
    c.fill(inner, PAPER)
    for row in (5, 7, 9):
        c.fill(rect(3.5 * s, row * s, 8.5 * s, (row + 0.7) * s), rgb("a0a0a0"))
    c.fill(rounded(6.5 * s, 8 * s, 13.5 * s, 15 * s, 1.2 * s), DARK_BLUE)
    c.fill(rounded(7.2 * s, 8.7 * s, 12.8 * s, 14.3 * s, 0.9 * s), BLUE)
    for row in (10.5, 12.5):
        c.fill(rect(7.2 * s, row * s, 12.8 * s, (row + 0.5) * s), DARK_BLUE)
    return c


def cloud(c, s, colour):
    c.fill(circle(12 * s, 18 * s, 6 * s), colour)
    c.fill(circle(19 * s, 13.5 * s, 8 * s), colour)
    c.fill(circle(25 * s, 18.5 * s, 5.5 * s), colour)
    c.fill(rounded(6 * s, 16 * s, 30.5 * s, 24 * s, 4 * s), colour)


def wizard_down_arrow(c, s, cx, top, bottom, colour, width=2.6):
    c.fill(rect((cx - width) * s, top * s, (cx + width) * s, (bottom - 3.5) * s), colour)
    c.fill(triangle(((cx - 5.5) * s, (bottom - 4) * s), ((cx + 5.5) * s, (bottom - 4) * s), (cx * s, (bottom + 1) * s)), colour)


def add_folder(size):
    c = folder(size)
    s = size / 32
    c.fill(circle(23 * s, 22 * s, 7.5 * s), WHITE)
    c.fill(circle(23 * s, 22 * s, 6.3 * s), GREEN)
    c.fill(rect(19.5 * s, 21.1 * s, 26.5 * s, 22.9 * s), WHITE)
    c.fill(rect(22.1 * s, 18.5 * s, 23.9 * s, 25.5 * s), WHITE)
    return c


def cloud_download(size):
    c = Canvas(size, size)
    s = size / 32
    cloud(c, s, rgb("5d7fa8"))
    cloud(c, s * 0.94, rgb("8fb3dc"))
    wizard_down_arrow(c, s, 18, 12, 29, WHITE, 3.2)
    wizard_down_arrow(c, s, 18, 13, 27.5, DARK_BLUE, 2.0)
    return c


def globe_download(size):
    c = globe(size)
    s = size / 32
    c.fill(circle(23 * s, 23 * s, 8 * s), WHITE)
    c.fill(circle(23 * s, 23 * s, 6.8 * s), GREEN)
    wizard_down_arrow(c, s * 0.5, 46, 35, 57, WHITE, 2.6)
    return c


def project_type_icon(size):
    """The project file's icon in file managers: a page with a turned corner and the application's
    magnifying glass at its lower right. Below 32 pixels the page has fewer, thicker lines and the glass
    no rim, so that it stays legible at the size it is shown."""
    c = Canvas(size, size)
    u = size / 128
    small = size < 32
    corner = 30 * u
    page = lambda x, y: rect(18 * u, 4 * u, 110 * u, 124 * u)(x, y) and not triangle((110 * u - corner, 4 * u), (110 * u, 4 * u), (110 * u, 4 * u + corner))(x, y)
    c.fill(page, EDGE)
    inset = max(1.0, 3 * u)
    inner = lambda x, y: rect(18 * u + inset, 4 * u + inset, 110 * u - inset, 124 * u - inset)(x, y) and \
        not triangle((110 * u - corner - inset, 4 * u), (110 * u, 4 * u), (110 * u, 4 * u + corner + inset))(x, y)
    c.fill(inner, PAPER)
    c.fill(triangle((110 * u - corner, 4 * u), (110 * u - corner, 4 * u + corner), (110 * u, 4 * u + corner)), rgb("c9d6ea"))
    rows = (36, 60) if small else (40, 54, 68, 82)
    for i, row in enumerate(rows):
        c.fill(rect(32 * u, row * u, (86 - (i % 2) * 20) * u, (row + (12 if small else 6)) * u), rgb("9fb4d6"))
    if small:
        c.fill(circle(82 * u, 90 * u, 26 * u), DARK_BLUE)
        c.fill(line(96 * u, 106 * u, 122 * u, 124 * u, 18 * u), DARK_BLUE)
    else:
        c.fill(circle(80 * u, 88 * u, 26 * u), rgb("1f4f8f"))
        c.fill(circle(80 * u, 88 * u, 20 * u), vertical_gradient(rgb("7fb6ee"), rgb("2d72c4"), size))
        c.fill(line(98 * u, 106 * u, 118 * u, 124 * u, 10 * u), rgb("1f4f8f"))
    return c


def desktop_pictures(out):
    # The project file type's icon in the desktop's icon theme, one drawing for each size a file manager asks.
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        folder_ = os.path.join(out, "desktop", "icons", "hicolor", "%dx%d" % (size, size), "mimetypes")
        os.makedirs(folder_, exist_ok=True)
        save_png(project_type_icon(size), os.path.join(folder_, "application-x-orvanta-project.png"))


def app_icon_16():
    """The application's icon drawn for 16 pixels: the page, two whole-pixel lines and a glass whose rim
    and handle fall on pixel edges, where the 128-unit drawing scaled down would blur to a smudge."""
    c = Canvas(16, 16)
    c.fill(rect(1, 0, 12, 16), rgb("8ea6c8"))
    c.fill(rect(2, 1, 11, 15), rgb("ffffff"))
    for y in (3, 5):
        c.fill(rect(3, y, 9, y + 1), rgb("9fb4d6"))
    c.fill(circle(9.5, 9, 4.5), rgb("1f4f8f"))
    c.fill(circle(9.5, 9, 3), rgb("4d8fdc"))
    c.fill(line(12.5, 12, 15.2, 14.7, 2.2), rgb("1f4f8f"))
    return c


def app_icon_svg():
    """The application's icon as SVG, from the same shapes and colours as app_icon (128 units)."""
    lines = "".join(
        '<line x1="28" y1="%d" x2="%d" y2="%d" stroke="#9fb4d6" stroke-width="4" stroke-linecap="round"/>'
        % (28 + 13 * i, 84 - (i % 3) * 12, 28 + 13 * i) for i in range(6))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">'
        '<defs>'
        '<linearGradient id="paper" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#e7eef8"/></linearGradient>'
        '<linearGradient id="glass" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#7fb6ee"/><stop offset="1" stop-color="#2d72c4"/></linearGradient>'
        '</defs>'
        '<rect x="14" y="8" width="86" height="110" rx="10" fill="#c9d6ea"/>'
        '<rect x="16" y="10" width="82" height="106" rx="9" fill="url(#paper)"/>'
        + lines +
        '<circle cx="78" cy="70" r="30" fill="#1f4f8f"/>'
        '<circle cx="78" cy="70" r="23" fill="url(#glass)"/>'
        '<line x1="99" y1="92" x2="118" y2="112" stroke="#1f4f8f" stroke-width="12" stroke-linecap="round"/>'
        '</svg>\n')


def desktop_app_icons(out):
    # The application's own icon beside the sizes tools/shellpictures makes: the 16-pixel one drawn for
    # its size, and a scalable one for desktops that draw icons at any size.
    apps = os.path.join(out, "desktop", "icons", "hicolor")
    os.makedirs(os.path.join(apps, "16x16", "apps"), exist_ok=True)
    save_png(app_icon_16(), os.path.join(apps, "16x16", "apps", "orvanta.png"))
    os.makedirs(os.path.join(apps, "scalable", "apps"), exist_ok=True)
    with open(os.path.join(apps, "scalable", "apps", "orvanta.svg"), "w", encoding="utf-8") as f:
        f.write(app_icon_svg())


def project_list_pictures(out):
    # The project list's row icon (16 and 32 pixels) and the wizard's tiles (shown at 64 points).
    pictures = {
        "file.png": project_file(16), "file1.png": project_file(32),
        "add folder.png": add_folder(128), "cloud download.png": cloud_download(128),
        "globe download.png": globe_download(128),
    }
    for name, canvas in pictures.items():
        save_png(canvas, os.path.join(out, name))


def spy_filter_funnel(size):
    # The filter editor's icon: a funnel over a list of rows.
    c = Canvas(size, size)
    s = size / 32
    for row in range(3):
        y = (4 + row * 5) * s
        c.fill(rounded(3 * s, y, 29 * s, y + 3 * s, 1 * s), rgb("c8d0dc"))
    funnel = lambda x, y: triangle((8 * s, 12 * s), (26 * s, 12 * s), (17 * s, 22 * s))(x, y) or rect(15 * s, 21 * s, 19 * s, 29 * s)(x, y)
    c.fill(funnel, DARK_BLUE)
    inner = lambda x, y: triangle((10.5 * s, 13.2 * s), (23.5 * s, 13.2 * s), (17 * s, 20.5 * s))(x, y) or rect(16 * s, 21 * s, 18 * s, 28 * s)(x, y)
    c.fill(inner, BLUE)
    return c


def spy_filter_pictures(out):
    # The groups list's icons for double-density displays, drawn at half their size there; the filter
    # editor's icon at 32 pixels and at 64 for double-density displays.
    pictures = {"settings32.png": smart_folder(32), "folder32.png": folder(32), "library32.png": library(32),
                "action32.png": spy_filter_funnel(32), "action2x.png": spy_filter_funnel(64)}
    for name, canvas in pictures.items():
        save_png(canvas, os.path.join(out, name))


# The spy window's "Reports" toolbar item: a report sheet with a small bar chart, 32 and 64 pixels.
def spy_window_reports_pictures(out):
    def reports_icon(size):
        c = Canvas(size, size)
        s = size / 32
        c.fill(rounded(6 * s, 3 * s, 26 * s, 29 * s, 2 * s), rgb("8a8a8a"))
        c.fill(rounded(7 * s, 4 * s, 25 * s, 28 * s, 1.5 * s), rgb("ffffff"))
        for i, (height, colour) in enumerate(((7, "3a8a2a"), (12, "2f6fc4"), (9, "e08a1e"), (15, "c43b3b"))):
            x0 = (9.5 + i * 3.8) * s
            c.fill(rect(x0, (25 - height) * s, x0 + 2.6 * s, 25 * s), rgb(colour))
        c.fill(rect(8.5 * s, 25 * s, 23.5 * s, 25.8 * s), rgb("555555"))
        return c
    save_png(reports_icon(32), os.path.join(out, "reports-toolbar.png"))
    save_png(reports_icon(64), os.path.join(out, "reports-toolbar@2x.png"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    os.makedirs(out, exist_ok=True)
    pngs = {
        "websitelocal.png": website_local(64),
        "network.png": network(64),
        "Globe.png": globe(32),
        "plus-button.png": round_button(20, "+", False),
        "plus-button-down.png": round_button(20, "+", True),
        "remove-button.png": round_button(20, "-", False),
        "remove-button-down.png": round_button(20, "-", True),
        "goto-normal.png": goto_arrow(14, False),
        "goto-selected.png": goto_arrow(14, True),
        "gray-norm-left.png": gray_face(12, 17, "left", False),
        "gray-norm-mid.png": gray_face(1, 17, "mid", False),
        "gray-norm-right.png": gray_face(12, 17, "right", False),
        "gray-press-left.png": gray_face(12, 17, "left", True),
        "gray-press-mid.png": gray_face(1, 17, "mid", True),
        "gray-press-right.png": gray_face(12, 17, "right", True),
        "small-folder.png": folder(16),
        "file-small.png": document(16),
        "library-small.png": library(16),
        "smart-small.png": smart_folder(16),
        "import-csv.png": import_csv(32),
        "header-sort-up.png": sort_arrow(12, True),
        "header-sort-down.png": sort_arrow(12, False),
        "arrow.png": overflow_arrow(9, 6),
        # the page list's icons on double-density screens (drawn at 16 x 16 points)
        "globe32.png": globe(32),
        "fileicon2x.png": document(32),
        "folder32x2x.png": folder(32),
    }
    # The site-settings tabs' icons, 16 pixels and 32 for double-density displays.
    for kind, draw in (("domain", globe), ("robots", tab_robots), ("sitemap", tab_sitemap), ("code", tab_code)):
        for size in (16, 32):
            pngs["tab-%s-%d.png" % (kind, size)] = draw(size)
    for name, canvas in pngs.items():
        save_png(canvas, os.path.join(out, name))
    tiffs = {
        "small_globe.tif": globe(16),
        "small_document.tif": document(16),
        "small_folder.tif": folder(16),
    }
    for frame in range(24):
        tiffs["ABIndeterminateSpinner-%d.tiff" % frame] = spinner(16, frame)
    for name, canvas in tiffs.items():
        save_tiff(canvas, os.path.join(out, name))
    # The report pages name these by relative path ("reportimages/caution32.png"); the 64 and -r
    # pictures are for high-density displays and are shown at the same size.
    reports = os.path.join(out, "reportimages")
    os.makedirs(reports, exist_ok=True)
    report_pngs = {"DirArrowOpened.png": dir_arrow_opened(10, 8), "DirArrowOpened-r.png": dir_arrow_opened(20, 16)}
    for kind, draw in (("caution", caution), ("tip", tip), ("smiley", smiley), ("stop", stop)):
        for size in (32, 64):
            report_pngs["%s%d.png" % (kind, size)] = draw(size)
    for name, canvas in report_pngs.items():
        save_png(canvas, os.path.join(reports, name))
    drawn_control_pictures(out)
    window_base_pictures(out)
    toolbar_pictures(out)
    preference_pictures(out)
    project_list_pictures(out)
    desktop_pictures(out)
    spy_filter_pictures(out)
    desktop_app_icons(out)
    spy_window_reports_pictures(out)


if __name__ == "__main__":
    main()
