#!/usr/bin/env python3
"""Compares two screenshots of the same frame pixel by pixel (8-bit RGB/RGBA PNGs, as `herd
--screenshot` writes them) and says how far apart they are: the share of pixels whose largest
channel difference is over the threshold, the largest difference and the mean one.

    scripts/compare-shots.py before.png after.png [--threshold 24] [--tolerance 0.1]

Exits 1 when the pictures differ in size or when more than `tolerance` percent of the pixels
differ by more than `threshold` (out of 255) in some channel; 2 on a file it cannot read.
"""
import argparse
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if not header:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + previous[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("before")
    parser.add_argument("after")
    parser.add_argument("--threshold", type=int, default=24, help="channel difference counted (0-255)")
    parser.add_argument("--tolerance", type=float, default=0.1, help="percent of pixels allowed over it")
    args = parser.parse_args()
    try:
        w1, h1, c1, a = read_png(args.before)
        w2, h2, c2, b = read_png(args.after)
    except (OSError, ValueError, zlib.error) as e:
        print(f"compare-shots: {e}", file=sys.stderr)
        return 2
    if (w1, h1) != (w2, h2):
        print(f"compare-shots: {args.before} is {w1}x{h1}, {args.after} is {w2}x{h2}")
        return 1
    over = largest = total = 0
    for y in range(h1):
        ra, rb = a[y], b[y]
        for x in range(w1):
            d = max(abs(ra[x * c1 + k] - rb[x * c2 + k]) for k in range(3))
            total += d
            largest = max(largest, d)
            over += d > args.threshold
    pixels = w1 * h1
    share = 100.0 * over / pixels
    print(f"{w1}x{h1}: {over} pixels ({share:.3f}%) differ by more than {args.threshold}, "
          f"largest difference {largest}, mean {total / pixels:.3f}")
    return 1 if share > args.tolerance else 0


if __name__ == "__main__":
    sys.exit(main())
