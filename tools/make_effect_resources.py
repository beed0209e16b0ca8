#!/usr/bin/env python3
"""Writes the effect resources into resources/: the fourteen 512x512 colour lookup pictures and
the 8x8 tile set "squares.png" of the mosaic effect.

Only the Python standard library is used (zlib + struct for PNG), so the tool runs anywhere:

    python3 tools/make_effect_resources.py [OUTPUT_DIR]      # default: <repo>/resources

The output is deterministic; re-running it rewrites identical files.

Lookup picture layout: 8x8 tiles of 64x64 pixels. Tile n (0..63) sits in tile column n % 8 and
tile row n // 8. Inside a tile the red input grows from left (0) to right (1), the green input
from top (0) to bottom (1), and the tile number carries the blue input (n / 63). Each pixel holds
look(r, g, b) for the lattice colour (i / 63, j / 63, n / 63). Alpha is 255 everywhere.

Every look below is our own design, built from a few simple colour operations (see the helpers);
ARCHITECTURE.md describes what each one is meant to do.
"""

import math
import os
import struct
import sys
import zlib

SIZE = 512
TILE = 64


# ---- colour helpers (all values in 0..1) ---------------------------------------------------


def clamp(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


def mix(a, b, t):
    return a + (b - a) * t


def luminance(r, g, b):
    return 0.2125 * r + 0.7154 * g + 0.0721 * b


def saturate(rgb, amount):
    """amount 1 keeps, 0 gives grey, above 1 strengthens colour."""
    y = luminance(*rgb)
    return tuple(y + (c - y) * amount for c in rgb)


def s_curve(v, strength):
    """Contrast around mid-grey: a blend between the identity and a smoothstep."""
    v = clamp(v)
    smooth = v * v * (3.0 - 2.0 * v)
    return mix(v, smooth, strength)


def lift_gain(v, lift, gain):
    """Raises black to `lift` and white to `gain`."""
    return lift + (gain - lift) * v


def gamma(v, g):
    return clamp(v) ** g


def split_tone(rgb, shadow, highlight, amount):
    """Tints dark tones towards `shadow` and light tones towards `highlight`."""
    y = luminance(*rgb)
    out = []
    for c, s, h in zip(rgb, shadow, highlight):
        tint = mix(s, h, y)
        out.append(c + (tint - 0.5) * amount)
    return tuple(out)


# ---- the looks -----------------------------------------------------------------------------


def look_warm(r, g, b):
    r, g, b = r * 1.06 + 0.03, g * 1.01 + 0.01, b * 0.86
    return tuple(s_curve(c, 0.15) for c in (r, g, b))


def look_cool(r, g, b):
    r, g, b = r * 0.9, g * 0.98 + 0.01, b * 1.05 + 0.05
    return tuple(s_curve(c, 0.1) for c in (r, g, b))


def look_very_cool(r, g, b):
    r, g, b = saturate((r, g, b), 0.85)
    return (r * 0.78, g * 0.94 + 0.02, b * 1.08 + 0.12)


def look_teal(r, g, b):
    rgb = split_tone((r, g, b), (0.30, 0.58, 0.62), (0.66, 0.52, 0.40), 0.45)
    return tuple(s_curve(c, 0.25) for c in saturate(rgb, 1.1))


def look_vibrant(r, g, b):
    rgb = saturate((r, g, b), 1.45)
    return tuple(s_curve(c, 0.3) for c in rgb)


def look_sunset(r, g, b):
    y = luminance(r, g, b)
    rgb = (r * 1.08 + 0.06 * y, g * 0.97 + 0.02, b * 0.78 + 0.06 * (1.0 - y))
    rgb = split_tone(rgb, (0.55, 0.42, 0.60), (0.70, 0.55, 0.35), 0.3)
    return tuple(s_curve(c, 0.2) for c in rgb)


def look_bleach(r, g, b):
    y = luminance(r, g, b)
    rgb = tuple(mix(c, y, 0.6) for c in (r, g, b))
    return tuple(s_curve(c, 0.55) for c in rgb)


def look_high_key(r, g, b):
    rgb = saturate((r, g, b), 0.85)
    return tuple(lift_gain(gamma(c, 0.62), 0.08, 1.0) for c in rgb)


def look_infrared(r, g, b):
    # Green foliage glows and skies darken, as on infrared film; a slight rose cast.
    glow = clamp(0.25 * r + 0.85 * g - 0.1 * b)
    rgb = (mix(glow, r, 0.15) + 0.04, mix(glow, g, 0.1), mix(glow, b, 0.1) * 0.9 + 0.02)
    return tuple(s_curve(c, 0.25) for c in rgb)


def look_filter1(r, g, b):
    # Faded film: lifted blacks, softened whites, a green shadow cast and magenta highlights.
    rgb = split_tone((r, g, b), (0.44, 0.56, 0.48), (0.56, 0.46, 0.54), 0.25)
    return tuple(lift_gain(c, 0.07, 0.93) for c in saturate(rgb, 0.9))


def look_amatorka(r, g, b):
    # Soft vintage print: warm midtones, low contrast, faded shadows, slightly muted colour.
    rgb = saturate((r, g, b), 0.8)
    rgb = (rgb[0] * 1.04 + 0.02, rgb[1] * 1.0 + 0.01, rgb[2] * 0.9 + 0.03)
    return tuple(lift_gain(s_curve(c, -0.15), 0.06, 0.97) for c in rgb)


def look_miss_etikate(r, g, b):
    # Pastel rose: a pink cast in the highlights, lilac shadows, gently brightened.
    rgb = split_tone((r, g, b), (0.52, 0.44, 0.60), (0.62, 0.48, 0.52), 0.3)
    return tuple(lift_gain(gamma(c, 0.88), 0.04, 1.0) for c in saturate(rgb, 0.85))


def look_soft_elegance_1(r, g, b):
    # First pass of "Soft Elegance": brightened, a touch of warmth, softened colour.
    rgb = saturate((r, g, b), 0.9)
    rgb = (rgb[0] * 1.02 + 0.01, rgb[1], rgb[2] * 0.96)
    return tuple(lift_gain(gamma(c, 0.9), 0.03, 1.0) for c in rgb)


def look_soft_elegance_2(r, g, b):
    # Second pass (after the glow blur): a gentle contrast curve with cool, clean shadows.
    rgb = split_tone((r, g, b), (0.46, 0.49, 0.56), (0.53, 0.51, 0.47), 0.15)
    return tuple(s_curve(c, 0.2) for c in rgb)


LOOKS = {
    "lookup_warm.png": look_warm,
    "lookup_cool.png": look_cool,
    "lookup_verycool.png": look_very_cool,
    "lookup_teal.png": look_teal,
    "lookup_vibrant.png": look_vibrant,
    "lookup_sunset.png": look_sunset,
    "lookup_bleach.png": look_bleach,
    "lookup_highkey.png": look_high_key,
    "lookup_infrared.png": look_infrared,
    "lookup_filter1.png": look_filter1,
    "lookup_amatorka.png": look_amatorka,
    "lookup_miss_etikate.png": look_miss_etikate,
    "lookup_soft_elegance_1.png": look_soft_elegance_1,
    "lookup_soft_elegance_2.png": look_soft_elegance_2,
}


# ---- PNG output ----------------------------------------------------------------------------


def to_byte(v):
    return int(math.floor(clamp(v) * 255.0 + 0.5))


def write_png(path, width, height, rows):
    """rows: list of bytes objects, each width * 4 bytes of RGBA."""

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(raw, 9))
           + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


def lookup_rows(look):
    rows = []
    for y in range(SIZE):
        tile_row, j = divmod(y, TILE)
        g = j / 63.0
        row = bytearray(SIZE * 4)
        for x in range(SIZE):
            tile_column, i = divmod(x, TILE)
            n = tile_row * 8 + tile_column
            out = look(i / 63.0, g, n / 63.0)
            row[4 * x:4 * x + 4] = bytes((to_byte(out[0]), to_byte(out[1]), to_byte(out[2]), 255))
        rows.append(bytes(row))
    return rows


def squares_rows():
    """Tile n is a light card with a dark square in its middle whose area is n / 63 of the tile:
    tile 0 is plain light, tile 63 dark all over. Edge pixels are shaded by how much of them the
    square covers, so every tile is strictly darker than the one before."""
    light = (238, 234, 226)
    dark = (28, 30, 36)

    def overlap(a, b, low, high):
        return max(0.0, min(b, high) - max(a, low))

    rows = []
    for y in range(SIZE):
        tile_row, j = divmod(y, TILE)
        row = bytearray(SIZE * 4)
        for x in range(SIZE):
            tile_column, i = divmod(x, TILE)
            n = tile_row * 8 + tile_column
            side = TILE * math.sqrt(n / 63.0)
            low = (TILE - side) / 2.0
            high = low + side
            cover = overlap(i, i + 1, low, high) * overlap(j, j + 1, low, high)
            colour = [int(math.floor(mix(l, d, cover) + 0.5)) for l, d in zip(light, dark)]
            row[4 * x:4 * x + 4] = bytes((*colour, 255))
        rows.append(bytes(row))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources")
    os.makedirs(out_dir, exist_ok=True)
    for name, look in LOOKS.items():
        write_png(os.path.join(out_dir, name), SIZE, SIZE, lookup_rows(look))
        print("wrote", name)
    write_png(os.path.join(out_dir, "squares.png"), SIZE, SIZE, squares_rows())
    print("wrote squares.png")


if __name__ == "__main__":
    main()
