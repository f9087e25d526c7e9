#!/usr/bin/env python3
"""Draws the button glyphs and the application icon of the editor.

Writes find.png, open.png, save.png (17 x 15), the same glyphs as 24-bit
find.bmp, open.bmp, save.bmp on silver for the Windows window, app-16.png, app-32.png,
app-48.png, app.png (64 x 64), app-128.png, app-256.png, app.ico (16, 32
and 48 pixels) and the same icon drawn as vectors, qev-ban-editor.svg,
beside this script.
Standard library only: shapes are sampled 4 x 4 times per pixel.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # samples per pixel along each axis


class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(w)] for _ in range(h)]

    def fill(self, inside, rgb, alpha=1.0):
        """Paints rgb over every pixel by the share of samples inside the shape."""
        r, g, b = (c / 255.0 for c in rgb)
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(x + (sx + 0.5) / SS, y + (sy + 0.5) / SS):
                            hits += 1
                if not hits:
                    continue
                a = alpha * hits / (SS * SS)
                pr, pg, pb, pa = self.px[y][x]
                na = a + pa * (1 - a)
                if na == 0:
                    continue
                mix = lambda c, pc: (c * a + pc * pa * (1 - a)) / na
                self.px[y][x] = (mix(r, pr), mix(g, pg), mix(b, pb), na)

    def png(self):
        raw = b""
        for row in self.px:
            raw += b"\0" + bytes(
                v for (r, g, b, a) in row for v in (round(r * 255), round(g * 255), round(b * 255), round(a * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))

    def bmp(self, back=(192, 192, 192)):
        """24 bits per pixel over back, bottom row first, rows padded to 4 bytes."""
        stride = (self.w * 3 + 3) & ~3
        pixels = b""
        for row in reversed(self.px):
            line = b""
            for (r, g, b, a) in row:
                line += bytes(round((c * a + k / 255.0 * (1 - a)) * 255) for c, k in ((b, back[2]), (g, back[1]), (r, back[0])))
            pixels += line + b"\0" * (stride - len(line))
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(pixels), 3780, 3780, 0, 0)
        return b"BM" + struct.pack("<IHHI", 14 + len(info) + len(pixels), 0, 0, 14 + len(info)) + info + pixels


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r0, r1):
    return lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1


def segment(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2

    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result

    return inside


def magnifier():
    c = Canvas(17, 15)
    c.fill(segment(9.5, 9.5, 15.2, 13.8, 2.6), (90, 60, 30))
    c.fill(circle(6.5, 6.5, 5.2), (60, 70, 90))
    c.fill(circle(6.5, 6.5, 3.8), (190, 225, 250))
    c.fill(circle(5.3, 5.2, 1.3), (255, 255, 255), 0.8)
    return c


def opening_folder():
    c = Canvas(17, 15)
    outline = (120, 90, 20)
    c.fill(polygon([(0.5, 3), (5, 3), (6.5, 4.5), (12.5, 4.5), (12.5, 14.5), (0.5, 14.5)]), outline)
    c.fill(polygon([(1.5, 4), (4.6, 4), (6.1, 5.5), (11.5, 5.5), (11.5, 13.5), (1.5, 13.5)]), (230, 190, 80))
    # the front flap, swung open
    c.fill(polygon([(3, 7.5), (16.5, 7.5), (13, 14.5), (0.5, 14.5)]), outline)
    c.fill(polygon([(3.7, 8.5), (15, 8.5), (12.3, 13.5), (1.9, 13.5)]), (250, 215, 110))
    # the arrow out of the folder
    c.fill(segment(9, 5, 13, 1.6, 1.8), (20, 130, 40))
    c.fill(polygon([(11, 0.3), (16.3, 0.3), (15.6, 5.3)]), (20, 130, 40))
    return c


def floppy():
    c = Canvas(17, 15)
    c.fill(polygon([(1.5, 0.5), (14, 0.5), (15.5, 2), (15.5, 14.5), (1.5, 14.5)]), (30, 45, 110))
    c.fill(rect(3.5, 0.5, 13.5, 6.5), (245, 245, 245))
    c.fill(rect(4.5, 2, 12.5, 2.8), (150, 160, 190))
    c.fill(rect(4.5, 3.8, 12.5, 4.6), (150, 160, 190))
    c.fill(rect(5, 9, 12, 14.5), (180, 185, 195))
    c.fill(rect(9.5, 10, 11, 13.5), (60, 65, 80))
    return c


def app_icon(size):
    s = size / 32.0
    c = Canvas(size, size)
    # a sheet with list lines, and a red "banned" sign over it
    c.fill(rect(4 * s, 2 * s, 24 * s, 30 * s), (90, 90, 90))
    c.fill(rect(5 * s, 3 * s, 23 * s, 29 * s), (250, 250, 250))
    for i in range(5):
        y = (7 + 4 * i) * s
        c.fill(rect(8 * s, y, 20 * s, y + max(1.0, 1.6 * s)), (70, 100, 170))
    c.fill(circle(21 * s, 21 * s, 10 * s), (255, 255, 255))
    c.fill(ring(21 * s, 21 * s, 6.2 * s, 9.5 * s), (200, 20, 20))
    c.fill(segment(14.5 * s, 27.5 * s, 27.5 * s, 14.5 * s, 3.3 * s), (200, 20, 20))
    return c


def app_icon_svg():
    """The icon of app_icon() as SVG, in its own 32 x 32 units."""
    lines = "".join(
        '<rect x="8" y="%g" width="12" height="1.6" fill="#4664aa"/>' % (7 + 4 * i) for i in range(5))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">\n'
            '<rect x="4" y="2" width="20" height="28" fill="#5a5a5a"/>\n'
            '<rect x="5" y="3" width="18" height="26" fill="#fafafa"/>\n'
            + lines + '\n'
            '<circle cx="21" cy="21" r="10" fill="#ffffff"/>\n'
            '<circle cx="21" cy="21" r="7.85" fill="none" stroke="#c81414" stroke-width="3.3"/>\n'
            '<line x1="14.5" y1="27.5" x2="27.5" y2="14.5" stroke="#c81414" stroke-width="3.3" stroke-linecap="round"/>\n'
            '</svg>\n').encode()


def ico(pngs):
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries, data = b"", b""
    for size, blob in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(blob), offset + len(data))
        data += blob
    return header + entries + data


def write(name, blob):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(blob)


for name, glyph in (("find", magnifier()), ("open", opening_folder()), ("save", floppy())):
    write(name + ".png", glyph.png())
    write(name + ".bmp", glyph.bmp())
icons = {size: app_icon(size).png() for size in (16, 32, 48, 64, 128, 256)}
for size in (16, 32, 48, 128, 256):
    write("app-%d.png" % size, icons[size])
write("app.png", icons[64])
write("qev-ban-editor.svg", app_icon_svg())
write("app.ico", ico([(16, icons[16]), (32, icons[32]), (48, icons[48])]))
