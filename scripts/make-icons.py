#!/usr/bin/env python3
"""Draws the counter's icons (content/sprites/*.png): a killer's face, a herd animal's face, a
tap (a wrong tap the level forgives) and the cross that marks one, as smooth shapes at 192 px so they stay sharp on desktop screens.
Run from the repository root: scripts/make-icons.py"""
import math
import struct
import zlib

SIZE = 192
SAMPLES = 4  # per side, for smooth edges


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(shade):
    """shade(x, y) -> (r, g, b, a) in 0..1 for x, y in -1..1 (y down); averaged per pixel."""
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = ((px + (sx + 0.5) / SAMPLES) / SIZE) * 2 - 1
                    y = ((py + (sy + 0.5) / SAMPLES) / SIZE) * 2 - 1
                    r, g, b, a = shade(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            colour = [c / acc[3] if acc[3] > 0 else 0 for c in acc[:3]]
            row += [round(c * 255) for c in colour] + [round(a * 255)]
        rows.append(row)
    return rows


OUTLINE = (0.12, 0.1, 0.1, 1)


def disc(x, y, fill, face):
    d = math.hypot(x, y)
    if d > 0.96:
        return (0, 0, 0, 0)
    if d > 0.84:
        return OUTLINE
    return face(x, y) or fill


def eyes(x, y, angry):
    for ex in (-0.34, 0.34):
        d = math.hypot(x - ex, y + 0.08)
        if d < 0.1:
            return (0.1, 0.08, 0.08, 1)
        if d < 0.22:
            return (1, 1, 1, 1)
        if angry:
            # A brow slanting down towards the nose above each eye.
            t = (x - ex) * (1 if ex < 0 else -1)
            by = -0.36 + t * 0.35
            if abs(x - ex) < 0.26 and abs(y - by) < 0.06:
                return (0.1, 0.08, 0.08, 1)
    return None


def killer(x, y):
    def face(x, y):
        e = eyes(x, y, True)
        if e:
            return e
        # A grin of teeth.
        if 0.28 < y < 0.46 and abs(x) < 0.36:
            return (1, 1, 1, 1) if y < 0.4 and int((x + 0.36) / 0.12) % 2 == 0 else (0.1, 0.08, 0.08, 1)
        return None
    return disc(x, y, (0.86, 0.16, 0.14, 1), face)


def normal(x, y):
    def face(x, y):
        e = eyes(x, y, False)
        if e:
            return (0.1, 0.08, 0.08, 1) if e == (1, 1, 1, 1) and math.hypot(x - math.copysign(0.34, x), y + 0.08) < 0.14 else None
        # A small smile.
        d = math.hypot(x, y - 0.05)
        if 0.3 < d < 0.4 and y > 0.22 and abs(x) < 0.3:
            return (0.1, 0.08, 0.08, 1)
        return None
    return disc(x, y, (0.99, 0.97, 0.92, 1), face)


def wrong(x, y):
    # A fingertip's tap: a dot and a ring around it, the ripple a tap leaves on the grass.
    def face(x, y):
        d = math.hypot(x, y)
        if d < 0.18 or 0.42 < d < 0.56:
            return (1, 1, 1, 1)
        return None
    return disc(x, y, (0.25, 0.52, 0.86, 1), face)


def mark(x, y):
    # A bold cross, dark with a light rim, so it reads on red and on cream alike.
    u, v = (x + y) / math.sqrt(2), (x - y) / math.sqrt(2)
    along = max(abs(u), abs(v))
    across = min(abs(u), abs(v))
    if along > 0.92:
        return (0, 0, 0, 0)
    if across < 0.13:
        return (0.08, 0.06, 0.06, 1)
    if across < 0.2:
        return (1, 1, 1, 0.9)
    return (0, 0, 0, 0)


if __name__ == "__main__":
    import sys
    folder = sys.argv[1] if len(sys.argv) > 1 else "content/sprites"
    for name, shade in (("killer_icon", killer), ("normal_icon", normal), ("wrong_icon", wrong), ("mark", mark)):
        write_png(f"{folder}/{name}.png", render(shade))
