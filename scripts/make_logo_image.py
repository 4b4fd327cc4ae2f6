#!/usr/bin/env python3
"""Draws the product's word-mark, "oklavo" in plain geometric strokes (rings
for the round letters, rounded bars for the straight ones) in the brand
purple on a white rounded badge, so that it reads on the splash's purple
gradient and on the white of a receipt alike. Our own artwork; written as an
RGBA PNG with the standard library only.

    scripts/make_logo_image.py app/assets/images/img_logo_with_text.png
"""
import math
import struct
import sys
import zlib

W, H = 520, 160
PURPLE = (0x4C, 0x13, 0xD8)
WHITE = (255, 255, 255)
STROKE = 11.0          # half the stroke width
BASE, XTOP, ASC = 118.0, 50.0, 24.0   # baseline, x-height line, ascender line
MID = (BASE + XTOP) / 2
RING = (BASE - XTOP) / 2 - STROKE      # radius of the round letters' centre line


def segment(px, py, ax, ay, bx, by):
    """Distance from a point to the segment a-b."""
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def ring(px, py, cx, cy, r):
    return abs(math.hypot(px - cx, py - cy) - r)


# The letters, each a list of strokes: ("ring", cx) or ("bar", ax, ay, bx, by).
def letters():
    strokes = []
    # Letter origins 18 px apart from stroke edge to stroke edge, centred.
    x = 63.0
    strokes.append(("ring", x, MID))                                    # o
    x = 126.0
    strokes.append(("bar", x, ASC, x, BASE))                            # k: stem
    strokes.append(("bar", x + 4, MID + 10, x + 40, XTOP))              #    upper arm
    strokes.append(("bar", x + 16, MID - 2, x + 44, BASE))              #    lower leg
    x = 210.0
    strokes.append(("bar", x, ASC, x, BASE))                            # l
    x = 273.0
    strokes.append(("ring", x, MID))                                    # a: bowl
    strokes.append(("bar", x + RING, XTOP, x + RING, BASE))             #    stem
    x = 336.0
    strokes.append(("bar", x, XTOP, x + 29, BASE))                      # v
    strokes.append(("bar", x + 58, XTOP, x + 29, BASE))
    x = 457.0
    strokes.append(("ring", x, MID))                                    # o
    return strokes


STROKES = letters()


def coverage(distance):
    """Anti-aliased coverage of an edge at a signed distance (inside < 0)."""
    return max(0.0, min(1.0, 0.5 - distance))


def badge(x, y):
    """Signed distance to the white rounded badge behind the mark."""
    radius, margin = 44.0, 2.0
    qx = abs(x - W / 2) - (W / 2 - margin - radius)
    qy = abs(y - H / 2) - (H / 2 - margin - radius)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius


def mark(x, y):
    best = 1e9
    for s in STROKES:
        if s[0] == "ring":
            d = ring(x, y, s[1], s[2], RING)
        else:
            d = segment(x, y, s[1], s[2], s[3], s[4])
        best = min(best, d)
    return best - STROKE


def pixel(x, y):
    back = coverage(badge(x, y))
    ink = coverage(mark(x, y)) * back
    colour = tuple(int(round(WHITE[i] + (PURPLE[i] - WHITE[i]) * ink)) for i in range(3))
    return colour + (int(round(255 * back)),)


def png(path):
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x + 0.5, y + 0.5))
    chunks = [
        (b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0)),
        (b"IDAT", zlib.compress(bytes(rows), 9)),
        (b"IEND", b""),
    ]
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        for kind, data in chunks:
            f.write(struct.pack(">I", len(data)) + kind + data)
            f.write(struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


if __name__ == "__main__":
    png(sys.argv[1] if len(sys.argv) > 1 else "app/assets/images/img_logo_with_text.png")
