"""Reads an X window dump (TrueColor, three or four bytes per pixel) and writes the rectangle
X Y W H of it as a PNG; prints the mean red, green, blue of that rectangle. Standard library only.

    python3 xwd_crop.py DUMP.xwd X Y W H OUT.png
"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit("only 24 or 32 bits per pixel are read")
    offset = header_size + ncolors * 12
    return data[offset:], width, height, bytes_per_line, byte_order, bits_per_pixel // 8


def main():
    dump, x, y, w, h, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
    pixels, width, height, stride, byte_order, size = read_xwd(dump)
    rows = []
    total = [0, 0, 0]
    for row in range(y, min(y + h, height)):
        line = bytearray(b"\x00")
        for col in range(x, min(x + w, width)):
            p = pixels[row * stride + col * size: row * stride + col * size + size]
            b, g, r = (p[0], p[1], p[2]) if byte_order == 0 else (p[-1], p[-2], p[-3])
            line += bytes((r, g, b))
            total[0] += r
            total[1] += g
            total[2] += b
        rows.append(bytes(line))
    count = max(1, (min(y + h, height) - y) * (min(x + w, width) - x))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    open(out, "wb").write(png)
    print(" ".join(str(round(t / count)) for t in total))


if __name__ == "__main__":
    main()
