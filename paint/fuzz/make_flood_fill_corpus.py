"""The seed inputs of paint_flood_fill_fuzzer (written by tools/write_fuzz_corpus.py): whole
16 x 16 images in the fuzzer's input layout (flood_fill_fuzzer.cpp), with closed and open
borders, seeds inside, on and outside them, and tolerances on either side of the colours, so a
short run starts from fills that find regions.
"""

SIDE = 16
TRANSPARENT, BORDER, WHITE, HALF = 0, 1, 2, 3


def header(width, height, seed, parameter, behind, pattern=(3, 4),
           color=(30, 144, 255, 255), end_color=(255, 215, 0, 255)):
    """Sizes, the seed (x, x quarters, y), the two fill colours, the parameter, the behind flag
    and the pattern's size, as the fuzzer reads them."""
    x, quarters, y = seed
    return bytes([width - 1, height - 1, x & 0xFF, quarters, y & 0xFF, *color, *end_color,
                  parameter, behind, pattern[0] - 1, pattern[1] - 1])


def palette(*colors):
    return bytes(channel for color in colors for channel in color)


def pixels(indices):
    """Two bits a pixel, four pixels a byte, the first pixel in the low bits."""
    packed = bytearray()
    for i in range(0, len(indices), 4):
        group = indices[i:i + 4]
        packed.append(sum(index << (2 * k) for k, index in enumerate(group)))
    return bytes(packed)


def ring(gap=False, thickness=1):
    """A square ring of border pixels around white, transparent outside it."""
    image = []
    for y in range(SIDE):
        for x in range(SIDE):
            edge = min(x, y, SIDE - 1 - x, SIDE - 1 - y)
            if 2 <= edge < 2 + thickness and not (gap and y == SIDE // 2 and x < SIDE // 2):
                image.append(BORDER)
            elif edge >= 2 + thickness:
                image.append(WHITE)
            else:
                image.append(TRANSPARENT)
    return image


def stripes(a, b):
    return [a if (x // 2) % 2 == 0 else b for y in range(SIDE) for x in range(SIDE)]


def checker(width, height):
    return [HALF if (x + y) % 2 else WHITE for y in range(height) for x in range(width)]


PLAIN = palette((0, 0, 0, 0), (0, 0, 0, 255), (255, 255, 255, 255), (200, 30, 30, 128))
# Colours a few steps from one another, for the tolerances.
CLOSE = palette((10, 10, 10, 255), (0, 0, 0, 255), (20, 20, 20, 255), (0, 0, 0, 120))


def seed_input(seed, parameter, behind, colors, border, canvas, output=None):
    output = output or [WHITE] * (SIDE * SIDE)
    return (header(SIDE, SIDE, seed, parameter, behind) + colors + pixels(border) +
            pixels(canvas) + pixels(output) + pixels(checker(3, 4)))


def seeds():
    centre = (SIDE // 2, 0, SIDE // 2)
    return {
        "closed_ring": seed_input(centre, 64, 0, PLAIN, ring(), stripes(TRANSPARENT, HALF)),
        "open_ring": seed_input(centre, 64, 1, PLAIN, ring(gap=True), stripes(WHITE, HALF)),
        "thick_ring_on_border": seed_input((2, 2, 2), 200, 0, PLAIN, ring(thickness=3),
                                           stripes(HALF, TRANSPARENT)),
        "seed_outside": seed_input((-3, 3, SIDE + 2), 10, 1, PLAIN, ring(), ring()),
        "close_colours": seed_input(centre, 12, 0, CLOSE, stripes(TRANSPARENT, WHITE),
                                    stripes(BORDER, HALF), ring()),
        "aliased_alpha": seed_input((1, 1, 1), 128, 1, CLOSE, ring(gap=True), ring(gap=True),
                                    stripes(HALF, HALF)),
    }

