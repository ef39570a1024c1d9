"""Reference model of the layer compositor, in numpy.

Usage: layer_stack_model.py STACK.json OUT.raw [STACK.json OUT.raw ...]

A stack describes one composite: "width", "height", the premultiplied "ground" bytes the target
is cleared to, the "layers" bottom first, an optional "fill" animation record, "exclude_default"
and the texture "units" one pass may use. Each layer has "type", "visible", "opacity" (0..255),
"blend", "clip", and its premultiplied texels: "solid" [r, g, b, a] or "raw", a file of
width x height RGBA bytes in texture row order (row 0 at the bottom). An "attachment" is a raw
file with its rows top first. OUT.raw receives the result in the same row order as "raw".

A stack with a "merge" member {"clipping": bool} models instead the layer merge of its two
layers: the second (the source) merged into the first (the destination), by the plain or the
clipping formula table of the source's blend mode; OUT.raw receives the destination's new texels.

The model follows the render list, the render groups, the clipping and GL blend tables and the
fill-animation and attachment snippets of the compositor; each pass is quantised to 8 bits as
the render target stores it. A division by alpha uses max(alpha, ALPHA_FLOOR), as the programs
do, so a transparent texel gives 0.
"""

import json
import sys

import numpy as np

ALPHA_FLOOR = 0.001


def texels(stack, layer, key="solid"):
    w, h = stack["width"], stack["height"]
    if "raw" in layer:
        data = np.fromfile(layer["raw"], dtype=np.uint8).reshape(h, w, 4)
    else:
        data = np.tile(np.array(layer[key], dtype=np.uint8), (h, w, 1))
    return data.astype(np.float64) / 255.0


def render_list(stack):
    entries = []
    for index, layer in enumerate(stack["layers"]):
        if layer["type"] == 3 or (stack.get("exclude_default") and layer["type"] == 1):
            continue
        entries.append({"layer": layer, "index": index, "visible": layer["visible"],
                        "clipped": layer["clip"], "base": False, "blend": layer["blend"],
                        "type": layer["type"]})
    for j, e in enumerate(entries):
        if not e["clipped"]:
            continue
        if j == 0:
            e["clipped"] = False
        elif not entries[j - 1]["clipped"]:
            entries[j - 1]["base"] = True
    for j, e in enumerate(entries):
        if not e["base"]:
            continue
        run = []
        k = j + 1
        while k < len(entries) and entries[k]["clipped"]:
            run.append(entries[k])
            k += 1
        if e["visible"] and not any(r["visible"] for r in run):
            e["base"] = False
        if not e["visible"]:
            for r in run:
                r["visible"] = False
    return [e for e in entries if e["visible"]]


def groups_of(entries):
    groups = []
    start = -1
    for j, e in enumerate(entries):
        if e["clipped"]:
            if j == len(entries) - 1:
                groups.append(entries[start:j + 1])
            continue
        if start >= 0:
            groups.append(entries[start:j])
            start = -1
        if e["base"]:
            start = j
        else:
            groups.append([e])
    return groups


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def over(top, below):
    return top + below * (1.0 - top[..., 3:4])


def sample(stack, entry, with_fill, with_attachment):
    color = texels(stack, entry["layer"])
    fill = stack.get("fill")
    if with_fill and entry["type"] == 1 and fill["kind"] in (1, 2) and fill["started"] \
            and fill["value"] > 0:
        ani = texels(stack, fill, "solid")
        if fill["kind"] == 1:
            h, w = stack["height"], stack["width"]
            v, u = np.mgrid[0:h, 0:w]
            u = (u + 0.5) / w
            v = (v + 0.5) / h / fill["ratio"]
            length = np.hypot(u - fill["center"][0], v - fill["center"][1])
            r = fill["value"]
            edge = r + max(r * 0.3, 0.05)
            ani = ani * (1.0 - smoothstep(r, edge, length))[..., None]
        else:
            ani = ani * fill["value"]
        color = over(ani, color)
    if with_attachment and "attachment" in entry["layer"]:
        h, w = stack["height"], stack["width"]
        ath = np.fromfile(entry["layer"]["attachment"], dtype=np.uint8).reshape(h, w, 4)
        color = over(np.flipud(ath).astype(np.float64) / 255.0, color)
    return color


def divide_alpha(c):
    return c[..., :3] / np.maximum(c[..., 3:4], ALPHA_FLOOR)


def clip_blend(mode, color, target):
    ca = color[..., 3:4]
    ta = target[..., 3:4]
    if mode == 0:
        return color * ta + target * (1.0 - ca)
    if mode == 1:
        return color * target + target * (1.0 - ca)
    if mode == 2:
        def invert(c):
            c = c.copy()
            c[..., :3] = (1.0 - np.clip(divide_alpha(c), 0.0, 1.0)) * c[..., 3:4]
            return c
        color = invert(color)
        target = invert(target)
        return invert(color * target + target * (1.0 - color[..., 3:4]))
    if mode == 3:
        target = target.copy()
        target[..., :3] = target[..., :3] + color[..., :3] * ta
        target[..., :3] = np.minimum(divide_alpha(target), 1.0) * ta
        return target
    return target


def plain_blend(mode, color, target):
    ca = color[..., 3:4]
    ta = target[..., 3:4]
    if mode == 0:
        return color + target * (1.0 - ca)
    if mode == 1:
        return color * target + target * (1.0 - ca) + color * (1.0 - ta)
    if mode == 2:
        return color * (1.0 - target) + target
    if mode == 3:
        out = color + target
        out[..., 3:4] = ca + ta * (1.0 - ca)
        out[..., :3] = np.minimum(divide_alpha(out), 1.0) * out[..., 3:4]
        return out
    raise ValueError("no merge formula for mode %d" % mode)


def gl_blend(mode, src, dst):
    sa = src[..., 3:4]
    if mode == 0:
        out = src + dst * (1.0 - sa)
    elif mode == 1:
        out = src * dst + dst * (1.0 - sa)
    elif mode == 2:
        out = src * (1.0 - dst) + dst
    elif mode == 3:
        out = src + dst
    else:
        raise ValueError("no GL blend for mode %d" % mode)
    return np.clip(out, 0.0, 1.0)


def quantise(c):
    return np.round(np.clip(c, 0.0, 1.0) * 255.0) / 255.0


def composite(stack):
    h, w = stack["height"], stack["width"]
    target = np.tile(np.array(stack["ground"], dtype=np.float64) / 255.0, (h, w, 1))
    units = stack.get("units", 16)
    fill = stack.get("fill")
    for group in groups_of(render_list(stack)):
        attachments = sum(1 for e in group if "attachment" in e["layer"])
        with_fill = fill is not None and any(e["type"] == 1 for e in group)
        if with_fill and len(group) + attachments + 1 > units:
            with_fill = False
        with_attachment = len(group) + attachments <= units
        opacity = [e["layer"]["opacity"] / 255.0 for e in group]
        if len(group) == 1:
            color = sample(stack, group[0], with_fill, with_attachment) * opacity[0]
        else:
            color = sample(stack, group[0], with_fill, with_attachment)
            for e, o in zip(group[1:], opacity[1:]):
                color = clip_blend(e["blend"], sample(stack, e, with_fill, with_attachment) * o,
                                   color)
            color = color * opacity[0]
        target = quantise(gl_blend(group[0]["blend"], color, target))
    return np.round(target * 255.0).astype(np.uint8)


def merge(stack):
    destination, source = stack["layers"]
    target = texels(stack, destination)
    color = texels(stack, source) * (source["opacity"] / 255.0)
    if stack["merge"]["clipping"]:
        out = clip_blend(source["blend"], color, target)
    else:
        out = plain_blend(source["blend"], color, target * (destination["opacity"] / 255.0))
    return np.round(np.clip(out, 0.0, 1.0) * 255.0).astype(np.uint8)


def main(args):
    for stack_path, out_path in zip(args[0::2], args[1::2]):
        with open(stack_path) as f:
            stack = json.load(f)
        (merge(stack) if "merge" in stack else composite(stack)).tofile(out_path)


if __name__ == "__main__":
    main(sys.argv[1:])
