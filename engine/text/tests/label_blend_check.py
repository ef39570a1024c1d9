"""Checks a read-back label over a colour layer against premultiplied blending in numpy.

    label_blend_check.py COVERAGE.png FRAME.png R G B OPACITY BR BG BB

COVERAGE.png is the label's text texture (white coverage), FRAME.png the framebuffer read-back
of the label's box (same size, top row first). The label's vertex colour is its colour
premultiplied by its opacity, rounded as the engine rounds it; the blend is (ONE,
ONE_MINUS_SRC_ALPHA) over the opaque background colour. The exact result, rounded to the 8 bits
of the framebuffer, must be met within 1 (GPUs round their 8-bit blending each their own way).
Prints the largest difference and exits 1 when it is over 1.
"""

import sys

import numpy as np
from PIL import Image


def main():
    coverage = np.asarray(Image.open(sys.argv[1]).convert("RGBA"), dtype=np.float64)[..., 3] / 255
    frame = np.asarray(Image.open(sys.argv[2]).convert("RGB"), dtype=np.float64)
    r, g, b, opacity, br, bg, bb = (int(v) for v in sys.argv[3:10])
    vertex = np.array([(c * opacity + 127) // 255 for c in (r, g, b)], dtype=np.float64) / 255
    alpha = opacity / 255
    background = np.array([br, bg, bb], dtype=np.float64)
    src = coverage[..., None] * vertex[None, None, :] * 255
    expected = np.round(src + background[None, None, :] * (1 - coverage[..., None] * alpha))
    diffs = np.abs(expected - frame)
    diff = diffs.max()
    print("max difference", diff, "ink pixels", int((coverage > 0).sum()))
    if diff > 1:
        y, x, c = np.unravel_index(diffs.argmax(), diffs.shape)
        print("worst at", x, y, "channel", c, "coverage", coverage[y, x] * 255,
              "expected", expected[y, x], "got", frame[y, x])
        print("pixels over 1:", int((diffs.max(axis=2) > 1).sum()))
    sys.exit(0 if diff <= 1 else 1)


main()
