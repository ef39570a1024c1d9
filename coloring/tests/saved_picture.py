"""Saved pictures for the restore and delete tests, written the way other programs would:
property lists by plistlib, images by Pillow; and the folder's fingerprint by hashlib.

    saved_picture.py write PLAN.json   writes every file PLAN names
    saved_picture.py hash FOLDER       prints "relative-path sha256" per file, sorted

PLAN is {"files": [ENTRY, ...]} with paths relative to the plan's own "root"; an ENTRY is one of
    {"path": p, "plist": {...}}                            a property list (plistlib, XML)
    {"path": p, "image": {"width": w, "height": h, "seed": s, "fill": [r, g, b, a],
                          "truncate": n, "mode": m}}
    {"path": p, "text": t}                                 the text as UTF-8 bytes
An image holds the pattern `pattern_pixel` gives, or one colour with "fill" (mode "RGBA" unless
given); with "truncate" only its first n bytes are written.
"""

import hashlib
import io
import json
import os
import plistlib
import sys

from PIL import Image


def pattern_pixel(x, y, seed):
    """The RGBA bytes of pixel (x, y), rows from the top: asymmetric in both directions, with
    colour at most alpha as premultiplied bytes are. Kept equal to the C++ tests' copy."""
    a = 64 + (x * 3 + y * 7 + seed * 13) % 192
    r = min((x * 37 + y * 11 + seed) % 256, a)
    g = min((x * 5 + y * 29 + seed * 3) % 256, a)
    b = min((x ^ y ^ seed) % 256, a)
    return (r, g, b, a)


def image_bytes(entry):
    width, height, seed = entry["width"], entry["height"], entry.get("seed", 0)
    if "fill" in entry:
        picture = Image.new("RGBA", (width, height), tuple(entry["fill"]))
    else:
        picture = Image.new("RGBA", (width, height))
        picture.putdata([pattern_pixel(x, y, seed) for y in range(height) for x in range(width)])
    mode = entry.get("mode", "RGBA")
    if mode != "RGBA":
        picture = picture.convert(mode)
    out = io.BytesIO()
    picture.save(out, "PNG")
    data = out.getvalue()
    if "truncate" in entry:
        data = data[: entry["truncate"]]
    return data


def write(plan_path):
    with open(plan_path, encoding="utf-8") as f:
        plan = json.load(f)
    root = plan["root"]
    for entry in plan["files"]:
        path = os.path.join(root, entry["path"])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if "plist" in entry:
            data = plistlib.dumps(entry["plist"], fmt=plistlib.FMT_XML)
        elif "image" in entry:
            data = image_bytes(entry["image"])
        else:
            data = entry["text"].encode("utf-8")
        with open(path, "wb") as f:
            f.write(data)


def fingerprint(folder):
    lines = []
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                digest = hashlib.sha256(f.read()).hexdigest()
            lines.append("%s %s" % (os.path.relpath(path, folder), digest))
    for line in sorted(lines):
        print(line)


if __name__ == "__main__":
    if sys.argv[1] == "write":
        write(sys.argv[2])
    elif sys.argv[1] == "hash":
        fingerprint(sys.argv[2])
    else:
        sys.exit("unknown command " + sys.argv[1])
