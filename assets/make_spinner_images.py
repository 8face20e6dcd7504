#!/usr/bin/env python3
"""Draws the two spinner images (429 x 63, RGBA): a rounded bar with a vertical gradient, a
border, and arrow marks at both ends that say Left and Right change the choice. The highlight
image is brighter, with a gold border. Writes them next to this script; standard library only.
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 429, 63
RADIUS = 14
BORDER = 3


def inside_rounded(x, y, inset):
    """Whether pixel (x, y) lies in the rounded rectangle shrunk by inset pixels."""
    left, top = inset, inset
    right, bottom = WIDTH - 1 - inset, HEIGHT - 1 - inset
    radius = max(RADIUS - inset, 1)
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and left <= x <= right and top <= y <= bottom


def arrow(x, y, pointing_left):
    """Whether (x, y) is in the small triangle near one end of the bar."""
    half = 9
    mid = HEIGHT // 2
    tip = 18 if pointing_left else WIDTH - 19
    depth = abs(x - tip)
    ahead = x >= tip if pointing_left else x <= tip
    return ahead and depth <= half and abs(y - mid) <= depth


def pixel(x, y, top_colour, bottom_colour, border_colour, arrow_colour):
    if not inside_rounded(x, y, 0):
        return (0, 0, 0, 0)
    if not inside_rounded(x, y, BORDER):
        return border_colour
    if arrow(x, y, True) or arrow(x, y, False):
        return arrow_colour
    t = y / (HEIGHT - 1)
    return tuple(round(a + (b - a) * t) for a, b in zip(top_colour, bottom_colour))


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(channel for p in row for channel in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                  + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def draw(path, top_colour, bottom_colour, border_colour, arrow_colour):
    rows = [[pixel(x, y, top_colour, bottom_colour, border_colour, arrow_colour)
             for x in range(WIDTH)] for y in range(HEIGHT)]
    write_png(path, rows)


if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "graphics", "common")
    os.makedirs(folder, exist_ok=True)
    draw(os.path.join(folder, "spinner-wide-normal.png"),
         (70, 80, 120, 230), (30, 36, 64, 230), (150, 160, 190, 255), (150, 160, 190, 255))
    draw(os.path.join(folder, "spinner-wide-highlight.png"),
         (90, 110, 190, 240), (40, 52, 120, 240), (253, 200, 40, 255), (253, 220, 90, 255))
