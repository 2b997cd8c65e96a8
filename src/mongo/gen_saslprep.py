"""Generates src/mongo/SaslPrepTables.inc from Python's Unicode 3.2 data (the version that
stringprep, RFC 3454, is defined on)."""
import stringprep
import sys
import unicodedata

ucd = unicodedata.ucd_3_2_0
MAX = 0x110000


def ranges(pred):
    out = []
    start = None
    for cp in range(MAX):
        if 0xD800 <= cp <= 0xDFFF:
            ok = pred(cp)
        else:
            ok = pred(cp)
        if ok and start is None:
            start = cp
        elif not ok and start is not None:
            out.append((start, cp - 1))
            start = None
    if start is not None:
        out.append((start, MAX - 1))
    return out


def safe(fn):
    def inner(cp):
        try:
            return fn(chr(cp))
        except Exception:
            return False
    return inner


def emit_ranges(name, rs, f):
    f.write(f"constexpr TRange {name}[] = {{\n")
    for a, b in rs:
        f.write(f"    {{0x{a:04X}, 0x{b:04X}}},\n")
    f.write("};\n\n")


def main(path):
    with open(path, "w") as f:
        f.write("// Generated from the Unicode 3.2 tables of stringprep (RFC 3454) by\n")
        f.write("// src/mongo/gen_saslprep.py. Do not edit.\n\n")
        emit_ranges("kMappedToNothing", ranges(safe(stringprep.in_table_b1)), f)
        emit_ranges("kNonAsciiSpace", ranges(safe(stringprep.in_table_c12)), f)

        def prohibited(c):
            return (stringprep.in_table_c12(c) or stringprep.in_table_c21_c22(c)
                    or stringprep.in_table_c3(c) or stringprep.in_table_c4(c)
                    or stringprep.in_table_c5(c) or stringprep.in_table_c6(c)
                    or stringprep.in_table_c7(c) or stringprep.in_table_c8(c)
                    or stringprep.in_table_c9(c))
        emit_ranges("kProhibited", ranges(safe(prohibited)), f)
        emit_ranges("kRandAL", ranges(safe(stringprep.in_table_d1)), f)
        emit_ranges("kL", ranges(safe(stringprep.in_table_d2)), f)

        # Combining classes.
        f.write("constexpr TClassRange kCombiningClass[] = {\n")
        start = None
        prev = 0
        for cp in range(MAX + 1):
            c = ucd.combining(chr(cp)) if cp < MAX and not (0xD800 <= cp <= 0xDFFF) else 0
            if c != prev:
                if prev != 0:
                    f.write(f"    {{0x{start:04X}, 0x{cp - 1:04X}, {prev}}},\n")
                start = cp
                prev = c
        f.write("};\n\n")

        # Full compatibility decompositions (Hangul syllables are decomposed algorithmically).
        entries = []
        pool = []
        for cp in range(MAX):
            if 0xD800 <= cp <= 0xDFFF or 0xAC00 <= cp <= 0xD7A3:
                continue
            ch = chr(cp)
            if not ucd.decomposition(ch):
                continue
            d = ucd.normalize("NFKD", ch)
            if d == ch:
                continue
            entries.append((cp, len(pool), len(d)))
            pool.extend(ord(x) for x in d)
        f.write("constexpr char32_t kDecompositionPool[] = {\n")
        for i in range(0, len(pool), 10):
            f.write("    " + ", ".join(f"0x{x:04X}" for x in pool[i:i + 10]) + ",\n")
        f.write("};\n\n")
        f.write("constexpr TDecomposition kDecompositions[] = {\n")
        for cp, off, n in entries:
            f.write(f"    {{0x{cp:04X}, {off}, {n}}},\n")
        f.write("};\n\n")

        # Primary composites: canonical pairs that NFC composes again.
        pairs = []
        for cp in range(MAX):
            if 0xD800 <= cp <= 0xDFFF or 0xAC00 <= cp <= 0xD7A3:
                continue
            dec = ucd.decomposition(chr(cp))
            if not dec or dec.startswith("<"):
                continue
            parts = [int(x, 16) for x in dec.split()]
            if len(parts) != 2:
                continue
            if ucd.normalize("NFC", chr(parts[0]) + chr(parts[1])) == chr(cp):
                pairs.append((parts[0], parts[1], cp))
        pairs.sort()
        f.write("constexpr TComposition kCompositions[] = {\n")
        for a, b, c in pairs:
            f.write(f"    {{0x{a:04X}, 0x{b:04X}, 0x{c:04X}}},\n")
        f.write("};\n")


if __name__ == "__main__":
    main(sys.argv[1])
