#!/usr/bin/env python3
"""Writes the golden update blocks of tests/data/screen and the pictures they must leave.

Kept as the record of how the files were made; the tests only read the files. The blocks are
built from the documented record layout (a 36-byte little-endian header, then the payload) and
Windows bitmap files written here byte by byte; the expected pictures come from a model of what
each record does to an 8 x 6 surface that starts black. Nothing of the console's code is used.

Each expected picture is a PAM file (P7, RGB_ALPHA): the surface's pixels row by row from the
top, red, green, blue and alpha. Run it from any folder: python3 make_golden.py
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 8, 6
OPAQUE = 255

# Record types.
PICTURE, CREATED, MOVED, HIDDEN, CLOSED, SHOWN, WINDOW_PICTURE = 0, 1, 2, 3, 4, 5, 6
RESET, CURSOR, CLEAR = 8, 10, 11


def header(record_type, rect=(0, 0, 0, 0), ident=0, length=0, server=(WIDTH, HEIGHT), flags=0,
           pixel_format=0, colour_format=0, invert=0):
    left, top, right, bottom = rect
    return struct.pack("<iI4iHHIBBBB", ident, length, left, top, right, bottom, server[0],
                       server[1], flags, pixel_format, colour_format, record_type, invert)


def record(record_type, payload=b"", **fields):
    return header(record_type, length=len(payload), **fields) + payload


# --- Bitmap files. Pixels are given top row first as (r, g, b); files store rows bottom up
# (unless top_down), each padded to four bytes.

def bmp(pixels, bits, palette=None, masks=None, top_down=False):
    height, width = len(pixels), len(pixels[0])
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for row in pixels:
        data = bytearray()
        for value in row:
            if bits == 24:
                r, g, b = value
                data += bytes((b, g, r))
            elif bits == 16:
                data += struct.pack("<H", value)
            elif bits == 8:
                data.append(value)
        data += bytes(stride - len(data))
        rows.append(bytes(data))
    if not top_down:
        rows.reverse()
    table = b""
    if palette:
        table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    offset = 14 + 40 + len(extra) + len(table)
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits,
                       3 if masks else 0, len(image), 2835, 2835,
                       len(palette) if palette else 0, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(image), 0, 0, offset) + info + extra + \
        table + image


def expand5(v):
    return (v << 3) | (v >> 2)


def expand6(v):
    return (v << 2) | (v >> 4)


# --- The model of the surface.

class Surface:
    def __init__(self, width=WIDTH, height=HEIGHT):
        self.width, self.height = width, height
        self.pixels = [[(0, 0, 0, OPAQUE)] * width for _ in range(height)]

    def draw(self, x0, y0, picture, xor=False, transparent_green=False):
        for y, row in enumerate(picture):
            for x, pixel in enumerate(row):
                tx, ty = x0 + x, y0 + y
                if not (0 <= tx < self.width and 0 <= ty < self.height):
                    continue
                if xor:
                    r, g, b, a = self.pixels[ty][tx]
                    self.pixels[ty][tx] = (r ^ pixel[0], g ^ pixel[1], b ^ pixel[2], a)
                else:
                    self.pixels[ty][tx] = (pixel[0], pixel[1], pixel[2], OPAQUE)

    def copy(self, rect):
        left, top, right, bottom = rect
        return [[self.pixels[y][x][:3] for x in range(left, right)] for y in range(top, bottom)]

    def fill_black(self):
        self.pixels = [[(0, 0, 0, OPAQUE)] * self.width for _ in range(self.height)]


def pam(rows, path):
    height, width = len(rows), len(rows[0])
    with open(path, "wb") as out:
        out.write(("P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                   % (width, height)).encode())
        for row in rows:
            for pixel in row:
                out.write(bytes(pixel))


def write(name, block, surface):
    with open(os.path.join(HERE, name + ".blk"), "wb") as out:
        out.write(block)
    pam(surface.pixels, os.path.join(HERE, name + ".pam"))


def gradient(width, height):
    return [[(0x20 * x + 0x08, 0x28 * y + 0x04, 0x90) for x in range(width)] for y in range(height)]


def picture_24():
    """24-bit pictures: a copy with row padding, a XOR over it, and one cut by the edges."""
    surface = Surface()
    first = [[(0x10 * x + 0x05, 0x20 * y + 0x0A, 0x33) for x in range(3)] for y in range(3)]
    xored = [[(0xFF, 0x0F, 0xF0), (0x81, 0x42, 0x24)], [(0x00, 0xFF, 0x00), (0x12, 0x34, 0x56)]]
    cut = [[(0xC0 + x, 0x40 + y, 0x11 * (x + y)) for x in range(4)] for y in range(4)]
    block = record(PICTURE, zlib.compress(bmp(first, 24)), rect=(1, 1, 4, 4), flags=0x24)
    block += record(PICTURE, zlib.compress(bmp(xored, 24)), rect=(3, 2, 5, 4), invert=1)
    block += record(PICTURE, zlib.compress(bmp(cut, 24)), rect=(6, 4, 10, 8))
    surface.draw(1, 1, first)
    surface.draw(3, 2, xored, xor=True)
    surface.draw(6, 4, cut)
    write("picture-24", block, surface)


def picture_16():
    """16-bit pictures: 5-6-5 with its colour masks, and 5-5-5 without (the default)."""
    surface = Surface()
    words565 = [[0xF800, 0x07E0, 0x001F], [0x8410, 0xFFFF, 0x2945]]
    words555 = [[0x7C00, 0x03E0], [0x001F, 0x4210]]
    block = record(PICTURE, zlib.compress(bmp(words565, 16, masks=(0xF800, 0x07E0, 0x001F))),
                   rect=(0, 0, 3, 2))
    block += record(PICTURE, zlib.compress(bmp(words555, 16)), rect=(5, 3, 7, 5))
    surface.draw(0, 0, [[(expand5(w >> 11), expand6((w >> 5) & 0x3F), expand5(w & 0x1F))
                         for w in row] for row in words565])
    surface.draw(5, 3, [[(expand5((w >> 10) & 0x1F), expand5((w >> 5) & 0x1F), expand5(w & 0x1F))
                         for w in row] for row in words555])
    write("picture-16", block, surface)


def picture_8():
    """8-bit pictures: a colour table of four entries, bottom up, and a top-down one."""
    surface = Surface()
    palette = [(0x00, 0x00, 0x00), (0xFF, 0x80, 0x00), (0x10, 0x20, 0x30), (0xEE, 0xDD, 0xCC)]
    indices = [[1, 2, 3, 0, 1], [3, 3, 2, 1, 0], [0, 1, 2, 3, 2]]
    top_down = [[2, 1], [3, 2]]
    block = record(PICTURE, zlib.compress(bmp(indices, 8, palette=palette)), rect=(2, 2, 7, 5))
    block += record(PICTURE, zlib.compress(bmp(top_down, 8, palette=palette, top_down=True)),
                    rect=(0, 0, 2, 2))
    surface.draw(2, 2, [[palette[i] for i in row] for row in indices])
    surface.draw(0, 0, [[palette[i] for i in row] for row in top_down])
    write("picture-8", block, surface)


def windows():
    """A cached window: created over a background, given its picture, moved (the old place
    shows the saved background again), hidden and shown."""
    surface = Surface()
    background = gradient(WIDTH, HEIGHT)
    window = [[(0xFA, 0xFA, 0xF0), (0xE0, 0x10, 0x10), (0xFA, 0xFA, 0xF0)],
              [(0x10, 0x10, 0xE0), (0xFA, 0xFA, 0xF0), (0x10, 0xE0, 0x10)]]
    old, new = (1, 1, 4, 3), (4, 3, 7, 5)
    block = record(PICTURE, zlib.compress(bmp(background, 24)), rect=(0, 0, WIDTH, HEIGHT))
    block += record(CREATED, rect=old, ident=7, pixel_format=6)
    block += record(WINDOW_PICTURE, zlib.compress(bmp(window, 24)), rect=old, ident=7)
    block += record(MOVED, rect=new, ident=7)
    block += record(HIDDEN, ident=7)
    block += record(SHOWN, ident=7)
    surface.draw(0, 0, background)
    saved = surface.copy(old)
    surface.draw(old[0], old[1], window)
    surface.draw(old[0], old[1], saved)  # moved: the background back at the old place
    saved = surface.copy(new)
    surface.draw(new[0], new[1], window)
    surface.draw(new[0], new[1], saved)  # hidden
    surface.draw(new[0], new[1], window)  # shown
    write("windows", block, surface)


def resize():
    """A clear, a reset to another size, a record of an unknown type (header only), and a
    picture whose server size makes the surface smaller still."""
    block = record(PICTURE, zlib.compress(bmp(gradient(WIDTH, HEIGHT), 24)),
                   rect=(0, 0, WIDTH, HEIGHT))
    block += record(CLEAR)
    block += record(RESET, server=(6, 5), colour_format=6)
    block += header(12, rect=(0, 0, 1, 1), length=0)
    small = [[(0x11, 0x22, 0x33), (0x44, 0x55, 0x66)], [(0x77, 0x88, 0x99), (0xAA, 0xBB, 0xCC)]]
    block += record(PICTURE, zlib.compress(bmp(small, 24)), rect=(3, 2, 5, 4), server=(5, 4))
    surface = Surface(5, 4)
    surface.draw(3, 2, small)
    write("resize", block, surface)


def cursor():
    """A cursor shape: the surface stays as it was, the cursor picture keeps its pixels and
    pure green becomes transparent (all four bytes 0); its 4 x 4 box lies at 3, 2."""
    surface = Surface()
    green = (0x00, 0xFF, 0x00)
    shape = [[green, (0xFF, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF), green],
             [(0x00, 0x00, 0x00), (0xFF, 0xFF, 0xFF), (0x00, 0xFE, 0x00), green],
             [green, (0x00, 0x00, 0x00), (0x01, 0xFF, 0x00), green],
             [green, green, green, green]]
    # The box's corner travels as right - left and bottom - top.
    block = record(CURSOR, bmp(shape, 24), rect=(100, -50, 103, -48), ident=1, server=(0, 0),
                   flags=4)
    write("cursor", block, surface)
    pam([[(0, 0, 0, 0) if p == green else p + (OPAQUE,) for p in row] for row in shape],
        os.path.join(HERE, "cursor-shape.pam"))


if __name__ == "__main__":
    picture_24()
    picture_16()
    picture_8()
    windows()
    resize()
    cursor()
