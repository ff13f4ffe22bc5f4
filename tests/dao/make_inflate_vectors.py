#!/usr/bin/env python3
"""Prints the streams of inflate_test.cpp and attachment_data_test.cpp as C++
constants. Run by hand when a case is added; the tests need nothing of it.
Well-formed streams come from python3's zlib; malformed ones are written
here bit by bit, so that each breaks exactly one rule."""
import struct
import zlib


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, count):  # a data element, least significant bit first
        self.acc |= value << self.n
        self.n += count
        while self.n >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.n -= 8

    def code(self, value, length):  # a Huffman code, most significant bit first
        for i in reversed(range(length)):
            self.put(value >> i & 1, 1)

    def done(self):
        if self.n:
            self.out.append(self.acc & 0xFF)
        self.acc = self.n = 0
        return bytes(self.out)


def canonical(lengths):
    count = [0] * 16
    for l in lengths:
        if l:
            count[l] += 1
    code, nxt = 0, [0] * 16
    for bits in range(1, 16):
        code = (code + count[bits - 1]) << 1
        nxt[bits] = code
    codes = {}
    for s, l in enumerate(lengths):
        if l:
            codes[s] = (nxt[l], l)
            nxt[l] += 1
    return codes


def fixed_lengths():
    return [8] * 144 + [9] * 112 + [7] * 24 + [8] * 8, [5] * 32


def zwrap(deflate, data):
    return b"\x78\x9c" + deflate + struct.pack(">I", zlib.adler32(data))


def fixed(items, data, final=True):
    """items: ('lit', byte) | ('match', length, distance) | raw symbols ('sym', s, dsym)."""
    lit, dist = fixed_lengths()
    lc, dc = canonical(lit), canonical(dist)
    b = Bits()
    b.put(1 if final else 0, 1)
    b.put(1, 2)
    emit(b, items, lc, dc)
    return zwrap(b.done(), data)


LBASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
         131, 163, 195, 227, 258]
LEXTRA = [0] * 8 + [1] * 4 + [2] * 4 + [3] * 4 + [4] * 4 + [5] * 4 + [0]
DBASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
         2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DEXTRA = [0, 0, 0, 0] + [i // 2 for i in range(2, 28)]


def emit(b, items, lc, dc):
    for it in items:
        if it[0] == 'lit':
            b.code(*lc[it[1]])
        elif it[0] == 'sym':  # a symbol as is, then a distance symbol if given
            b.code(*lc[it[1]])
            if len(it) > 2:
                b.code(*dc[it[2]])
        elif it[0] == 'bits':  # raw bits: ('bits', value, count)
            b.put(it[1], it[2])
        elif it[0] == 'end':
            b.code(*lc[256])
        else:
            _, length, distance = it
            i = max(k for k in range(29) if LBASE[k] <= length)
            if length == 258:
                i = 28
            b.code(*lc[257 + i])
            b.put(length - LBASE[i], LEXTRA[i])
            j = max(k for k in range(30) if DBASE[k] <= distance)
            b.code(*dc[j])
            b.put(distance - DBASE[j], DEXTRA[j])
    return b


# A complete code length code: 13 codes of 4 bits and 6 of 5.
CL_LENGTHS = [4] * 13 + [5] * 6
ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


def dynamic(lit, dist, items, data, cl=CL_LENGTHS, hlit=None, hdist=None, cl_symbols=None):
    b = Bits()
    b.put(1, 1)
    b.put(2, 2)
    b.put((hlit if hlit is not None else len(lit)) - 257, 5)
    b.put((hdist if hdist is not None else len(dist)) - 1, 5)
    b.put(19 - 4, 4)
    for s in ORDER:
        b.put(cl[s], 3)
    clc = canonical(cl)
    for s in (cl_symbols if cl_symbols is not None else [('len', l) for l in lit + dist]):
        if s[0] == 'len':
            b.code(*clc[s[1]])
        else:  # ('rep', symbol, extra value, extra bits)
            b.code(*clc[s[1]])
            b.put(s[2], s[3])
    if cl_symbols is None or items:
        emit(b, items, canonical(lit), canonical(dist))
    return zwrap(b.done(), data)


def cpp(name, data):  # a constant of inflate_test.cpp
    body = ''.join('\\x%02x' % c for c in data)
    lines = [body[i:i + 88] for i in range(0, len(body), 88)]
    print('const std::string %s(' % name)
    for line in lines:
        print('    "%s"' % line)
    print('    , %d);' % len(data))


def block_types(stream):
    first = stream[2]
    return ['stored', 'fixed', 'dynamic', 'reserved'][first >> 1 & 3]


TEXT = (b"The quick brown fox jumps over the lazy dog; the lazy dog sleeps on. " * 3 +
        b"Pack my box with five dozen liquor jugs, then pack it again.\n") * 4

# Well formed, from zlib.
c = zlib.compressobj(0)
stored = c.compress(b"stored block bytes") + c.flush()
assert block_types(stored) == 'stored'
cpp('kStored', stored)
small = zlib.compress(b"fixed Huffman codes, fixed Huffman codes", 9)
assert block_types(small) == 'fixed'
cpp('kFixed', small)
dyn = zlib.compress(TEXT, 9)
assert block_types(dyn) == 'dynamic'
cpp('kDynamic', dyn)
c = zlib.compressobj(9)
several = c.compress(TEXT) + c.flush(zlib.Z_FULL_FLUSH) + c.compress(b"and a second block") + c.flush()
cpp('kSeveralBlocks', several)
cpp('kEmpty', zlib.compress(b""))

# The farthest reference: "x", 32767 "y" by matches of distance 1, then
# "xyy" from 32768 back.
window = b"x" + b"y" * 32767 + b"xyy"
items = [('lit', ord('x')), ('lit', ord('y'))]
left = 32766
while left:
    n = min(258, left) if left - min(258, left) == 0 or left - min(258, left) >= 3 else left - 3
    items.append(('match', n, 1))
    left -= n
items += [('match', 3, 32768), ('end',)]
cpp('kWindowFar', fixed(items, window))


def lit_lengths(pairs, size=257):
    lengths = [0] * size
    for symbol, length in pairs:
        lengths[symbol] = length
    return lengths


A, B = ord('a'), ord('b')
# One distance code (one bit, the other one-bit code unused), and none at all.
lit3 = lit_lengths([(A, 1), (256, 2), (257, 2)], 258)
cpp('kOneDistanceCode', dynamic(lit3, [1], [('lit', A), ('match', 3, 1), ('end',)], b"aaaa"))
lit2 = lit_lengths([(A, 1), (256, 1)])
cpp('kNoDistanceCodes', dynamic(lit2, [0], [('lit', A), ('end',)], b"a"))


def header(cmf, flg):
    flg = (flg & 0xE0) | (31 - ((cmf << 8 | (flg & 0xE0)) % 31)) % 31
    return bytes([cmf, flg])


body = small[2:]
cpp('kBadMethod', header(0x79, 0x80) + body)
cpp('kBadWindow', header(0x88, 0x80) + body)
cpp('kBadHeaderCheck', b"\x78\x9d" + body)
cpp('kPresetDictionary', header(0x78, 0xA0) + b"\x00\x00\x00\x01" + body)
b = Bits(); b.put(1, 1); b.put(3, 2)
cpp('kReservedBlockType', zwrap(b.done(), b""))
cpp('kStoredLengthComplement', b"\x78\x9c\x01\x05\x00\xfb\xff" + b"hello" + struct.pack(">I", zlib.adler32(b"hello")))
cpp('kStoredPastInput', b"\x78\x9c\x01\x64\x00\x9b\xffhello")
cpp('kTooManyLiteralCodes', dynamic(lit2, [0], [], b"", hlit=287, cl_symbols=[]))
cpp('kTooManyDistanceCodes', dynamic(lit2, [0], [], b"", hdist=31, cl_symbols=[]))
cpp('kCodeLengthsOversubscribed', dynamic(lit2, [0], [], b"", cl=[1] * 19, cl_symbols=[]))
cpp('kCodeLengthsIncomplete', dynamic(lit2, [0], [], b"", cl=[4] * 13 + [5] * 5 + [0], cl_symbols=[]))
over = lit_lengths([(A, 1), (256, 1), (257, 1)], 258)
cpp('kLiteralsOversubscribed', dynamic(over, [1], [], b"", cl_symbols=[('len', l) for l in over + [1]]))
inc = lit_lengths([(A, 1), (256, 2)])
cpp('kLiteralsIncomplete', dynamic(inc, [0], [], b"", cl_symbols=[('len', l) for l in inc + [0]]))
noend = lit_lengths([(A, 1), (B, 1)])
cpp('kNoEndOfBlock', dynamic(noend, [0], [], b"", cl_symbols=[('len', l) for l in noend + [0]]))
cpp('kRepeatWithoutPrevious', dynamic(lit2, [0], [], b"", cl_symbols=[('rep', 16, 0, 2)]))
cpp('kRepeatPastEnd', dynamic(lit2, [0], [], b"", cl_symbols=[('rep', 18, 127, 7)] * 2))
cpp('kDistancesOversubscribed', dynamic(lit3, [1, 1, 1], [], b"", cl_symbols=[('len', l) for l in lit3 + [1, 1, 1]]))
cpp('kDistancesIncomplete', dynamic(lit3, [1, 2], [], b"", cl_symbols=[('len', l) for l in lit3 + [1, 2]]))
cpp('kUnusedDistanceCode', dynamic(lit3, [1], [('lit', A), ('sym', 257), ('bits', 1, 1)], b""))
cpp('kLengthWithoutDistanceCodes', dynamic(lit3, [0], [('lit', A), ('sym', 257)], b""))
cpp('kLengthSymbol286', fixed([('lit', A), ('sym', 286)], b""))
cpp('kDistanceSymbol30', fixed([('lit', A), ('sym', 257, 30)], b""))
cpp('kDistancePastOutput', fixed([('lit', A), ('match', 3, 2), ('end',)], b"aaaa"))
cpp('kDistanceAtStart', fixed([('match', 3, 1), ('end',)], b"aaa"))


# attachment_data_test.cpp: the wrapped files deflated as zlib's compress() does.
def word(v):
    return struct.pack("<I", v)


def wrapped(file):
    extension = "txt\0".encode("utf-16-le")
    return word(12 + len(extension)) + word(1) + word(4) + extension + file


def deflated(file):
    w = wrapped(file)
    return word(1) + word(len(w)) + zlib.compress(w)


print('// attachment_data_test.cpp')
cpp('kDeflatedFile', deflated(b"Attachment 1"))
cpp('kDeflatedLarge', deflated(b"z" * (1 << 20)))
cpp('kDeflatedEmpty', deflated(b""))
