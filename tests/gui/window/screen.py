"""The virtual screen's pixels, screenshots, and the picture formats read back without a toolkit."""
import struct
import time
import zlib
from pathlib import Path
from window.harness import deadline, FRAMES, SHOTS, sleep


def screen(left=0, top=0, right=None, bottom=None):
    """The virtual screen, which the server keeps as an XWD file, as rows of RGB bytes."""
    data = (FRAMES / "Xvfb_screen0").read_bytes()
    head = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order = head[0], head[4], head[5], head[7]
    bits, line_bytes, colours = head[11], head[12], head[19]
    if bits != 32:
        return []
    start = header_size + 12 * colours
    rows = []
    for y in range(top, min(height, bottom or height)):
        row = data[start + y * line_bytes:start + y * line_bytes + 4 * width]
        pixels = bytearray()
        for x in range(4 * left, 4 * min(width, right or width), 4):
            b, g, r = (row[x], row[x + 1], row[x + 2]) if byte_order == 0 else \
                (row[x + 3], row[x + 2], row[x + 1])
            pixels += bytes((r, g, b))
        rows.append(bytes(pixels))
    return rows


def shot(env, name):
    """Writes the virtual screen as a PNG."""
    if not SHOTS:
        return
    rows = [b"\0" + row for row in screen()]
    if not rows:
        return
    width, height = (len(rows[0]) - 1) // 3, len(rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0,
                                                               0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    Path(SHOTS).mkdir(parents=True, exist_ok=True)
    (Path(SHOTS) / f"{name}.png").write_bytes(png)


def centre(box):
    return (box[0] + box[2]) // 2, (box[1] + box[3]) // 2


def wait_change(region, before, seconds):
    """The screen's region once it differs from `before`, or None."""
    end = deadline(seconds)
    while time.time() < end:
        now = screen(*region)
        if now != before:
            return now
        sleep(0.1)
    return None


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM picture."""
    data = path.read_bytes()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]
