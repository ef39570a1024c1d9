"""The seed archives of eng_io_zip_fuzzer (written by tools/write_fuzz_corpus.py): real
archives, made by Python's zipfile, holding the entries the fuzzer reads ("entry", "a.txt",
"dir/b.bin"), so the fuzzer starts past the archive's opening and into the entries' reads.
"""

import io
import zipfile

# A fixed time stamp keeps the archives the same from build to build.
STAMP = (2020, 1, 1, 0, 0, 0)
TEXT = b"alpha beta gamma delta\n" * 8
BINARY = bytes((i * 7 + i // 256) & 0xFF for i in range(1024))


def archive(entries, compression=zipfile.ZIP_STORED, comment=b"", zip64=False):
    """The bytes of an archive of (name, bytes) entries; a name ending in "/" is a folder."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression=compression) as zipped:
        zipped.comment = comment
        for name, data in entries:
            info = zipfile.ZipInfo(name, STAMP)
            info.compress_type = compression
            with zipped.open(info, "w", force_zip64=zip64) as entry:
                entry.write(data)
    return out.getvalue()


def seeds():
    stored = archive([("entry", BINARY[:64]), ("a.txt", TEXT)])
    made = {
        "stored.zip": stored,
        "deflated.zip": archive([("entry", BINARY), ("a.txt", TEXT)], zipfile.ZIP_DEFLATED),
        "nested.zip": archive(
            [("dir/", b""), ("dir/b.bin", BINARY), ("dir/inner/", b""), ("entry", stored)],
            zipfile.ZIP_DEFLATED),
        "empty.zip": archive([]),
        "empty_entries.zip": archive([("entry", b""), ("a.txt", b""), ("dir/b.bin", b"")]),
        "commented_zip64.zip": archive([("a.txt", TEXT)], zipfile.ZIP_DEFLATED,
                                       comment=b"a comment", zip64=True),
    }
    # Each seed must be an archive another reader accepts whole.
    for name, data in made.items():
        with zipfile.ZipFile(io.BytesIO(data)) as check:
            if check.testzip() is not None:
                raise ValueError("bad seed " + name)
    return made

