#!/usr/bin/env python3
"""Writes pc/font8x8.cpp or pc/font8x16.cpp: the 8 x 8 or 8 x 16 glyphs of all 256 code page 437
characters.

The bitmaps come from the console fonts of Debian's console-setup-linux package
(/usr/share/consolefonts/*-VGA8.psf.gz and *-VGA16.psf.gz, PSF1 with a Unicode table). Each code
page 437 code is mapped to its Unicode character and the glyph for that character is taken from
the first font that has it. The fonts lack a few characters and show others only through a
look-alike's glyph (double box lines as single ones, for one); those are drawn below by hand. Run
once for each size:

    python3 scripts/make_font.py > pc/font8x8.cpp
    python3 scripts/make_font.py 16 > pc/font8x16.cpp

The build never runs this script; only its output is kept.
"""
import gzip
import sys

FONT_DIR = "/usr/share/consolefonts"

# Code page 437: 0 has no picture; 1..31 and 127 are the pictures shown for the control codes.
LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
HIGH = bytes(range(0x80, 0x100)).decode("cp437")
CP437 = LOW + "".join(chr(c) for c in range(0x20, 0x7F)) + "⌂" + HIGH
assert len(CP437) == 256

# 8 x 8 glyphs drawn by hand, in the style of the console fonts (two-pixel vertical strokes, rows
# 0-6 for capitals): those the fonts lack, and those they only approximate with another character's
# glyph (double box lines drawn as single ones, solid triangles drawn as arrows, the Greek and
# mathematical letters of 224-240). Keyed by code page 437 code.
HAND8 = {
    0: ["........"] * 8,
    16: ["#.......", "###.....", "#####...", "#######.", "#####...", "###.....", "#.......", "........"],
    17: ["......#.", "....###.", "..#####.", "#######.", "..#####.", "....###.", "......#.", "........"],
    30: ["........", "...##...", "..####..", ".######.", "########", "########", "........", "........"],
    31: ["........", "........", "########", "########", ".######.", "..####..", "...##...", "........"],
    158: ["#####...", "##..##..", "##..##..", "#####.#.", "##...##.", "##..####", "##...##.", "##...###"],
    169: ["........", "........", "........", "#######.", "##......", "##......", "........", "........"],
    # Double and mixed box lines: single strokes are columns 3-4 and row 4, double strokes columns
    # 1-2 and 5-6 and rows 3 and 5.
    181: ["...##...", "...##...", "...##...", "#####...", "...##...", "#####...", "...##...", "...##..."],
    182: [".##..##.", ".##..##.", ".##..##.", ".##..##.", "###..##.", ".##..##.", ".##..##.", ".##..##."],
    183: ["........", "........", "........", "........", "#######.", ".##..##.", ".##..##.", ".##..##."],
    184: ["........", "........", "........", "#####...", "...##...", "#####...", "...##...", "...##..."],
    185: [".##..##.", ".##..##.", ".##..##.", "###..##.", ".....##.", "###..##.", ".##..##.", ".##..##."],
    186: [".##..##."] * 8,
    187: ["........", "........", "........", "#######.", ".....##.", "###..##.", ".##..##.", ".##..##."],
    188: [".##..##.", ".##..##.", ".##..##.", "###..##.", ".....##.", "#######.", "........", "........"],
    189: [".##..##.", ".##..##.", ".##..##.", ".##..##.", "#######.", "........", "........", "........"],
    190: ["...##...", "...##...", "...##...", "#####...", "...##...", "#####...", "........", "........"],
    198: ["...##...", "...##...", "...##...", "...#####", "...##...", "...#####", "...##...", "...##..."],
    199: [".##..##.", ".##..##.", ".##..##.", ".##..##.", ".##..###", ".##..##.", ".##..##.", ".##..##."],
    200: [".##..##.", ".##..##.", ".##..##.", ".##..###", ".##.....", ".#######", "........", "........"],
    201: ["........", "........", "........", ".#######", ".##.....", ".##..###", ".##..##.", ".##..##."],
    202: [".##..##.", ".##..##.", ".##..##.", "###..###", "........", "########", "........", "........"],
    203: ["........", "........", "........", "########", "........", "###..###", ".##..##.", ".##..##."],
    204: [".##..##.", ".##..##.", ".##..##.", ".##..###", ".##.....", ".##..###", ".##..##.", ".##..##."],
    205: ["........", "........", "........", "########", "........", "########", "........", "........"],
    206: [".##..##.", ".##..##.", ".##..##.", "###..###", "........", "###..###", ".##..##.", ".##..##."],
    207: ["...##...", "...##...", "...##...", "########", "........", "########", "........", "........"],
    208: [".##..##.", ".##..##.", ".##..##.", ".##..##.", "########", "........", "........", "........"],
    209: ["........", "........", "........", "########", "........", "########", "...##...", "...##..."],
    210: ["........", "........", "........", "........", "########", ".##..##.", ".##..##.", ".##..##."],
    211: [".##..##.", ".##..##.", ".##..##.", ".##..##.", ".#######", "........", "........", "........"],
    212: ["...##...", "...##...", "...##...", "...#####", "...##...", "...#####", "........", "........"],
    213: ["........", "........", "........", "...#####", "...##...", "...#####", "...##...", "...##..."],
    214: ["........", "........", "........", "........", ".#######", ".##..##.", ".##..##.", ".##..##."],
    215: [".##..##.", ".##..##.", ".##..##.", ".##..##.", "########", ".##..##.", ".##..##.", ".##..##."],
    216: ["...##...", "...##...", "...##...", "########", "...##...", "########", "...##...", "...##..."],
    224: ["........", "........", ".###.##.", "##.###..", "##.##...", "##.###..", ".###.##.", "........"],
    226: ["#######.", "##...##.", "##......", "##......", "##......", "##......", "##......", "........"],
    227: ["........", "........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", "........"],
    228: ["#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.", "........"],
    229: ["........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....", "........"],
    231: ["........", "........", "#######.", "...##...", "...##...", "...##...", "...###..", "........"],
    232: [".######.", "...##...", "..####..", ".##..##.", ".##..##.", "..####..", "...##...", ".######."],
    233: ["..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...", "........"],
    234: ["..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.", "........"],
    235: ["...###..", "..##....", "...##...", ".#####..", "##..##..", "##..##..", ".####...", "........"],
    236: ["........", "........", ".######.", "##.##.##", "##.##.##", ".######.", "........", "........"],
    237: ["......##", ".....##.", ".######.", "##.##.##", "##.##.##", ".######.", ".##.....", "##......"],
    238: ["..###...", ".##.....", "##......", "#####...", "##......", ".##.....", "..###...", "........"],
    239: [".####...", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "........"],
    240: ["........", "#######.", "........", "#######.", "........", "#######.", "........", "........"],
}

# 8 x 16 glyphs drawn by hand. The full Greek font carries the whole VGA set but the two solid
# pointers, which are drawn in the shape of its solid triangles (30 and 31: rows 1-11, seven pixels
# wide at the base). Its upper half block stops a row short of its lower half block, which would
# leave a dark line through half-block pictures; it is drawn as the true upper half.
HAND16 = {
    0: ["........"] * 16,
    16: ["........", "#.......", "##......", "###.....", "####....", "#####...", "#######.",
         "#####...", "####....", "###.....", "##......", "#......."] + ["........"] * 4,
    17: ["........", "......#.", ".....##.", "....###.", "...####.", "..#####.", "#######.",
         "..#####.", "...####.", "....###.", ".....##.", "......#."] + ["........"] * 4,
    223: ["########"] * 8 + ["........"] * 8,
}

# For each glyph height: the fonts in the order they are asked, the hand-drawn glyphs, the function
# the output defines and the header that declares it. The full Greek font comes first for 8 x 16
# because it holds the VGA glyphs of nearly every code page 437 character (double box lines and
# solid triangles included) where the Unicode fonts approximate them; those fill in its few gaps.
SIZES = {
    8: (["Uni2-VGA8", "Uni1-VGA8", "Lat15-VGA8"], HAND8, "font8x8", "pc/display.h"),
    16: (["FullGreek-VGA16", "Uni2-VGA16", "Uni1-VGA16"], HAND16, "font8x16", "pc/text_screen.h"),
}

# Codes whose glyphs are meant to be alike: the blanks.
BLANKS = {0, 32, 255}


def read_psf1(path, rows):
    data = gzip.open(path).read()
    if data[0:2] != b"\x36\x04":
        raise SystemExit(f"{path}: not a PSF1 font")
    mode, height = data[2], data[3]
    if height != rows:
        raise SystemExit(f"{path}: glyphs are {height} rows high, not {rows}")
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * rows:4 + (i + 1) * rows] for i in range(count)]
    table = {}
    if mode & 2:
        pos = 4 + count * rows
        for index in range(count):
            in_sequence = False
            while True:
                value = data[pos] | data[pos + 1] << 8
                pos += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True  # combining sequences follow: not single characters
                    continue
                if not in_sequence:
                    table.setdefault(chr(value), glyphs[index])
    return table


def main():
    height = int(sys.argv[1]) if len(sys.argv) > 1 else 8
    if height not in SIZES:
        raise SystemExit(f"glyph heights: {', '.join(map(str, SIZES))}")
    fonts, hand, function, header = SIZES[height]
    tables = [(name, read_psf1(f"{FONT_DIR}/{name}.psf.gz", height)) for name in fonts]
    out = []
    sources = {}
    for code, ch in enumerate(CP437):
        if code in hand:
            assert len(hand[code]) == height and all(len(r) == 8 for r in hand[code]), code
            rows = bytes(int(r.replace(".", "0").replace("#", "1"), 2) for r in hand[code])
            sources["hand"] = sources.get("hand", 0) + 1
        else:
            for name, table in tables:
                if ch in table:
                    rows = table[ch]
                    sources[name] = sources.get(name, 0) + 1
                    break
            else:
                raise SystemExit(f"no glyph for code {code} (U+{ord(ch):04X}): draw it by hand")
        out.append((code, ch, rows))
    print("glyph sources:", sources, file=sys.stderr)
    # A font that lacks a character often lists it under a look-alike's glyph; two codes sharing
    # one bitmap shows such a stand-in, which must be drawn by hand instead.
    seen = {}
    for code, ch, rows in out:
        if code in BLANKS:
            continue
        if rows in seen:
            raise SystemExit(f"codes {seen[rows]} and {code} share a glyph: draw one by hand")
        seen[rows] = code

    w = sys.stdout.write
    size = f"8 x {height}"
    per_glyph = {8: "eight", 16: "sixteen"}[height]
    w(f"// The {size} glyphs of code page 437, {per_glyph} bytes a character, top row first, "
      "bit 7 leftmost.\n")
    w(f"// Generated by scripts/make_font.py from Debian's {size} console fonts; "
      "do not edit by hand.\n")
    w(f'#include "{header}"\n\nnamespace pc {{\n\n')
    w(f"const std::array<uint8_t, 256 * {height}>& {function}() {{\n")
    w(f"  static const std::array<uint8_t, 256 * {height}> glyphs = {{{{\n")
    for code, ch, rows in out:
        name = f"U+{ord(ch):04X}"
        # Eight bytes to a source line, so that a glyph of 16 rows takes two.
        for start in range(0, height, 8):
            note = f"  // {code:3d} {name}" if start == 0 else ""
            w("      " + ", ".join(f"0x{b:02X}" for b in rows[start:start + 8]) + f",{note}\n")
    w("  }};\n  return glyphs;\n}\n\n}  // namespace pc\n")


if __name__ == "__main__":
    main()
