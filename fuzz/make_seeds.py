#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small scenario spelled out in the byte format the target's
input reader decodes (fuzz/FuzzSupport.cpp and the targets themselves), so
that fuzzing starts from inputs that already reach deep into the engines.
Only files named seed-* are rewritten; regression inputs (regress-*) that
came out of fuzzing are left alone.

    python3 fuzz/make_seeds.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


# --- Encoders mirroring fuzz::Input ------------------------------------------

def le16(v):
    return struct.pack('<H', v & 0xFFFF)


def le32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def frame(n):
    if 0 <= n < 16:
        return bytes([n])
    return bytes([200]) + le32(n)


def interval(ms):
    if ms < 64:
        return bytes([ms])
    if ms < 65536:
        return bytes([128]) + le16(ms)
    return bytes([240]) + le32(ms)


def tick(t):
    if t < 64:
        return bytes([t])
    if t >= 0xFFFFFF00:
        return bytes([64, 0xFFFFFFFF - t])
    return bytes([160]) + le32(t)


def coordinate(f):
    if isinstance(f, int) and -128 <= f <= 127:
        return bytes([0, f & 0xFF])
    return bytes([208]) + struct.pack('<f', f)


def integer(i):
    if -128 <= i <= 127:
        return bytes([0, i & 0xFF])
    if -32768 <= i <= 32767:
        return bytes([96]) + le16(i)
    return bytes([220]) + le32(i)


def flag(b):
    return bytes([1 if b else 0])


INF = float('inf')
NAN = float('nan')


# --- Sprite fuzzer -------------------------------------------------------------

SHEETS = {'grid': 0, 'ring': 1, 'strip': 2, 'dot': 3, 'black': 4, 'checker': 5, 'tall': 6,
          'missing': 7}
A, B = 0, 1


def count(n):
    return bytes([n]) if n < 9 else bytes([224]) + le32(n)


def sprite(sheet, columns, rows=None, keyed=True):
    grid = rows is not None
    return (bytes([SHEETS[sheet]]) + flag(grid) + count(columns) + count(rows or 0) +
            flag(keyed))


def op(n, who, *args):
    return bytes([n, who]) + b''.join(args)


def fill():
    return bytes([10, 20, 30])  # background colour of a draw check


def clip(x, y, w, h):
    return bytes([1, x + 8, y + 8, w, h])


NO_CLIP = bytes([0])


def collide(who, px=0, py=0):
    # Checks the pair and the sprite against itself: a pixel read for each.
    return op(29, who, frame(px), frame(py), frame(px), frame(py))


def update(who, dx=0, dy=0):
    return op(20, who, integer(dx), integer(dy), fill(), NO_CLIP)


def sprite_seeds():
    seeds = {}
    # Looping animation, nested finite ones past the 4-record limit, pops.
    s = bytes([3]) + tick(1000) + sprite('grid', 4, 2) + sprite('strip', 5)
    s += op(1, A, frame(1), frame(6)) + op(3, A, interval(10))
    for k in range(5):
        s += op(1, A, frame(k), frame(k + 2)) + op(2, A, interval(20 + k), frame(2))
    for _ in range(30):
        s += op(28, A, interval(11)) + update(A) + op(5, B)
    s += op(10, A) + op(10, A) + op(10, A) + op(10, A) + op(10, A) + op(4, A) + op(4, A)
    s += op(0, A, frame(0xFFFFFFFF)) + op(1, A, frame(0xFFFFFFFF), frame(0))
    seeds['seed-animation-stack'] = s

    # Self-removing animation while moving, across the tick counter's wrap.
    s = bytes([1]) + tick(0xFFFFFFC0) + sprite('strip', 5) + sprite('grid', 4, 2)
    s += op(11, A, coordinate(2), coordinate(1)) + op(17, A, interval(5))
    s += op(12, A, coordinate(1), coordinate(0)) + op(18, A, interval(7))
    s += op(6, A, frame(0), frame(3), interval(15), frame(2))
    s += op(7, A, frame(1), frame(2), interval(1))  # ignored while one runs
    for _ in range(20):
        s += op(28, A, interval(16)) + update(A, 3, -2)
    s += op(6, B, frame(2), frame(9), interval(0), frame(0)) + op(4, B) + op(4, B) + op(4, B)
    seeds['seed-self-removal-wrap'] = s

    # Motion at the limits of float, drawn on the display and off-screen.
    s = bytes([2]) + tick(0) + sprite('ring', 1) + sprite('dot', 1)
    for vx, vy in [(1e30, -1e30), (INF, 0), (-INF, 3), (NAN, 1), (0, NAN), (3.5, 65536.0),
                   (-32768.0, 32767.5), (3.4028234663852886e38, 1)]:
        s += op(11, A, coordinate(vx), coordinate(vy)) + op(15, A) + update(A)
        s += op(22, A, integer(-100000), integer(65536), bytes([1]), fill(), clip(2, 2, 15, 9))
        s += collide(A, 0, 0) + op(30, A, frame(0), frame(0))
        s += op(14, A, integer(0), integer(0))
    s += op(13, A, coordinate(2147483648.0), coordinate(-2147483648.0)) + collide(A, 1, 1)
    s += op(13, B, coordinate(-INF), coordinate(INF)) + collide(B, 0, 0)
    s += op(12, A, coordinate(INF), coordinate(-INF)) + op(16, A) + op(15, A) + update(A, -2147483648, 2147483647)
    seeds['seed-motion-limits'] = s

    # Collisions between shapes at many places and depths, both ways round.
    s = bytes([0]) + tick(5) + sprite('ring', 1) + sprite('checker', 1)
    for x, y in [(0, 0), (3, 3), (-4, -4), (9, 0), (10, 0), (-30, 5), (100, 100)]:
        s += op(13, B, coordinate(x), coordinate(y)) + collide(A, 2, 2)
        s += collide(B, 9, 0)
    for depth in range(4):
        s += op(32, B, bytes([depth]), sprite('strip', 5, 1))
        s += op(13, B, coordinate(1), coordinate(0)) + collide(A, 0, 0)
        s += op(0, B, frame(3)) + collide(B, 1, 1)
    s += op(25, A, bytes([1])) + collide(A, 0, 0)
    s += op(25, A, bytes([4])) + collide(A, 0, 0)
    seeds['seed-collisions'] = s

    # Hooks that call back into the sprite, and re-cutting the sheet.
    s = bytes([3]) + tick(100) + sprite('checker', 8, 6) + sprite('missing', 1)
    for action in range(1, 9):
        s += op(33, A, bytes([action, 0])) + op(3, A, interval(1)) + op(4, A) + op(4, A)
        s += op(11, A, coordinate(1), coordinate(1)) + op(15, A) + op(16, A)
        s += op(6, A, frame(0), frame(2), interval(0), frame(1)) + op(4, A) + op(4, A) + op(4, A)
        s += op(4, A) + op(31, A)
    s += op(33, A, bytes([0, 1]), frame(5), frame(5)) + op(4, A)
    s += op(33, A, bytes([0, 1]), frame(0xFFFFFFFF), frame(0xFFFFFFFF)) + op(4, A) + update(A)
    s += op(26, B, integer(0), integer(0), integer(0)) + update(B) + collide(B, 0, 0)
    seeds['seed-hooks-and-recut'] = s

    # A third sprite of A's sheet (who | 2 gives it a call of its own, chosen
    # by the op byte) while A changes its key, frame and grid, B is made anew
    # at other depths, and the third one is destroyed and made again.
    s = bytes([3]) + tick(100) + sprite('grid', 4, 2) + sprite('grid', 4, 2, keyed=False)
    for _ in range(2):
        s += op(26, A | 2, integer(255), integer(0), integer(255)) + update(A)
        s += op(0, A | 2, frame(5)) + op(21, A | 2, fill(), NO_CLIP)
        s += op(33, A | 2, bytes([0, 1]), frame(2), frame(1)) + collide(A, 1, 1)
        s += op(4, B | 2) + op(24, A | 2) + op(30, A | 2, frame(0), frame(0))
        s += op(29, A | 2, frame(1), frame(1), frame(0), frame(0))  # the third made again
        for depth in range(4):
            s += op(32, B | 2, bytes([depth]), sprite('grid', 4, 2)) + op(13, A | 2, coordinate(2), coordinate(1))
            s += op(31, A | 2) + update(B)
    seeds['seed-third-sibling'] = s
    return seeds


# --- Font fuzzer -----------------------------------------------------------------

def widths_full(fn):
    return bytes([0]) + bytes(fn(c) & 0xFF for c in range(256))


def text_bytes(t):
    return bytes([0, len(t)]) + t


def text_repeat(chunk, total):
    return bytes([2, len(chunk) - 1]) + chunk + le16(total)


def text_every(start):
    return bytes([3, start])


def call(kind, target=None, text=b'', n=0, x=0, y=0, clip_rect=None):
    out = bytes([kind])
    if kind in (0, 3):
        out += bytes([target])
    if kind == 2:
        out += integer(n)
    elif kind != 3:
        out += text
    out += integer(x) + integer(y)
    if kind in (0, 3) and target == NULL:
        return out  # no surface, so no clip rectangle is read
    out += bytes([1, clip_rect[0] + 8, clip_rect[1] + 8, clip_rect[2], clip_rect[3]]) if clip_rect else bytes([0])
    return out


DISPLAY, SMALL, FOREIGN, NULL = 0, 1, 2, 3


def font_seeds():
    seeds = {}
    adv = lambda c: 9 if chr(c).isdigit() else (6 if c == ord('-') else (c * 7) % 23 + 1)
    s = bytes([3, 0]) + widths_full(adv)
    s += call(0, DISPLAY, text_bytes(b'10'), x=80, y=8)
    s += call(0, SMALL, text_bytes(b'123'), x=-10, y=3, clip_rect=(8, 2, 30, 20))
    s += call(0, SMALL, text_bytes(b'12'), x=20, y=-30, clip_rect=(0, 10, 40, 14))
    s += call(2, n=-2147483648, x=3, y=40)
    s += call(2, n=0, x=2147483647, y=-2147483648)
    s += call(0, DISPLAY, text_repeat(b'1', 5000), x=0, y=20)
    s += call(0, NULL, text_repeat(b'19', 8000), x=32760, y=0)
    s += call(0, FOREIGN, text_every(0), x=-16, y=-16)
    s += call(1, text=text_bytes(b'\n\t\x7f\x80\xc8\xff'), x=65536 + 40, y=-65536 + 30)
    s += call(3, NULL, x=40000, y=0)
    seeds['seed-full-table'] = s

    s = bytes([0, 1, 1, 100]) + bytes(range(100))  # short table: 16 each
    s += call(0, SMALL, text_bytes(b'10'), x=32767, y=5) + call(1, text=text_every(7), x=-100000, y=100000)
    seeds['seed-short-table'] = s

    s = bytes([1, 2, 2, 44]) + bytes((c * 3) & 0xFF for c in range(300))
    s += call(0, DISPLAY, text_every(100), x=5, y=5, clip_rect=(10, 10, 50, 40))
    seeds['seed-long-table-large-sheet'] = s

    s = bytes([2, 1, 3]) + call(0, DISPLAY, text_every(0), x=-5, y=-5) + call(0, SMALL, text_bytes(b'A' * 40), x=0, y=0)
    seeds['seed-small-sheet-no-table'] = s

    s = bytes([3, 3, 4]) + call(0, DISPLAY, text_bytes(b'123'), x=10, y=0, clip_rect=(40, 10, 50, 50))
    s += call(2, n=-5, x=0, y=0)
    seeds['seed-missing-sheet'] = s
    return seeds


# --- Image fuzzer -----------------------------------------------------------------

def bmp(width, height, bpp, pixels, palette=None, compression=0, masks=None, top_down=False,
        core=False, raw=None):
    """A BMP file. `pixels(x, y)` gives an index (palette images) or an
    (r, g, b) tuple; rows are padded to 4 bytes and stored bottom-up unless
    top_down."""
    rows = []
    if raw is None:
        for y in (range(height) if top_down else range(height - 1, -1, -1)):
            bits = []
            row = bytearray()
            for x in range(width):
                p = pixels(x, y)
                if bpp == 24:
                    row += bytes([p[2], p[1], p[0]])
                elif bpp == 32:
                    row += bytes([p[2], p[1], p[0], 0xFF])
                elif bpp == 16:
                    r, g, b = p
                    v = ((r >> 3) << 11 | (g >> 2) << 5 | b >> 3) if masks else ((r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                    row += le16(v)
                else:
                    bits.append(p)
            if bpp < 8 or bpp == 8:
                per = 8 // bpp
                for i in range(0, len(bits), per):
                    v = 0
                    for j in range(per):
                        v = v << bpp | (bits[i + j] if i + j < len(bits) else 0)
                    row.append(v)
            while len(row) % 4:
                row.append(0)
            rows.append(bytes(row))
        data = b''.join(rows)
    else:
        data = raw
    pal = b''
    if palette:
        for r, g, b in palette:
            pal += bytes([b, g, r]) if core else bytes([b, g, r, 0])
    if core:
        info = struct.pack('<IHHHH', 12, width, height, 1, bpp)
    else:
        info = struct.pack('<IiiHHIIiiII', 40, width, -height if top_down else height, 1, bpp,
                           compression, len(data), 2835, 2835, len(palette or []), 0)
    extra = b''.join(le32(m) for m in masks) if masks else b''
    offset = 14 + len(info) + len(extra) + len(pal)
    header = b'BM' + le32(offset + len(data)) + b'\0\0\0\0' + le32(offset)
    return header + info + extra + pal + data


def colours(x, y):
    if (x + y) % 3 == 0:
        return (0, 0, 0)
    return ((40 * x) & 0xFF, (70 * y) & 0xFF, 200)


def image_seeds():
    grey = [(i * 17, i * 17, 255 - i * 17) for i in range(16)]
    mono = [(0, 0, 0), (255, 255, 255)]
    pal256 = [(i, (i * 3) & 0xFF, 255 - i) for i in range(256)]
    rle8 = bytes([2, 5, 3, 9, 0, 0, 4, 1, 0, 0, 1, 2, 0, 1])  # two rows, end of line, end of bitmap
    images = {
        'seed-24bit-7x5': (0x00, bmp(7, 5, 24, colours)),
        'seed-24bit-top-down-9x4': (0x05, bmp(9, 4, 24, colours, top_down=True)),
        'seed-8bit-palette-6x4': (0x0C, bmp(6, 4, 8, lambda x, y: (x * 40 + y) % 256, palette=pal256)),
        'seed-4bit-5x3': (0x11, bmp(5, 3, 4, lambda x, y: (x + 3 * y) % 16, palette=grey)),
        'seed-1bit-17x3': (0x16, bmp(17, 3, 1, lambda x, y: (x ^ y) & 1, palette=mono)),
        'seed-32bit-bitfields-4x4': (0x1B, bmp(4, 4, 32, colours, compression=3,
                                              masks=[0x00FF0000, 0x0000FF00, 0x000000FF])),
        'seed-16bit-565-6x2': (0x03, bmp(6, 2, 16, colours, compression=3,
                                         masks=[0xF800, 0x07E0, 0x001F])),
        'seed-16bit-555-3x2': (0x0A, bmp(3, 2, 16, colours)),
        'seed-rle8-6x2': (0x04, bmp(6, 2, 8, None, palette=pal256[:16], compression=1, raw=rle8)),
        'seed-os2-core-3x2': (0x07, bmp(3, 2, 24, colours, core=True)),
        'seed-tiny-2x1': (0x0E, bmp(2, 1, 24, colours)),
        'seed-wide-300x2': (0x13, bmp(300, 2, 24, colours)),
        'seed-8bit-48x32': (0x02, bmp(48, 32, 8, lambda x, y: (x * y) % 256, palette=pal256)),
    }
    seeds = {name: bytes([opt]) + data for name, (opt, data) in images.items()}
    full = bmp(7, 5, 24, colours)
    seeds['seed-truncated'] = bytes([0x01]) + full[:100]  # the header whole, the pixels cut short
    seeds['seed-not-bmp'] = bytes([0x02]) + b'P6\n2 2\n255\n' + bytes(12)
    return seeds


def main():
    for target, seeds in [('sprite_fuzzer', sprite_seeds()), ('font_fuzzer', font_seeds()),
                          ('image_fuzzer', image_seeds())]:
        folder = os.path.join(HERE, 'corpus', target)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.startswith('seed-'):
                os.remove(os.path.join(folder, old))
        for name, data in seeds.items():
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)
        print(f'{target}: {len(seeds)} seeds', file=sys.stderr)


if __name__ == '__main__':
    main()
