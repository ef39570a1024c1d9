#!/usr/bin/python3
"""Draws the fill tool's texture patterns and their icons.

    tools/generate_fill_patterns.py OUTPUT_DIR

Writes, for each pattern number n of 7..197, the tileable pattern
OUTPUT_DIR/imgs/coloring/fill/big/NNN.jpg and its icon
OUTPUT_DIR/imgs/coloring/fill/small/icon/NNN.jpg. The patterns listed in PNG_PATTERNS are
written as NNN.png with transparent ground instead (their icon stays a JPEG, over white):
they carry the transparency the fill blends with, and the fallback from ".jpg" to ".png".

Every pattern is drawn from its number alone (stripes, dots, checks, waves, noise, in
colours chosen by a random source seeded with the number), so each run writes the same
files. Icons are 72 pixels square, those of 134..197 112 (the pad shows them at 0.64).
"""

import colorsys
import os
import sys

import numpy as np
from PIL import Image

FIRST = 7
LAST = 197
SIZE = 128
ICON = 72
LARGE_ICON = 112
LARGE_ICON_FROM = 134
PNG_PATTERNS = {12, 57, 101, 140, 188}


def palette(rng, count):
    """Count colours of one scheme: hues around a random one, lively or soft."""
    base = rng.random()
    lively = rng.random() < 0.6
    colours = []
    for i in range(count):
        hue = (base + i * rng.uniform(0.08, 0.5)) % 1.0
        saturation = rng.uniform(0.55, 0.95) if lively else rng.uniform(0.15, 0.45)
        value = rng.uniform(0.6, 1.0)
        colours.append(np.array(colorsys.hsv_to_rgb(hue, saturation, value)) * 255)
    return colours


def grid():
    y, x = np.mgrid[0:SIZE, 0:SIZE].astype(np.float64)
    return x, y


def stripes(rng):
    x, y = grid()
    period = SIZE // int(rng.choice([4, 8, 16]))
    slant = int(rng.choice([0, 1, -1]))
    phase = (x + slant * y) % period / period
    return phase < rng.uniform(0.3, 0.6)


def dots(rng):
    x, y = grid()
    cells = int(rng.choice([4, 8]))
    period = SIZE / cells
    dx = x % period - period / 2
    dy = y % period - period / 2
    return np.hypot(dx, dy) < period * rng.uniform(0.2, 0.4)


def checks(rng):
    x, y = grid()
    cells = int(rng.choice([4, 8, 16]))
    period = SIZE // cells
    return ((x // period + y // period) % 2) == 0


def waves(rng):
    x, y = grid()
    turns = int(rng.choice([1, 2, 4]))
    rows = int(rng.choice([4, 8]))
    wave = y + SIZE / (2 * rows) * np.sin(2 * np.pi * turns * x / SIZE)
    return (wave % (SIZE / rows)) < SIZE / (2 * rows)


def noise(rng):
    coarse = rng.random((8, 8))
    # Tiled twice each way before the blur, so the pattern joins at its edges.
    tiled = np.tile(np.kron(coarse, np.ones((SIZE // 8, SIZE // 8))), (3, 3))
    kernel = np.ones(9) / 9
    for axis in (0, 1):
        tiled = np.apply_along_axis(lambda v: np.convolve(v, kernel, mode="same"), axis, tiled)
    field = tiled[SIZE:2 * SIZE, SIZE:2 * SIZE]
    grain = rng.random((SIZE, SIZE)) * 0.15
    return field + grain > np.median(field + grain)


KINDS = [stripes, dots, checks, waves, noise]


def pattern(number):
    """RGBA pixels of the pattern, and whether it keeps transparency."""
    rng = np.random.default_rng(number)
    kind = KINDS[number % len(KINDS)]
    mask = kind(rng)
    ground, figure = palette(rng, 2)
    rgb = np.where(mask[..., None], figure, ground)
    shade = 1 - rng.uniform(0, 0.12) * rng.random((SIZE, SIZE))
    rgb = np.clip(rgb * shade[..., None], 0, 255)
    alpha = np.full((SIZE, SIZE), 255.0)
    transparent = number in PNG_PATTERNS
    if transparent:
        alpha = np.where(mask, 255.0, 0.0)
        # Every row crosses both the figure and the ground, so the first row shows the alpha.
        alpha[0, : SIZE // 4] = 0
        alpha[0, SIZE // 4 : SIZE // 2] = 255
    pixels = np.dstack([rgb, alpha]).round().astype(np.uint8)
    return pixels, transparent


def icon(pixels, number):
    side = LARGE_ICON if number >= LARGE_ICON_FROM else ICON
    rgba = Image.fromarray(pixels, "RGBA")
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
    flat = Image.alpha_composite(white, rgba).convert("RGB")
    return flat.resize((side, side), Image.LANCZOS)


def write(image, path):
    partial = path + ".part"
    image.save(partial, format="PNG" if path.endswith(".png") else "JPEG", quality=92)
    os.replace(partial, path)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    big = os.path.join(argv[1], "imgs/coloring/fill/big")
    small = os.path.join(argv[1], "imgs/coloring/fill/small/icon")
    os.makedirs(big, exist_ok=True)
    os.makedirs(small, exist_ok=True)
    for number in range(FIRST, LAST + 1):
        pixels, transparent = pattern(number)
        name = "%03d" % number
        if transparent:
            write(Image.fromarray(pixels, "RGBA"), os.path.join(big, name + ".png"))
        else:
            write(Image.fromarray(pixels[..., :3], "RGB"), os.path.join(big, name + ".jpg"))
        write(icon(pixels, number), os.path.join(small, name + ".jpg"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
