#!/usr/bin/env python3
"""Writes the canvas and bitmap seeds. FuzzedDataProvider takes integers from the end of the
input, most significant byte first, so each seed is built back to front from the values the
target will read, in its order."""
import os

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1
UINT32_MAX = 2**32 - 1
here = os.path.dirname(os.path.abspath(__file__))


class Seed:
    def __init__(self):
        self.tail = b''

    def int(self, lo, hi, value):
        span, offset = hi - lo, value - lo
        assert 0 <= offset <= span
        size = (span.bit_length() + 7) // 8
        self.tail = offset.to_bytes(size, 'little') + self.tail
        return self

    def i32(self, value):
        return self.int(INT32_MIN, INT32_MAX, value)

    def u32(self, value):
        return self.int(0, UINT32_MAX, value)

    def bytes(self):
        return self.tail


# canvas_fuzz: Coordinate() is a kind 0..4 and then the value of that kind.
def coordinate(seed, value):
    if -120 <= value <= 160:
        seed.int(0, 4, 0).int(-120, 160, value)
    elif INT32_MIN <= value <= INT32_MIN + 300:
        seed.int(0, 4, 2).int(0, 300, value - INT32_MIN)
    elif INT32_MAX - 300 <= value <= INT32_MAX:
        seed.int(0, 4, 3).int(0, 300, INT32_MAX - value)
    elif -70000 <= value <= 70000:
        seed.int(0, 4, 1).int(-70000, 70000, value)
    else:
        seed.int(0, 4, 4).i32(value)


def canvas(width, height, ops):
    seed = Seed().int(-1, 40, width).int(-1, 40, height)
    for op in ops:
        kind, *args = op
        if kind == 'move':
            seed.int(0, 4, 0)
            for v in args:
                coordinate(seed, v)
        elif kind == 'pen':
            pen, colour = args
            seed.int(0, 4, 1).int(0, 3, 3).i32(pen).u32(colour)
        elif kind == 'line':
            seed.int(0, 4, 2)
            for v in args:
                coordinate(seed, v)
        elif kind == 'pixel':
            seed.int(0, 4, 3)
            coordinate(seed, args[0])
            coordinate(seed, args[1])
            seed.u32(args[2])
        elif kind == 'fill':
            seed.int(0, 4, 4)
            for v in args[:4]:
                coordinate(seed, v)
            seed.u32(args[4])
    return seed.bytes()


def bmp(width, height, refuse, pixels):
    seed = Seed().int(-2, 64, width).int(-2, 64, height).int(0, 3, refuse)
    for p in pixels:
        seed.u32(p)
    return seed.bytes()


# render_fuzz: sizes, colours, plane, type and thickness from the end, the seven texts from
# the front, each ended by a backslash and one more character.
def render(width, height, plane, type_, thickness, texts, fg=0xFFFFFF, bg=0):
    seed = Seed().int(0, 96, width).int(0, 96, height).u32(fg).u32(bg)
    seed.int(-1, 3, plane).int(0, 2, type_).int(0, 1, 0).i32(thickness)
    front = b''.join(t.replace('\\', '\\\\').encode() + b'\\x' for t in texts)
    return front + seed.bytes()


DEFAULT_TEXTS = ['10', '28', '2.66666666666667', '3000', '1', '0', '0']


def texts(**changes):
    names = ['a', 'b', 'c', 'count', 'scaling', 'top', 'left']
    return [changes.get(n, t) for n, t in zip(names, DEFAULT_TEXTS)]


RENDER = {
    'default-dots': render(96, 72, 0, 0, 1, texts(scaling='0.2')),
    'line-zy-thick': render(80, 60, 1, 1, 3, texts(scaling='0.15', left='5')),
    'line-offsets-at-limits': render(64, 48, 0, 1, 1, texts(top='2147483647', left='-2147483648')),
    'diverging': render(32, 24, 2, 1, 2, texts(a='1000')),
    'diverging-unscaled': render(32, 24, 0, 0, 1, texts(a='1000', scaling='0')),
    'no-plane': render(16, 16, 3, 1, 5, texts()),
    'conversion-error': render(20, 10, 0, 0, 1, texts(c='x')),
    'scale-overflow': render(20, 10, 0, 0, 1, texts(scaling='1e308')),
    'negative-count-and-pen': render(0, 5, 0, 1, -4, texts(count='-5')),
}

CANVAS = {
    'thin-clipped': canvas(40, 30, [('pen', 1, 0xFFFFFF), ('move', -100, 5), ('line', 150, 20),
                                    ('line', 10, -90)]),
    'wide-odd-corner': canvas(17, 11, [('pen', 7, 0x0000FF), ('move', -3, -4), ('line', 20, 14)]),
    'wide-even': canvas(9, 13, [('pen', 4, 0x00FF00), ('move', 4, 6), ('line', 4, 6),
                                ('line', 8, -2)]),
    'limits-thin': canvas(40, 40, [('pen', 0, 0xFFFFFF), ('move', INT32_MIN, INT32_MIN + 7),
                                   ('line', INT32_MAX, INT32_MAX - 3)]),
    'limits-wide': canvas(23, 5, [('pen', INT32_MAX - 5, 0x123), ('move', INT32_MAX, 0),
                                  ('line', INT32_MIN, 69999)]),
    'pixels-and-fills': canvas(12, 7, [('fill', INT32_MIN, -5, INT32_MAX, 3, 0xABCDEF),
                                       ('pixel', 11, 6, 0xFF), ('pixel', 12, 6, 0xFF00),
                                       ('fill', 5, 5, 2, 9, 0x1)]),
    'empty-image': canvas(0, -1, [('pen', 3, 0xFFFFFF), ('move', 0, 0), ('line', 5, 5),
                                  ('pixel', 0, 0, 0xFF), ('fill', -5, -5, 5, 5, 0xFF)]),
}

BMP = {
    'empty': bmp(0, 0, 3, []),
    'one-pixel': bmp(1, 1, 3, [0xFF000000]),
    'odd-size': bmp(3, 2, 3, [0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x12345678, 0]),
    'refuse-info-header': bmp(5, 1, 1, [0x00FF0000] * 5),
    'refuse-pixels': bmp(64, 2, 2, [0x00ABCDEF] * 10),
}

for folder, seeds in (('canvas', CANVAS), ('bmp', BMP), ('render', RENDER)):
    os.makedirs(os.path.join(here, 'corpus', folder), exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(here, 'corpus', folder, name), 'wb') as f:
            f.write(data)
