#!/usr/bin/env python3
"""Draws the program's icon, a clock face, into a Windows .ico file with the
sizes 16, 24, 32, 48, 64 and 256 (32-bit RGBA images stored as PNG, which
Windows reads since Vista). Usage: make_icon.py OUTPUT"""

import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
FACE = (0x10, 0x14, 0x18)
GREEN = (0x00, 0xFF, 0x00)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def sample(x, y):
    """Colour and coverage at a point of the unit square."""
    r = math.hypot(x - 0.5, y - 0.5)
    if r > 0.47:
        return None
    if r > 0.40:
        return GREEN
    hands = ((0.5, 0.5, 0.5 + 0.20 * math.cos(math.radians(-60)), 0.5 + 0.20 * math.sin(math.radians(-60)), 0.055),
             (0.5, 0.5, 0.5 + 0.31 * math.cos(math.radians(-150)), 0.5 + 0.31 * math.sin(math.radians(-150)), 0.04))
    for ax, ay, bx, by, half_width in hands:
        if segment_distance(x, y, ax, ay, bx, by) < half_width:
            return GREEN
    return FACE


def render(size):
    grid = 4 if size < 128 else 2
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            red = green = blue = covered = 0
            for sy in range(grid):
                for sx in range(grid):
                    colour = sample((px + (sx + 0.5) / grid) / size, (py + (sy + 0.5) / grid) / size)
                    if colour:
                        covered += 1
                        red += colour[0]
                        green += colour[1]
                        blue += colour[2]
            if covered:
                row += bytes((red // covered, green // covered, blue // covered, 255 * covered // grid ** 2))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    images = [render(size) for size in SIZES]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + b"".join(images))


if __name__ == "__main__":
    main()
