"""PIL's view of a font, for the text tests: prints one line per (size, text) pair:

    ascent descent length bbox_left bbox_top bbox_right bbox_bottom

    text_oracle.py FONT SIZE TEXT [SIZE TEXT...]

The length is PIL's advance width of the string; the box is the ink box of PIL's own drawing of
the string at the left end of the ascender line, in a line-high image as wide as the length.
Both come from FreeType with hinting, as the engine renders.
"""

import sys

import math

from PIL import Image, ImageDraw, ImageFont


def main():
    font_path, pairs = sys.argv[1], sys.argv[2:]
    for i in range(0, len(pairs), 2):
        size, text = int(pairs[i]), pairs[i + 1]
        font = ImageFont.truetype(font_path, size, layout_engine=ImageFont.Layout.BASIC)
        ascent, descent = font.getmetrics()
        length = font.getlength(text)
        image = Image.new("L", (math.ceil(length), ascent + descent), 0)
        ImageDraw.Draw(image).text((0, 0), text, fill=255, font=font, anchor="la")
        print(ascent, descent, length, *image.getbbox())


main()
