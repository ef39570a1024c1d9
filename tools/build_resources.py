#!/usr/bin/python3
"""Turns the resource sources into the packaged resource folder.

    tools/build_resources.py SOURCE_DIR OUTPUT_DIR [--manifest FILE] [--plist-checker PROGRAM]

Each source file becomes one file at the same relative path under OUTPUT_DIR:
  *.svg    rasterised with rsvg-convert to *.png at the width and height the SVG states;
  *.jpg.svg  rasterised the same way, then written as the opaque JPEG *.jpg (Pillow);
  *.plist  checked with `xmllint --noout` (and PROGRAM, when given, which exits 0 when the
           engine's reader accepts the file named by its one argument), then copied;
  others   copied.
README.md and CMakeLists.txt at the top of SOURCE_DIR, and hidden files, are not resources.
An output newer than its source, this script and the checker is kept as it is. Every failing
source is named on stderr, leaves no output, and makes the exit status 1. The manifest lists
the outputs, so that the next run removes the outputs of sources that are gone.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

NOT_RESOURCES = {"README.md", "CMakeLists.txt"}
SIZE_RE = re.compile(r"^\s*([0-9]+)\s*(px)?\s*$")


class SourceError(Exception):
    pass


def run(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        text = (result.stderr or result.stdout).strip() or "exit status %d" % result.returncode
        # The tool's own lines, indented under the one naming the source.
        raise SourceError("%s failed:\n    %s" % (command[0], text.replace("\n", "\n    ")))


def svg_size(path):
    """The width and height in pixels that the SVG's root element states."""
    try:
        root = ElementTree.parse(path).getroot()
    except ElementTree.ParseError as error:
        raise SourceError("not well-formed XML: %s" % error)
    if root.tag not in ("svg", "{http://www.w3.org/2000/svg}svg"):
        raise SourceError("the root element is not <svg>")
    size = []
    for attribute in ("width", "height"):
        match = SIZE_RE.match(root.get(attribute, ""))
        if not match or int(match.group(1)) == 0:
            raise SourceError("needs a %s attribute in whole pixels, got %r"
                              % (attribute, root.get(attribute)))
        size.append(int(match.group(1)))
    return size


def rasterise(source, output):
    width, height = svg_size(source)
    run(["rsvg-convert", "--format=png", "--width=%d" % width, "--height=%d" % height,
         "--output=" + output, source])


def rasterise_jpeg(source, output):
    from PIL import Image

    png = output + ".png"
    try:
        rasterise(source, png)
        with Image.open(png) as image:
            # Transparency would have no meaning in a JPEG: it goes over white.
            ground = Image.new("RGB", image.size, (255, 255, 255))
            ground.paste(image.convert("RGBA"), mask=image.convert("RGBA").split()[3])
            ground.save(output, format="JPEG", quality=90)
    except OSError as error:
        raise SourceError("JPEG conversion failed: %s" % error)
    finally:
        if os.path.exists(png):
            os.remove(png)


def check_plist(source, output, checker):
    run(["xmllint", "--noout", source])
    if checker:
        run([checker, source])
    shutil.copyfile(source, output)


def is_jpeg_source(rel):
    return rel.lower().endswith(".jpg.svg")


def output_name(rel):
    if is_jpeg_source(rel):
        return rel[: -len(".svg")]
    stem, extension = os.path.splitext(rel)
    return stem + ".png" if extension.lower() == ".svg" else rel


def sources(source_dir):
    for dirpath, dirnames, filenames in os.walk(source_dir):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        for filename in sorted(filenames):
            if filename.startswith("."):
                continue
            rel = os.path.relpath(os.path.join(dirpath, filename), source_dir)
            if rel in NOT_RESOURCES:
                continue
            yield rel


def build_one(source, output, checker):
    """Writes output from source through a temporary file, so a failure leaves none."""
    extension = os.path.splitext(source)[1].lower()
    partial = output + ".part"
    try:
        if is_jpeg_source(source):
            rasterise_jpeg(source, partial)
        elif extension == ".svg":
            rasterise(source, partial)
        elif extension == ".plist":
            check_plist(source, partial, checker)
        else:
            shutil.copyfile(source, partial)
        os.replace(partial, output)
    except (SourceError, OSError):
        for stale in (partial, output):
            if os.path.exists(stale):
                os.remove(stale)
        raise


def up_to_date(source, output, tools):
    if not os.path.exists(output):
        return False
    built = os.path.getmtime(output)
    return all(os.path.getmtime(path) <= built for path in [source, *tools])


def read_manifest(path):
    if not path or not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as handle:
        return [line.rstrip("\n") for line in handle if line.strip()]


def main(argv):
    parser = argparse.ArgumentParser(description="Build the packaged resource folder.")
    parser.add_argument("source_dir")
    parser.add_argument("output_dir")
    parser.add_argument("--manifest", help="file listing the outputs of the previous run")
    parser.add_argument("--plist-checker", help="program that reads a plist with the engine")
    args = parser.parse_args(argv[1:])

    tools = [os.path.abspath(__file__)]
    if args.plist_checker:
        tools.append(args.plist_checker)
    outputs, failures = [], []
    for rel in sources(args.source_dir):
        source = os.path.join(args.source_dir, rel)
        out_rel = output_name(rel)
        output = os.path.join(args.output_dir, out_rel)
        os.makedirs(os.path.dirname(output), exist_ok=True)
        try:
            if not up_to_date(source, output, tools):
                build_one(source, output, args.plist_checker)
            outputs.append(out_rel)
        except (SourceError, OSError) as error:
            failures.append("%s: %s" % (source, error))

    for gone in set(read_manifest(args.manifest)) - set(outputs):
        path = os.path.join(args.output_dir, gone)
        if os.path.isfile(path):
            os.remove(path)
    if args.manifest:
        with open(args.manifest, "w", encoding="utf-8") as handle:
            handle.writelines(rel + "\n" for rel in outputs)

    if failures:
        for failure in failures:
            print("resources: " + failure, file=sys.stderr)
        return 1
    print("resources: %d file(s) in %s" % (len(outputs), args.output_dir))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
