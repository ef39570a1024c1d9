"""OpenCV's view of the perspective filter, for the tests to compare against.

    perspective_reference.py JOB.json

The job names its mode:
- "points": maps "samples" (points of the unit square) through cv2.perspectiveTransform with
  the matrix cv2.getPerspectiveTransform gives from the unit square's corners (top-left,
  top-right, bottom-right, bottom-left) to each of "quads"; writes {"mapped": [...]} to "out".
- "warp": the RGBA "source" raw image of "width" x "height" pixels onto "quad", as
  cv2.warpPerspective with the inverse map (INTER_LINEAR | WARP_INVERSE_MAP, border 0) for the
  output rectangle "box" (x, y, width, height); writes the image to "out" and to "mask" one byte
  a pixel: 1 where all four source neighbours lie inside the source (comparable), 2 where all
  lie well outside it (must be transparent), 0 near the source's edges.
"""

import json
import sys

import cv2
import numpy as np


def unit_to_quad(quad):
    unit = np.float32([[0, 0], [1, 0], [1, 1], [0, 1]])
    return cv2.getPerspectiveTransform(unit, np.float32(quad).reshape(4, 2))


def points(job):
    samples = np.float32(job["samples"]).reshape(-1, 1, 2)
    mapped = [cv2.perspectiveTransform(samples, unit_to_quad(q)).reshape(-1, 2).tolist()
              for q in job["quads"]]
    with open(job["out"], "w") as out:
        json.dump({"mapped": mapped}, out)


def warp(job):
    w, h = job["width"], job["height"]
    source = np.fromfile(job["source"], np.uint8).reshape(h, w, 4)
    corners = np.float32([[0, 0], [w, 0], [w, h], [0, h]])
    forward = cv2.getPerspectiveTransform(corners, np.float32(job["quad"]).reshape(4, 2))
    bx, by, bw, bh = job["box"]
    # Output pixel (x, y) is transformed-space position (bx + x, by + y).
    inverse = np.linalg.inv(forward) @ np.array([[1, 0, bx], [0, 1, by], [0, 0, 1]], np.float64)
    out = cv2.warpPerspective(source, inverse, (bw, bh),
                              flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                              borderMode=cv2.BORDER_CONSTANT, borderValue=0)
    out.tofile(job["out"])
    ys, xs = np.mgrid[0:bh, 0:bw].astype(np.float64)
    homogeneous = np.stack([xs, ys, np.ones_like(xs)]).reshape(3, -1)
    mapped = inverse @ homogeneous
    sx = (mapped[0] / mapped[2]).reshape(bh, bw)
    sy = (mapped[1] / mapped[2]).reshape(bh, bw)
    inside = (sx >= 1) & (sx <= w - 2) & (sy >= 1) & (sy <= h - 2)
    outside = (sx < -2) | (sx > w + 1) | (sy < -2) | (sy > h + 1)
    mask = np.where(inside, 1, np.where(outside, 2, 0)).astype(np.uint8)
    mask.tofile(job["mask"])


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        job = json.load(f)
    {"points": points, "warp": warp}[job["mode"]](job)
