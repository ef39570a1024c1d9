#!/usr/bin/env python3
"""An independent reader and writer of replay files, written from the format's tables.

A replay file is records back to back; the command byte of each record gives its size from the
size table, which alone frames the file. Fields are little-endian and unaligned.

As a module: SIZES, LAYOUTS, read_records, decode, encode, merge, samples.
As a program (one command a run):
  dump FILE                     one record a line: offset, command, named fields
  check-samples FILE            FILE holds the sample of every command in order; exit 1 naming
                                each field that differs
  write-samples FILE CMD...     the head, then the sample record of each command
  write-touches FILE COUNT      the head and COUNT - 1 touch records (x = i % 1000, y = -(i % 777))
  roundtrip IN OUT              decode every record of IN and encode it to OUT
  merge NEW OLD OUT             the merge rule; prints "cleared" or "kept", exit 3 and no OUT
                                when nothing is written
  write-bad KIND FILE           short | magic | command84 | truncated
  write-zip DATA ZIP            ZIP holds DATA as its entry "publish_replay.data"
  write-archive DATA PLIST ZIP  a gallery archive: DATA as "publish_replay.data", PLIST as
                                "publish.plist"
  cut FILE N                    FILE without its last N bytes
  write-canvas FILE NAME=VALUE...  a head and a canvas-size record (54) with the given facts:
                                version, hd, head_undo (head bytes 4, 8, 9); width, height,
                                undo, layers (record 54); size=none leaves record 54 out
  expect FILE JSON              JSON is a list with one object per record of FILE, head
                                included, naming "cmd" and the fields to check (bytes as hex
                                text); exit 1 naming each record or field that differs
  write-records FILE VERSION REC...  a head of data VERSION, then one record per REC: a
                                command number, with named fields as CMD:NAME=VALUE:...
  hash FILE                     the SHA-256 of FILE
  sizes                         the size table, one line
  seeds FOLDER                  the fuzz seed corpus
"""

import hashlib
import json
import struct
import sys
import zipfile

SIZES = [
    16, 1, 28, 6, 6, 6, 1, 1, 1, 1,
    1, 1, 1, 6, 20, 20, 20, 3, 7, 1,
    1, 2, 24, 1, 2, 3, 3, 3, 1, 1,
    2, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    3, 2, 1, 1, 2, 32, 1, 1, 1, 1,
    1, 1, 12, 20, 12, 2, 2, 28, 8, 1,
    12, 12, 12, 2, 12, 12, 1, 36, 1, 28,
    3, 3, 3, 3, 3, 3, 3, 2, 1, 36,
    12, 3, 2, 2,
]
assert len(SIZES) == 84

OLD_FORMS = (2, 3, 4, 5, 30, 40, 45, 53, 55)
ZIP_ENTRY = "publish_replay.data"

# A field: (offset, kind, name). Kinds: u8, i16, i32, f32, bytesN (N raw bytes), and bit
# fields ("bits", offset, [(name, first bit, width), ...]).
U8, I16, I32, F32 = "u8", "i16", "i32", "f32"

HEAD = [(1, "bytes2", "magic"), (3, U8, "format"), (4, I16, "data_version"), (8, U8, "hd"),
        (9, U8, "undo_depth"), (10, U8, "picture_type"), (11, U8, "picture_origin"),
        (12, I32, "line_no")]
STICKER = [(1, U8, "position"), (2, U8, "sticker"), (4, I16, "x"), (6, I16, "y"),
           (8, F32, "scale"), (12, F32, "rotation"), (16, U8, "mirrored")]
TOUCH = [(2, I16, "x"), (4, I16, "y"), (8, I32, "touch_id")]
OLD_TOUCH = [(2, I16, "x"), (4, I16, "y")]
STATUS_1_24 = [(1, U8, "tool_mode"), (2, U8, "layer"), (3, U8, "red"), (4, U8, "green"),
               (5, U8, "blue"), (6, U8, "red2"), (7, U8, "green2"), (8, U8, "blue2"),
               (9, U8, "fill_type"), (10, U8, "pattern"), (11, U8, "fill_opacity"),
               (12, U8, "pen_id"), (16, F32, "pen_size"), (20, U8, "pen_opacity"),
               (21, U8, "inside_lines"), (22, U8, "colouring_lines"), (23, U8, "texture_brush"),
               (24, U8, "sticker")]
STATUS = STATUS_1_24 + [
    ("bits", 25, [("gradient_centre", 0, 1), ("pencil_min_scale", 1, 7)]),
    ("bits", 26, [("pencil_size", 0, 1), ("pencil_opacity", 1, 1), ("preserve_edge", 2, 1),
                  ("shake", 3, 3)]),
    ("bits", 27, [("curvature", 0, 4), ("curve_offset", 4, 1), ("small_offset", 5, 1)]),
]
TRANSFORM_1_29 = [(2, U8, "rows"), (3, U8, "columns"), (4, F32, "x"), (8, F32, "y"),
                  (12, F32, "scale_x"), (16, F32, "rotation"), (20, F32, "anchor_x"),
                  (24, F32, "anchor_y"), (28, U8, "mirror_x"), (29, U8, "mirror_y")]
TRANSFORM = TRANSFORM_1_29 + [(30, U8, "other_layer"), (31, U8, "mode"), (32, F32, "scale_y")]
LAYER = [(1, U8, "layer")]
TWO_LAYERS = [(1, U8, "first"), (2, U8, "second")]


def layer_and(name):
    return [(1, U8, "layer"), (2, U8, name)]


LAYOUTS = {0: HEAD, 2: STATUS_1_24, 3: OLD_TOUCH, 4: OLD_TOUCH, 5: OLD_TOUCH,
           13: [(2, I16, "x"), (4, I16, "y")], 14: STICKER, 15: STICKER, 16: STICKER,
           17: [(1, U8, "bg_visible"), (2, U8, "tile_visible")],
           18: [(1, U8, "red"), (2, U8, "green"), (3, U8, "blue"), (4, U8, "red2"),
                (5, U8, "green2"), (6, U8, "blue2")],
           21: [(1, U8, "bg_no")],
           22: [(2, I16, "x"), (4, I16, "y"), (8, F32, "scale"), (12, F32, "rotation"),
                (16, F32, "anchor_x"), (20, F32, "anchor_y")],
           24: LAYER, 30: LAYER, 55: LAYER, 56: LAYER, 63: LAYER, 41: LAYER,
           25: layer_and("up"), 26: layer_and("visible"), 27: layer_and("opacity"),
           40: TWO_LAYERS, 73: TWO_LAYERS, 74: TWO_LAYERS,
           44: [(1, U8, "cut")],
           45: TRANSFORM_1_29,
           52: [(4, I32, "app_version"), (8, I32, "zero")],
           53: [(1, U8, "layer"), (4, "bytes16", "params")],
           54: [(4, I16, "width"), (6, U8, "max_custom_layers"), (7, U8, "undo_depth"),
                (8, I16, "height")],
           57: STATUS,
           58: [(2, I16, "x"), (4, I16, "y"), (6, U8, "source"), (7, U8, "gradient")],
           60: TOUCH, 61: TOUCH, 62: TOUCH, 64: TOUCH, 65: TOUCH,
           67: TRANSFORM,
           69: [(1, U8, "layer"), (4, "bytes20", "params"), (24, U8, "filter_no")],
           70: layer_and("on"), 71: layer_and("on"), 72: layer_and("horizontal"),
           75: layer_and("blend_mode"), 76: layer_and("variant"), 81: layer_and("source"),
           77: [(1, U8, "horizontal")],
           79: [(4 + 4 * i, F32, ("x", "y")[i % 2] + str(i // 2)) for i in range(8)],
           80: [(2, I16, "index"), (4, F32, "x"), (8, F32, "y")],
           82: [(1, U8, "on")], 83: [(1, U8, "on")]}
for _cmd in range(84):
    LAYOUTS.setdefault(_cmd, [])

_STRUCT = {U8: "<B", I16: "<h", I32: "<i", F32: "<f"}


def _fields(layout):
    """Every (offset, kind, name) of a layout, bit fields included as kind ("bit", first, width)."""
    for field in layout:
        if field[0] == "bits":
            for name, first, width in field[2]:
                yield field[1], ("bit", first, width), name
        else:
            yield field


def _width(kind):
    if kind.startswith("bytes"):
        return int(kind[5:])
    return struct.calcsize(_STRUCT[kind])


def decode(record):
    """A record's named fields; "cmd" is its command."""
    cmd = record[0]
    fields = {"cmd": cmd}
    for offset, kind, name in _fields(LAYOUTS[cmd]):
        if isinstance(kind, tuple):
            fields[name] = (record[offset] >> kind[1]) & ((1 << kind[2]) - 1)
        elif kind.startswith("bytes"):
            fields[name] = bytes(record[offset:offset + _width(kind)])
        else:
            fields[name] = struct.unpack_from(_STRUCT[kind], record, offset)[0]
    return fields


def encode(fields):
    """The record of named fields; fields left out and reserved bytes are 0."""
    cmd = fields["cmd"]
    record = bytearray(SIZES[cmd])
    record[0] = cmd
    for offset, kind, name in _fields(LAYOUTS[cmd]):
        value = fields.get(name, 0)
        if isinstance(kind, tuple):
            mask = (1 << kind[2]) - 1
            record[offset] |= (value & mask) << kind[1]
        elif kind.startswith("bytes"):
            record[offset:offset + _width(kind)] = bytes(value).ljust(_width(kind), b"\0")
        else:
            struct.pack_into(_STRUCT[kind], record, offset, value)
    return bytes(record)


def head(data_version=216, hd=0, undo_depth=3, picture_type=1, picture_origin=1, line_no=-1):
    return encode({"cmd": 0, "magic": b"ZM", "format": ord("5"), "data_version": data_version,
                   "hd": hd, "undo_depth": undo_depth, "picture_type": picture_type,
                   "picture_origin": picture_origin, "line_no": line_no})


class Damage(Exception):
    pass


def read_records(data):
    """(records, damage): the whole records, and a text naming where the data was cut short, or
    None. Raises Damage when the data is not replay data at all."""
    if len(data) < SIZES[0] or data[0] != 0 or data[1:3] != b"ZM":
        raise Damage("replay data format error.")
    records = []
    at = 0
    while at < len(data):
        cmd = data[at]
        if cmd >= len(SIZES):
            return records, "byte %d: command %d is not known" % (at, cmd)
        if at + SIZES[cmd] > len(data):
            return records, "byte %d: command %d needs %d bytes, %d left" % (
                at, cmd, SIZES[cmd], len(data) - at)
        records.append(bytes(data[at:at + SIZES[cmd]]))
        at += SIZES[cmd]
    return records, None


def load(path):
    """The records of a file; a missing or rejected file is no records."""
    try:
        with open(path, "rb") as f:
            return read_records(f.read())[0]
    except (OSError, Damage):
        return []


def merge(new_records, old_records):
    """(output records or None, cleared): the session A merged into the history B."""
    a, b = list(new_records), list(old_records)

    def last_clear(records):
        found = [i for i, r in enumerate(records) if r[0] == 1]
        return found[-1] if found else -1

    def has_head(records):
        return bool(records) and records[0][0] == 0

    def empty(records):
        return not records or (len(records) == 1 and has_head(records))

    cleared = False
    clear_a, clear_b = last_clear(a), last_clear(b)
    if clear_a < 0 and clear_b < 0:
        return None, False
    if clear_a >= 0:
        cleared = True
        start = 1 if has_head(a) else 0
        a = a[:start] + a[clear_a:]
        if has_head(a) and has_head(b):
            h = bytearray(b[0])
            h[9] = a[0][9]
            a[0] = bytes(h)
        b = []
    if empty(a) and empty(b):
        return None, cleared
    out = []
    if not empty(b):
        out += b
    if not empty(a):
        out += a[1:] if out and has_head(a) else a
    return out, cleared


def sample_u8(cmd, offset):
    return (cmd * 3 + offset * 11 + 1) % 256


def sample_value(cmd, offset, kind):
    """The distinctive value of a field in the samples: the same rule on both sides."""
    if kind == I16:
        return -(cmd * 100 + offset)
    if kind == I32:
        return -(cmd * 100000 + offset * 1000 + 7)
    if kind == F32:
        return cmd + offset / 8.0 + 0.5
    return sample_u8(cmd, offset)


def sample(cmd):
    """The sample record of a command: every listed field holds its distinctive value. The head
    keeps its magic; a byte of bit fields takes the defined bits of its sample value."""
    record = bytearray(SIZES[cmd])
    record[0] = cmd
    for field in LAYOUTS[cmd]:
        if field[0] == "bits":
            mask = 0
            for _, first, width in field[2]:
                mask |= ((1 << width) - 1) << first
            record[field[1]] = sample_u8(cmd, field[1]) & mask
            continue
        offset, kind, _ = field
        if kind.startswith("bytes"):
            for i in range(_width(kind)):
                record[offset + i] = sample_u8(cmd, offset + i)
        else:
            struct.pack_into(_STRUCT[kind], record, offset, sample_value(cmd, offset, kind))
    if cmd == 0:
        record[1:3] = b"ZM"
        record[3] = ord("5")
    return bytes(record)


def check_samples(path):
    with open(path, "rb") as f:
        records, damage = read_records(f.read())
    problems = []
    if damage:
        problems.append("cut short at " + damage)
    if [r[0] for r in records] != list(range(84)):
        problems.append("commands %s, expected 0..83" % [r[0] for r in records])
    for record in records:
        cmd = record[0]
        if len(record) != SIZES[cmd]:
            problems.append("command %d: %d bytes" % (cmd, len(record)))
        got = decode(record)
        want = decode(sample(cmd))
        for name, value in want.items():
            if got[name] != value:
                problems.append("command %d field %s: %r, expected %r" % (cmd, name, got[name],
                                                                          value))
        if encode(got) != record:
            problems.append("command %d: re-encoded bytes differ" % cmd)
    return problems


def expect_problems(records, wanted):
    """What differs between the records and the wanted fields, one text a difference."""
    problems = []
    if len(records) != len(wanted):
        problems.append("%d records %s, expected %d %s" % (
            len(records), [r[0] for r in records], len(wanted), [w.get("cmd") for w in wanted]))
    for index, (record, want) in enumerate(zip(records, wanted)):
        got = decode(record)
        for name, value in want.items():
            if name not in got:
                problems.append("record %d (command %d): no field %s" % (index, record[0], name))
                continue
            have = got[name].hex() if isinstance(got[name], bytes) else got[name]
            close = isinstance(value, float) and abs(have - value) <= 1e-6 * max(1, abs(value))
            if have != value and not close:
                problems.append("record %d (command %d) field %s: %r, expected %r" % (
                    index, record[0], name, have, value))
    return problems


def write(path, records):
    with open(path, "wb") as f:
        f.write(b"".join(records))


def touches(count):
    records = [head()]
    for i in range(1, count):
        cmd = (60, 61, 61, 61, 62)[i % 5]
        records.append(encode({"cmd": cmd, "x": i % 1000, "y": -(i % 777), "touch_id": i}))
    return records


def bad(kind):
    if kind == "short":
        return head()[:15]
    if kind == "magic":
        return b"\0ZX" + head()[3:] + encode({"cmd": 1})
    good = [head()] + [sample(c) for c in (1, 57, 60, 61, 62, 9, 10, 54, 69)]
    if kind == "command84":
        return b"".join(good) + bytes([84]) + bytes(11)
    if kind == "truncated":
        return b"".join(good) + sample(67)[:-1]
    raise SystemExit("unknown kind " + kind)


def parse_record(text):
    """The record of "CMD" or "CMD:NAME=VALUE:...", its fields named as in LAYOUTS: floats for
    the f32 fields ("nan" and "inf" allowed), integers for the others."""
    parts = text.split(":")
    fields = {"cmd": int(parts[0])}
    if not 0 <= fields["cmd"] < len(SIZES):
        raise SystemExit("no command %s" % parts[0])
    kinds = {name: kind for _, kind, name in _fields(LAYOUTS[fields["cmd"]])}
    for part in parts[1:]:
        name, value = part.split("=", 1)
        if name not in kinds:
            raise SystemExit("command %d has no field %s" % (fields["cmd"], name))
        fields[name] = float(value) if kinds[name] == F32 else int(value)
    return encode(fields)


def line(offset, record):
    fields = decode(record)
    del fields["cmd"]
    parts = []
    for name, value in fields.items():
        parts.append("%s=%s" % (name, value.hex() if isinstance(value, bytes) else value))
    return ("%d %d " % (offset, record[0]) + " ".join(parts)).rstrip()


def write_seeds(folder):
    import os
    os.makedirs(folder, exist_ok=True)
    seeds = {
        "head.data": head(),
        "every_command.data": b"".join(sample(c) for c in range(84)),
        "old_forms.data": head() + b"".join(sample(c) for c in OLD_FORMS),
        "stroke.data": b"".join(touches(40)),
        "merged_heads.data": head() + encode({"cmd": 1}) + head(undo_depth=9) + sample(57),
        "command84.data": bad("command84"),
        "truncated.data": bad("truncated"),
        "short.data": bad("short"),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main(argv):
    command, args = argv[1], argv[2:]
    if command == "dump":
        with open(args[0], "rb") as f:
            records, damage = read_records(f.read())
        at = 0
        for record in records:
            print(line(at, record))
            at += len(record)
        if damage:
            print("cut short at " + damage)
    elif command == "check-samples":
        problems = check_samples(args[0])
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    elif command == "write-samples":
        write(args[0], [head()] + [sample(int(c)) for c in args[1:]])
    elif command == "write-touches":
        write(args[0], touches(int(args[1])))
    elif command == "roundtrip":
        with open(args[0], "rb") as f:
            records, damage = read_records(f.read())
        if damage:
            print("cut short at " + damage)
            return 1
        write(args[1], [encode(decode(r)) for r in records])
    elif command == "merge":
        out, cleared = merge(load(args[0]), load(args[1]))
        print("cleared" if cleared else "kept")
        if out is None:
            return 3
        write(args[2], out)
    elif command == "write-bad":
        with open(args[1], "wb") as f:
            f.write(bad(args[0]))
    elif command == "write-zip":
        with zipfile.ZipFile(args[1], "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(args[0], ZIP_ENTRY)
    elif command == "write-archive":
        with zipfile.ZipFile(args[2], "w", zipfile.ZIP_DEFLATED) as archive:
            archive.write(args[0], ZIP_ENTRY)
            archive.write(args[1], "publish.plist")
    elif command == "cut":
        with open(args[0], "rb") as f:
            data = f.read()
        with open(args[0], "wb") as f:
            f.write(data[:len(data) - int(args[1])])
    elif command == "write-canvas":
        facts = dict(arg.split("=", 1) for arg in args[1:])
        records = [head(data_version=int(facts.get("version", 216)), hd=int(facts.get("hd", 0)),
                        undo_depth=int(facts.get("head_undo", 0)))]
        if facts.get("size") != "none":
            records.append(encode({"cmd": 54, "width": int(facts.get("width", 768)),
                                   "height": int(facts.get("height", 1024)),
                                   "undo_depth": int(facts.get("undo", 0)),
                                   "max_custom_layers": int(facts.get("layers", 0))}))
        write(args[0], records)
    elif command == "expect":
        with open(args[0], "rb") as f:
            records, damage = read_records(f.read())
        problems = expect_problems(records, json.loads(args[1]))
        if damage:
            problems.append("cut short at " + damage)
        for problem in problems:
            print(problem)
        return 1 if problems else 0
    elif command == "write-records":
        write(args[0], [head(data_version=int(args[1]))] + [parse_record(r) for r in args[2:]])
    elif command == "hash":
        with open(args[0], "rb") as f:
            print(hashlib.sha256(f.read()).hexdigest())
    elif command == "sizes":
        print(" ".join(str(size) for size in SIZES))
    elif command == "seeds":
        write_seeds(args[0])
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
