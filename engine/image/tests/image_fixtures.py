# Writes the decoder fixtures into the folder given as argument: for each case the encoded file
# and the pixels PIL decodes from it ("<name>.straight", RGB or RGBA bytes, rows from the top),
# plus "<name>.premul" (c * a // 255) for the cases with alpha. PIL cannot write 16-bit colour
# or interlaced PNGs, so those are written by the small writer below and PIL decodes them.
import struct
import sys
import zlib

import numpy as np
from PIL import Image

out = sys.argv[1]
rng = np.random.default_rng(20240611)
W, H = 37, 23


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(width, height, bit_depth, color_type, raw, interlace=0):
    ihdr = struct.pack(">IIBBBBB", width, height, bit_depth, color_type, 0, 0, interlace)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw))
            + chunk(b"IEND", b""))


def scanlines(array):
    # Filter type 0 before every row.
    rows = array.reshape(array.shape[0], -1)
    return b"".join(b"\x00" + row.tobytes() for row in rows)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
         (0, 1, 1, 2)]


def interlaced_raw(array):
    raw = b""
    for x0, y0, dx, dy in ADAM7:
        sub = array[y0::dy, x0::dx]
        if sub.shape[0] and sub.shape[1]:
            raw += scanlines(sub)
    return raw


def save_expected(name, decoded):
    pixels = np.asarray(decoded, dtype=np.uint8)
    with open(f"{out}/{name}.straight", "wb") as f:
        f.write(pixels.tobytes())
    if pixels.shape[-1] == 4:
        a = pixels[..., 3:4].astype(np.uint32)
        premul = pixels.astype(np.uint32)
        premul[..., :3] = premul[..., :3] * a // 255
        with open(f"{out}/{name}.premul", "wb") as f:
            f.write(premul.astype(np.uint8).tobytes())


def from_pil(name, mode):
    with Image.open(f"{out}/{name}") as image:
        image.load()
        save_expected(name, image.convert(mode))


def alpha_plane():
    # Every corner case of premultiplication: 0, 1, 254, 255 and the values between.
    a = rng.integers(0, 256, (H, W), dtype=np.uint8)
    a.flat[:4] = [0, 1, 254, 255]
    return a


rgb = rng.integers(0, 256, (H, W, 3), dtype=np.uint8)
rgba = np.dstack([rgb, alpha_plane()])
grey = rng.integers(0, 256, (H, W), dtype=np.uint8)

Image.fromarray(grey, "L").save(f"{out}/grey.png")
from_pil("grey.png", "RGB")

Image.fromarray(np.dstack([grey, alpha_plane()]), "LA").save(f"{out}/grey_alpha.png")
from_pil("grey_alpha.png", "RGBA")

Image.fromarray(grey > 127).save(f"{out}/grey_1bit.png")
from_pil("grey_1bit.png", "RGB")

palette = Image.fromarray(rng.integers(0, 16, (H, W), dtype=np.uint8), "P")
palette.putpalette(rng.integers(0, 256, 48, dtype=np.uint8).tolist())
palette.save(f"{out}/palette.png")
from_pil("palette.png", "RGB")
palette.save(f"{out}/palette_trns.png", transparency=bytes([0, 1, 64, 128, 200, 254, 255] * 2))
from_pil("palette_trns.png", "RGBA")

Image.fromarray(rgb, "RGB").save(f"{out}/rgb.png")
from_pil("rgb.png", "RGB")
Image.fromarray(rgba, "RGBA").save(f"{out}/rgba.png")
from_pil("rgba.png", "RGBA")

wide = rng.integers(0, 65536, (H, W, 4), dtype=np.uint16)
with open(f"{out}/rgba16.png", "wb") as f:
    f.write(png_bytes(W, H, 16, 6, scanlines(wide.astype(">u2"))))
from_pil("rgba16.png", "RGBA")

grey16 = rng.integers(0, 65536, (H, W), dtype=np.uint16)
with open(f"{out}/grey16.png", "wb") as f:
    f.write(png_bytes(W, H, 16, 0, scanlines(grey16.astype(">u2"))))
# PIL clips 16-bit grey into 8 bits instead of keeping the high byte; the high byte is what
# every 8-bit reading of a 16-bit PNG keeps.
save_expected("grey16.png", np.repeat((grey16 >> 8).astype(np.uint8)[..., None], 3, axis=2))

with open(f"{out}/interlaced.png", "wb") as f:
    f.write(png_bytes(W, H, 8, 6, interlaced_raw(rgba), interlace=1))
from_pil("interlaced.png", "RGBA")

# Smooth content keeps JPEG's own error small; the odd size leaves partial blocks.
JW, JH = 45, 33
yy, xx = np.mgrid[0:JH, 0:JW]
smooth = np.dstack([xx * 255 // JW, yy * 255 // JH, (xx + yy) * 255 // (JW + JH)]).astype(np.uint8)
Image.fromarray(smooth, "RGB").save(f"{out}/baseline.jpg", quality=90)
from_pil("baseline.jpg", "RGB")
Image.fromarray(smooth, "RGB").save(f"{out}/progressive.jpg", quality=90, progressive=True)
from_pil("progressive.jpg", "RGB")
Image.fromarray(smooth[..., 0], "L").save(f"{out}/grey.jpg", quality=90)
from_pil("grey.jpg", "RGB")
cmyk = np.dstack([smooth, (xx * 3 % 256).astype(np.uint8)])
Image.fromarray(cmyk, "CMYK").save(f"{out}/cmyk.jpg", quality=90)
from_pil("cmyk.jpg", "RGB")

# Headers that claim more than may be decoded: the 16-bit side limit, then the pixel cap.
with open(f"{out}/huge.png", "wb") as f:
    f.write(png_bytes(100000, 100000, 8, 6, b"\x00" * 64))
with open(f"{out}/wide.png", "wb") as f:
    f.write(png_bytes(70000, 1, 8, 2, b"\x00" * 64))
jpeg = bytearray(open(f"{out}/baseline.jpg", "rb").read())
sof = jpeg.index(b"\xff\xc0")
jpeg[sof + 5:sof + 9] = struct.pack(">HH", 60000, 60000)
with open(f"{out}/huge.jpg", "wb") as f:
    f.write(jpeg)
