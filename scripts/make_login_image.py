#!/usr/bin/env python3
"""Draws the till sign-in's login picture (the tablet layout's left half): the
brand purples in a soft diagonal gradient, two faint rings and, in the middle,
the product mark, a white ring on a rounded square. Our own artwork; written
as an RGB PNG with the standard library only.

    scripts/make_login_image.py app/assets/images/img_login_image.png
"""
import math
import struct
import sys
import zlib

W, H = 900, 1200
TOP = (0x72, 0x4B, 0xF0)      # brand purples
BOTTOM = (0x5E, 0x17, 0xE6)
MARK = (0x4C, 0x13, 0xD8)     # the mark's square
WHITE = (255, 255, 255)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def coverage(distance):
    """Anti-aliased coverage of an edge at a signed distance (inside < 0)."""
    return max(0.0, min(1.0, 0.5 - distance))


def rounded_square(x, y, cx, cy, half, radius):
    qx = abs(x - cx) - (half - radius)
    qy = abs(y - cy) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def pixel(x, y):
    t = (x / W * 0.35 + y / H * 0.65)
    colour = mix(TOP, BOTTOM, t)
    # Two faint rings in the background.
    for (rx, ry, r, w, a) in ((0.15 * W, 0.2 * H, 260, 36, 0.10), (0.9 * W, 0.85 * H, 330, 44, 0.08)):
        d = abs(math.hypot(x - rx, y - ry) - r) - w / 2
        colour = mix(colour, WHITE, a * coverage(d))
    # The mark: a rounded square with a white ring.
    cx, cy = W / 2, H / 2
    d = rounded_square(x, y, cx, cy, 170, 64)
    colour = mix(colour, MARK, coverage(d))
    ring = abs(math.hypot(x - cx, y - cy) - 92) - 22
    colour = mix(colour, WHITE, coverage(ring))
    return colour


def main(path):
    rows = bytearray()
    for y in range(H):
        rows.append(0)
        for x in range(W):
            rows.extend(pixel(x + 0.5, y + 0.5))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "img_login_image.png")
