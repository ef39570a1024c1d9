"""Independent reference for the flood fill tests: builds the line-art fixtures and runs a plain
transcription of the fills' run rules, pixel by pixel, on the cases a test lists.

  flood_fill_reference.py fixtures DIR      writes DIR/<name>.rgba (uint32 width, height, pixels)
  flood_fill_reference.py run DIR           reads DIR/cases.txt, writes DIR/<id>.out, .canvas
                                            (when the case has a canvas) and .rect ("x y w h")
"""

import math
import sys

import numpy as np

OPEN = 80


def save(path, image):
    h, w, _ = image.shape
    with open(path, "wb") as f:
        f.write(np.array([w, h], dtype="<u4").tobytes())
        f.write(np.ascontiguousarray(image, dtype=np.uint8).tobytes())


def load(path):
    data = open(path, "rb").read()
    w, h = np.frombuffer(data[:8], dtype="<u4")
    return np.frombuffer(data[8:], dtype=np.uint8).reshape(int(h), int(w), 4).copy()


def with_alpha(alpha):
    """Black line art with the given alpha plane (premultiplied black stays 0)."""
    h, w = alpha.shape
    image = np.zeros((h, w, 4), dtype=np.uint8)
    image[..., 3] = alpha
    return image


def circle():
    size = 64
    yy, xx = np.mgrid[0:size, 0:size]
    d = np.abs(np.hypot(xx - 31.5, yy - 30.5) - 20.0)
    alpha = np.clip((2.6 - d) / 1.4, 0.0, 1.0) * 255.0
    return with_alpha(np.floor(alpha).astype(np.uint8))


def line5():
    w, h = 40, 20
    alpha = np.zeros((h, w), dtype=np.uint8)
    alpha[:, 17] = 60
    alpha[:, 18] = 160
    alpha[:, 19:24] = 255
    alpha[:, 24] = 160
    alpha[:, 25] = 60
    return with_alpha(alpha)


def spiral():
    size = 96
    wall = np.zeros((size, size), dtype=bool)
    # A square spiral of 2-pixel walls with 9-pixel turns, drawn as a polyline.
    x, y = 4, 4
    length = size - 9
    direction = 0
    steps = [(1, 0), (0, 1), (-1, 0), (0, -1)]
    points = [(x, y)]
    while length > 6:
        dx, dy = steps[direction % 4]
        x, y = x + dx * length, y + dy * length
        points.append((x, y))
        if direction % 2 == 1:
            length -= 9
        direction += 1
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        for t in range(max(abs(x1 - x0), abs(y1 - y0)) + 1):
            px = x0 + (x1 > x0) * t - (x1 < x0) * t
            py = y0 + (y1 > y0) * t - (y1 < y0) * t
            wall[py:py + 2, px:px + 2] = True
    alpha = np.zeros((size, size), dtype=np.uint8)
    ring1 = np.zeros_like(wall)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            ring1 |= np.roll(np.roll(wall, dy, 0), dx, 1)
    ring2 = np.zeros_like(wall)
    for dy in (-2, -1, 0, 1, 2):
        for dx in (-2, -1, 0, 1, 2):
            ring2 |= np.roll(np.roll(wall, dy, 0), dx, 1)
    alpha[ring2] = 40
    alpha[ring1] = 150
    alpha[wall] = 255
    return with_alpha(alpha)


def random_premultiplied(rng, h, w):
    image = rng.integers(0, 256, size=(h, w, 4)).astype(np.uint16)
    alpha = image[..., 3:4]
    image[..., :3] = image[..., :3] * alpha // 255
    return image.astype(np.uint8)


def layer():
    """A layer: transparent ground, a blob of alpha 128, a rising ramp, opaque walls, and a
    patch of near-equal colours for the tolerance fill."""
    w, h = 48, 40
    rng = np.random.default_rng(7)
    image = np.zeros((h, w, 4), dtype=np.uint8)
    image[5:15, 5:20] = (40, 80, 120, 128)
    for x in range(25, 45):
        a = 10 + (x - 25) * 12
        image[4:16, x] = (a // 3, a // 2, a, a)
    image[20, :] = (0, 0, 0, 255)
    image[20, 30] = (0, 0, 0, 70)
    image[:, 22] = (0, 0, 0, 255)
    image[30:38, 30:40] = (0, 0, 0, 255)
    patch = rng.integers(-3, 4, size=(14, 18, 4))
    base = np.array([100, 150, 50, 200])
    image[23:37, 2:20] = np.clip(base + patch, 0, 255).astype(np.uint8)
    image[24:27, 4:9] = (0, 0, 0, 0)
    image[34:36, 40:46] = rng.integers(0, 90, size=(2, 6, 4)).astype(np.uint8)
    return image


def pattern10():
    rng = np.random.default_rng(11)
    image = random_premultiplied(rng, 10, 7)
    image[:, :, 3] = np.maximum(image[:, :, 3], 1)
    image[0] = (200, 0, 0, 255)
    image[9] = (0, 0, 200, 255)
    return image


def fixtures(folder):
    rng = np.random.default_rng(3)
    made = {"circle": circle(), "line5": line5(), "spiral": spiral(), "layer": layer(),
            "pattern10": pattern10()}
    for name in ("circle", "line5", "spiral", "layer"):
        h, w, _ = made[name].shape
        made[name + "_canvas"] = random_premultiplied(rng, h, w)
    for name, image in made.items():
        save(f"{folder}/{name}.rgba", image)


# Fills, from the run rules.

class Box:
    def __init__(self):
        self.xs = []
        self.ys = []

    def add(self, x, y):
        self.xs.append(x)
        self.ys.append(y)

    def rect(self):
        if not self.xs:
            return (0, 0, 0, 0)
        return (min(self.xs), min(self.ys), max(self.xs) - min(self.xs) + 1,
                max(self.ys) - min(self.ys) + 1)


def premul_float(c):
    f = np.float32(c[3]) / np.float32(255.0)
    return [int(np.float32(v) * f) for v in c[:3]] + [c[3]]


def premul_int(c):
    return [v * c[3] // 255 for v in c[:3]] + [c[3]]


def over(canvas, x, y, f, k):
    p = [int(v) for v in canvas[y, x]]
    canvas[y, x] = [min(255, f[i] + p[i] * k // 255) for i in range(4)]


def border_scan(border, seed, paint):
    """The border scan step by step; paint(x, y) once per marked pixel."""
    h, w, _ = border.shape
    alpha = border[..., 3].astype(int)
    marked = np.zeros((h, w), dtype=bool)
    stack = [seed]
    box = Box()
    while stack:
        x0, y = stack.pop()
        if marked[y, x0]:
            continue

        def visit(x, a):
            if not marked[y, x]:
                paint(x, y)
                marked[y, x] = True
                box.add(x, y)
            if a <= OPEN:
                if y + 1 < h and not marked[y + 1, x] and alpha[y + 1, x] <= OPEN:
                    stack.append((x, y + 1))
                if y > 0 and not marked[y - 1, x] and alpha[y - 1, x] <= OPEN:
                    stack.append((x, y - 1))

        x = x0
        a = alpha[y, x]
        while True:
            visit(x, a)
            if x == w - 1:
                break
            a2 = alpha[y, x + 1]
            if a2 < a or a == 255:
                break
            x, a = x + 1, a2
        if x0 - 1 >= 0:
            x = x0 - 1
            a = alpha[y, x]
            while True:
                visit(x, a)
                if x == 0:
                    break
                a2 = alpha[y, x - 1]
                if a2 < a or a == 255:
                    break
                x, a = x - 1, a2
    return box.rect()


def fill_border(border, canvas, out, seed, color):
    f = premul_float(color)
    k = 0 if color[3] == 0 else 255 - color[3]

    def paint(x, y):
        out[y, x] = f
        if canvas is not None:
            over(canvas, x, y, f, k)

    return border_scan(border, seed, paint)


def fill_gradient(border, canvas, out, seed, start, end, centre, radius):
    s = premul_int(start)
    e = premul_int(end)

    def paint(x, y):
        dx = math.trunc(float(np.float32(x) - np.float32(centre[0])))
        dy = math.trunc(float(np.float32(y) - np.float32(centre[1])))
        d = math.sqrt(dx * dx + dy * dy)
        t = math.trunc(d) if d <= radius else radius
        c = []
        for i in range(3):
            step = 0 if radius == 0 else int(t * (e[i] - s[i]) / radius)
            c.append(s[i] + step)
        c.append(start[3])
        over(canvas, x, y, c, 255 - start[3])
        out[y, x] = c

    border_scan(border, seed, paint)
    return (0, 0, 0, 0)


def fill_pattern(border, canvas, out, seed, pattern, opacity):
    ph, pw, _ = pattern.shape

    def paint(x, y):
        p = pattern[ph - 1 - (y % ph), x % pw]
        c = [int(v) * opacity // 255 for v in p]
        over(canvas, x, y, c, 255 - c[3])
        out[y, x] = c

    return border_scan(border, seed, paint)


def fill_wide(border, out, seed, color):
    h, w, _ = border.shape
    alpha = border[..., 3].astype(int)
    marked = np.zeros((h, w), dtype=bool)
    stack = [seed]
    while stack:
        x0, y = stack.pop()
        if marked[y, x0]:
            continue
        state = {"s": None}

        def visit(x, a):
            if a == 255:
                if state["s"] is None:
                    state["s"] = x
                return
            if not marked[y, x]:
                out[y, x] = color
                marked[y, x] = True
            if a <= OPEN:
                if y + 1 < h and not marked[y + 1, x] and alpha[y + 1, x] <= OPEN:
                    stack.append((x, y + 1))
                if y > 0 and not marked[y - 1, x] and alpha[y - 1, x] <= OPEN:
                    stack.append((x, y - 1))

        x = x0
        a = alpha[y, x]
        while True:
            visit(x, a)
            if x == w - 1:
                break
            a2 = alpha[y, x + 1]
            if a2 < a:
                s = state["s"]
                if s is not None:
                    e = x + 1
                    m = s + math.trunc((e - s) * 0.5)
                    for px in range(s, m):
                        out[y, px] = color
                break
            x, a = x + 1, a2
        if x0 - 1 >= 0:
            state["s"] = None
            x = x0 - 1
            a = alpha[y, x]
            while True:
                visit(x, a)
                if x == 0:
                    break
                a2 = alpha[y, x - 1]
                if a2 < a:
                    s = state["s"]
                    if s is not None:
                        e = x - 1
                        m = s + math.trunc((e - s) * 0.5)
                        for px in range(m + 1, s + 1):
                            out[y, px] = color
                    break
                x, a = x - 1, a2
    return (0, 0, 0, 0)


def fill_tolerance(src, dst, seed, color, tol):
    h, w, _ = src.shape
    key = src[seed[1], seed[0]].astype(int)
    f = premul_float(color)
    marked = np.zeros((h, w), dtype=bool)
    box = Box()

    def match(x, y):
        return bool(np.all(np.abs(src[y, x].astype(int) - key) <= tol))

    stack = [seed]
    while stack:
        x0, y = stack.pop()
        if marked[y, x0]:
            continue

        def visit(x):
            marked[y, x] = True
            dst[y, x] = f
            box.add(x, y)
            if y + 1 < h and not marked[y + 1, x] and match(x, y + 1):
                stack.append((x, y + 1))
            if y > 0 and not marked[y - 1, x] and match(x, y - 1):
                stack.append((x, y - 1))

        x = x0
        while x < w and match(x, y):
            visit(x)
            x += 1
        x = x0 - 1
        while x >= 0 and match(x, y):
            visit(x)
            x -= 1
    return box.rect()


def fill_bucket(src, dst, seed, color, q, behind, vertical):
    """The horizontal form; the vertical one runs it on the transposed buffers."""
    if vertical:
        s_t = np.ascontiguousarray(src.transpose(1, 0, 2))
        d_t = np.ascontiguousarray(dst.transpose(1, 0, 2))
        r = fill_bucket(s_t, d_t, (seed[1], seed[0]), color, q, behind, False)
        dst[...] = d_t.transpose(1, 0, 2)
        return (r[1], r[0], r[3], r[2]) if r[2] else r
    h, w, _ = src.shape
    alpha = src[..., 3].astype(int)
    f = premul_int(color)
    marked = np.zeros((h, w), dtype=bool)
    box = Box()
    stack = [seed]

    def value(x, y):
        c = int(alpha[y, x])
        if behind and c != 0:
            p = [int(v) for v in src[y, x]]
            return [min(255, p[i] + f[i] * (255 - c) // 255) for i in range(3)] + \
                [min(255, c + color[3] * (255 - c) // 255)]
        return f

    def run(x, y, step):
        c = alpha[y, x]
        while True:
            if not marked[y, x]:
                marked[y, x] = True
                dst[y, x] = value(x, y)
                box.add(x, y)
                if c <= q:
                    for ny in (y + 1, y - 1):
                        if 0 <= ny < h and not marked[ny, x]:
                            n = alpha[ny, x]
                            if n <= q and (c == 0 or n > c):
                                stack.append((x, ny))
            nx = x + step
            if nx < 0 or nx >= w:
                break
            c2 = alpha[y, nx]
            if c2 == 255 or (c != 0 and c2 <= c):
                break
            x, c = nx, c2

    while stack:
        x0, y = stack.pop()
        if marked[y, x0]:
            continue
        if alpha[y, x0] != 255:
            run(x0, y, 1)
        if x0 - 1 >= 0 and alpha[y, x0 - 1] != 255:
            run(x0 - 1, y, -1)
    return box.rect()


def union(a, b):
    if not a[2]:
        return b
    if not b[2]:
        return a
    x0, y0 = min(a[0], b[0]), min(a[1], b[1])
    x1, y1 = max(a[0] + a[2], b[0] + b[2]), max(a[1] + a[3], b[1] + b[3])
    return (x0, y0, x1 - x0, y1 - y0)


def run(folder):
    for line in open(f"{folder}/cases.txt"):
        fields = line.split()
        if not fields:
            continue
        case_id, kind, fixture, canvas_name, out_init = fields[:5]
        seed = (int(float(fields[5])), int(float(fields[6])))
        color = [int(v) for v in fields[7:11]]
        extra = fields[11:]
        border = load(f"{folder}/{fixture}.rgba")
        canvas = None if canvas_name == "-" else load(f"{folder}/{canvas_name}.rgba")
        out = border.copy() if out_init == "src" else np.zeros_like(border)
        if kind == "border":
            rect = fill_border(border, canvas, out, seed, color)
        elif kind == "wide":
            rect = fill_wide(border, out, seed, color)
        elif kind == "gradient":
            end = [int(v) for v in extra[0:4]]
            centre = (float(extra[4]), float(extra[5]))
            rect = fill_gradient(border, canvas, out, seed, color, end, centre, int(extra[6]))
        elif kind == "pattern":
            pattern = load(f"{folder}/{extra[0]}.rgba")
            rect = fill_pattern(border, canvas, out, seed, pattern, int(extra[1]))
        elif kind == "tolerance":
            rect = fill_tolerance(border, out, seed, color, int(extra[0]))
        elif kind in ("bucketH", "bucketV", "bucketHV"):
            q, behind = int(extra[0]), extra[1] == "1"
            if kind == "bucketHV":
                rect = union(fill_bucket(border, out, seed, color, q, behind, False),
                             fill_bucket(border, out, seed, color, q, behind, True))
            else:
                rect = fill_bucket(border, out, seed, color, q, behind, kind == "bucketV")
        else:
            raise SystemExit(f"unknown kind {kind}")
        open(f"{folder}/{case_id}.out", "wb").write(out.tobytes())
        if canvas is not None:
            open(f"{folder}/{case_id}.canvas", "wb").write(canvas.tobytes())
        open(f"{folder}/{case_id}.rect", "w").write("%d %d %d %d\n" % tuple(rect))


if __name__ == "__main__":
    {"fixtures": fixtures, "run": run}[sys.argv[1]](sys.argv[2])
