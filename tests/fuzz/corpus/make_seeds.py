#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets, one folder per target.

score_file_fuzz reads its input as the score file itself. The other targets
read theirs through libFuzzer's FuzzedDataProvider: texts from the front of
the input, numbers from its back (the first number read is the last byte).
Seed builds such an input from the values in the order the target reads them.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INT_MIN = -(2 ** 31)


class Seed:
    def __init__(self):
        self.front = b""
        self.back = []  # in the order read

    def text(self, s):
        """A text read with ConsumeRandomLengthString: a backslash doubled,
        ended by a backslash and one other byte."""
        self.front += s.replace(b"\\", b"\\\\") + b"\\n"
        return self

    def raw(self, s):
        """Bytes read with ConsumeBytesAsString, after their count."""
        self.front += s
        return self

    def byte(self, v):
        """A number of a range below 256 (also a truth value: odd is true)."""
        self.back.append(bytes([v & 0xFF]))
        return self

    def u16(self, v):
        """A number of a range below 65536, as an offset from its minimum."""
        self.back.append(bytes([v & 0xFF, v >> 8 & 0xFF]))
        return self

    def int32(self, v):
        """Any int (ConsumeIntegral<int>)."""
        self.back.append(struct.pack("<I", v - INT_MIN))
        return self

    def data(self):
        # The first number read is the last byte; a number of several bytes
        # is read from its last byte, the most significant, backwards.
        tail = b"".join(reversed(self.back))
        return self.front + tail


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- score_file_fuzz: score files -------------------------------------------------
two_moves = b"E2-E4 E7-E5%sG1-F3 B8-C6"
score_files = {
    "empty": b"",
    "eof_first": b"\x1aE2-E4 E7-E5\r\n",
    "crlf": two_moves % b"\r\n" + b"\r\n",
    "lf": two_moves % b"\n" + b"\n",
    "cr": two_moves % b"\r" + b"\r",
    "lfcr": two_moves % b"\n\r" + b"\n\r",
    "no_last_line_end": two_moves % b"\r\n",
    "comma": b"E2-E4 E7-E5,G1-F3 B8-C6\r\n",
    "empty_items": b"\r\n  \t\r\n,E2-E4 E7-E5,\r\n,,G1-F3 B8-C6\n\n",
    "blanks_around": b"  E2-E4 E7-E5\t\r\n",
    "quoted": b'"E2-E4, E7-E5" dropped\r\n"   "\r\n""\r\nA"B C\r\n',
    "quote_unclosed": b'"E2-E4 E7-E5\r\nG1-F3 B8-C6\r\n',
    "trailing_blanks": b"E2-E4 E7-E5\r\n  \t",
    "eof_after_line_end": b"E2-E4 E7-E5\r\n\x1aG1-F3 B8-C6\r\n",
    "eof_after_comma": b"E2-E4 E7-E5,\x1a",
    "eof_after_blanks": b"E2-E4 E7-E5\r\n  \x1a",
    "eof_mid_line": b"E2-E4 E7\x1a-E5\r\nG1-F3 B8-C6\r\n",
    "line_80": b"A" * 80 + b"\r\n" + b"B" * 81 + b"\r\n",
    "control_bytes": b'"\x07\x09\x0b\x0c\x1c\x1d\x1e\x1f"\r\n"a\rb\nc"\r\n',
    "binary": bytes(range(0, 26)) + bytes(range(27, 256)),
    "nine_lines": b"".join(b"E2-E4 E7-E5\r\n" for _ in range(9)),
    "items_3072": b"a," * 3072,
    "items_3073": b"a," * 3073,
}
for name, data in score_files.items():
    write("score_file_fuzz", name, data)

# --- moves_fuzz: lines, then a replay of both sides ----------------------------
# Read in this order: from 3071 on? (truth), the number of lines 0..6, the
# lines, the starting position? (truth), 54..72 board codes when not, then
# 0..4 further half-moves.
def moves(lines, from_3071=False, extra=0, codes=None):
    s = Seed().byte(1 if from_3071 else 0).byte(len(lines))
    for line in lines:
        s.text(line)
    s.byte(0 if codes is not None else 1)
    if codes is not None:
        for c in codes:
            s.byte(c + 6)
    return s.byte(extra).data()


move_seeds = {
    "e2e4": [b"E2-E4 E7-E5", b"G1-F3 B8-C6"],
    "lower_x": [b"e7xe5 e2xe4"],
    "bad_files": [b"Z2-E4 E2-Z4", b"Z2-Z4 11-11"],
    "rank_nine": [b"E10-2 E9-E4", b"E2-E9 E9-E2"],
    "rank_zero": [b"E0-E4 E7-E5"],
    "rank_sign": [b"E2-E4 E+-E4"],
    "rank_letter": [b"E2-E4 EE-E4"],
    "letter_o_castle": [b"O-O-O E7-E5"],
    "castles": [b"0-0 O-O", b"abc xyz"],
    "long_castle": [b"0-0-0  E7-E6"],
    "third_word": [b"E2-E4 X E7-E5"],
    "one_text": [b"E2-E4"],
    "tab": [b"E2-E4\tE7-E5", b"E2-E4 \tE7-E5"],
    "seven": [b"E2-E4QP E7-E5Qp", b"1234567 12345678"],
    "promotion": [b"A2-A8 B7-B1", b"A8-B8 B1-A1"],
    "spaces_only": [b"   ", b"  E2-E4   E7-E5  "],
}
for name, lines in move_seeds.items():
    write("moves_fuzz", name, moves(lines, extra=2))
write("moves_fuzz", "past_3072", moves([b"E2-E4 E7-E5", b"D2-D4 D7-D5"], from_3071=True, extra=4))
write("moves_fuzz", "own_board", moves([b"A7-A8 H2-H1"], codes=[1, 2, 3, 4, 5, 6, 0, 0] * 4
                                        + [-1, -2, -3, -4, -5, -6, 0, 0] * 5))

# --- text_output_fuzz: operations ------------------------------------------------
# 0 locate (truth: near the grid, then row and column), 1 a text, 2 one
# byte, 3 a number, 4 a zone advance, 5 a line end, 6 a colour (as locate),
# 7 a text of a given count, 8 clearing.
def near(s, v, lo):
    """A value lo-1 .. hi+1 for any_or_near."""
    return s.byte(1).byte(v - (lo - 1))


def locate(s, row, col):
    s.byte(0)
    near(s, row, 1)
    return near(s, col, 1)


def text(s, t):
    return s.byte(1).text(t)


s = Seed()
locate(s, 30, 80)
s.byte(2).byte(ord("X"))
s.byte(4)
locate(s, 29, 57)
s.byte(4).byte(5)
locate(s, 1, 79)
s.byte(4).byte(4).byte(5)
write("text_output_fuzz", "zones_and_edges", s.data())

s = Seed()
locate(s, 29, 1)
text(s, b"E2-E4 E7-E5")
s.byte(5)
text(s, b"A" * 80)
s.byte(4)
text(s, b"B" * 81)
s.byte(5).byte(5)
write("text_output_fuzz", "scrolling", s.data())

s = Seed()
locate(s, 12, 40)
text(s, b"\x07\x09tab\x0bhome\x1c\x1d\x1e\x1f\x0d\x0a")
s.byte(7).u16(12).raw(b"\x0c\x00\x1a\xff ab\x09\x09\x09\x09\x09")
s.byte(8)
write("text_output_fuzz", "control_bytes", s.data())

s = Seed()
s.byte(6).byte(1).byte(16 + 1)  # colour 16: refused
s.byte(6).byte(1).byte(0)       # colour -1: refused
s.byte(0).byte(0).int32(0).byte(1).byte(1)  # row 0: refused
s.byte(6).byte(1).byte(7 + 1)
s.byte(3).int32(-32768).byte(3).int32(3072).byte(3).int32(0)
write("text_output_fuzz", "colours_numbers_refusals", s.data())

# --- images_fuzz: operations on three shared arrays --------------------------
# The three array sizes first, then 0 fill_rect, 1 pset, 2 point,
# 3 capture_image, 4 draw_image, 5 filling an array.
def coord(s, v, extent):
    """A coordinate -20 .. extent+20."""
    return s.byte(1).u16(v + 20) if extent + 40 > 255 else s.byte(1).byte(v + 20)


def arrays(s, *sizes):
    for n in sizes:
        s.u16(n)
    return s


s = arrays(Seed(), 67, 135, 300)
s.byte(0); coord(s, 100, 640); coord(s, 100, 480); coord(s, 115, 640); coord(s, 115, 480); s.int32(13)
s.byte(1); coord(s, 107, 640); coord(s, 107, 480); s.int32(7)
# capture 16x16 at (100,100) into array 0 from element 0, the array left as it is
s.byte(3); coord(s, 100, 640); coord(s, 100, 480); s.byte(1).byte(40 + 15).byte(40 + 15)
s.byte(0).byte(0).byte(0)
for op in range(3):  # XOR, AND, OR at (200,200) and at the page's corner
    s.byte(4).byte(0).byte(0); coord(s, 200, 640); coord(s, 200, 480); s.byte(op)
    s.byte(4).byte(0).byte(0); coord(s, 624, 640); coord(s, 464, 480); s.byte(op)
s.byte(4).byte(0).byte(0); coord(s, 625, 640); coord(s, 465, 480); s.byte(0)  # off the page
write("images_fuzz", "capture_and_draw", s.data())

s = arrays(Seed(), 0, 1, 66)
# capture 16x16 into 66 elements (exactly enough) and into 65 (one short)
s.byte(3); coord(s, 0, 640); coord(s, 0, 480); s.byte(1).byte(40 + 15).byte(40 + 15)
s.byte(2).byte(0).byte(0)
s.byte(3); coord(s, 0, 640); coord(s, 0, 480); s.byte(1).byte(40 + 15).byte(40 + 15)
s.byte(2).byte(1).byte(0).byte(0)
s.byte(4).byte(0).byte(0); coord(s, 0, 640); coord(s, 0, 480); s.byte(0)
s.byte(4).byte(1).byte(0); coord(s, 0, 640); coord(s, 0, 480); s.byte(0)
s.byte(0); coord(s, -5, 640); coord(s, 0, 480); coord(s, -1, 640); coord(s, 10, 480); s.int32(4)
s.byte(0); coord(s, 650, 640); coord(s, 0, 480); coord(s, 660, 640); coord(s, 10, 480); s.int32(4)
s.byte(1); coord(s, -1, 640); coord(s, 479, 480); s.int32(255)
s.byte(2); coord(s, 640, 640); coord(s, 0, 480)
write("images_fuzz", "edges_and_sizes", s.data())

s = arrays(Seed(), 10, 10, 10)
# Array 0: a 3x2 image header over elements of 240, drawn by OR.
s.byte(5).byte(0)
for _ in range(10):
    s.u16(0x8000 + 240)
s.byte(1).byte(3 + 1).byte(2 + 1)
s.byte(4).byte(0).byte(0); coord(s, 300, 640); coord(s, 300, 480); s.byte(2)
# Array 1: width 0 and height 0.
s.byte(5).byte(1)
for _ in range(10):
    s.u16(0x8000)
s.byte(1).byte(0 + 1).byte(0 + 1)
s.byte(4).byte(1).byte(0); coord(s, 300, 640); coord(s, 300, 480); s.byte(0)
write("images_fuzz", "arbitrary_headers", s.data())
