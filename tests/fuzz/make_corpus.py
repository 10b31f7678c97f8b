#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into corpus/<target>/ (seed-*
files; regression-* files, kept inputs of past findings, are left alone).
The input layouts are described at the top of each fuzz_*.cpp."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def texts(*parts):
    """Joins texts the way fuzz_input.h splits them."""
    return b"\\\n".join(p.replace(b"\\", b"\\\\") for p in parts)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def clear_seeds(target):
    folder = os.path.join(HERE, "corpus", target)
    if os.path.isdir(folder):
        for name in os.listdir(folder):
            if name.startswith("seed-"):
                os.remove(os.path.join(folder, name))


def list_reply(unit=b"01"):
    body = b"list f02\rMONITOR UNIT " + unit + b"\rP01 LEAVING 44.5 F\rP02 PUMP ON  \r"
    return body + b"-" * (430 - len(body) - 1) + b"\r"


def page(number, mark=b"Press <enter>"):
    return b"\rP0%d DIFF -%d.25 PSI\rP1%d VALVE CLOSED\r" % (number + 2, number, number) + mark


def pages():
    return [page(n, b"\r*" if n == 5 else b"Press <enter>") for n in range(1, 6)]


def tag_parse():
    # byte 0: translator kind, byte 1: count (odd: 84), then the address
    for name, kind, count, address in [
        ("monitor-yorktalk", 0, 1, b"M101"),
        ("monitor-xl", 1, 1, b"m0101"),
        ("control-yorktalk", 0, 0, b"C109"),
        ("control-further-xl", 1, 1, b"C065 7"),
        ("control-further-xl-wide", 1, 1, b"C066  64"),
        ("full-eight", 1, 1, b"M1234567"),
        ("too-long", 0, 1, b"M101     "),
        ("unknown-kind", 2, 1, b"M101"),
        ("high-bytes", 0, 1, b"\xed101"),
    ]:
        write("fuzz_tag_parse", name, bytes([kind, count]) + address)


def init_file():
    for name, text in [
        ("xl", b"Plc Address = 1\n"),
        ("yorktalk", b"Plc Address = 0\n"),
        ("no-equals", b"Plc Address\n"),
        ("illegal", b"Plc Address = 2\n"),
        ("last-line-without-feed", b"# station 7\r\nXL=1"),
        ("signs-and-wrap", b"a=-65535\nb=+65537\nc=4294967297\n"),
        ("long-line", b"x" * 140 + b"=1\nPlc Address = 0\n"),
        ("empty", b""),
    ]:
        write("fuzz_init_file", name, text)


def page_decode():
    monitor = list_reply() + b"".join(pages())
    write("fuzz_page_decode", "monitor-text", monitor)
    write("fuzz_page_decode", "states", b"head\rP01 PUMP ON  \rP02 VALVE OPEN\rP03 SWITCH MADE\r"
          b"P04 FAN OFF \rP05 DOOR CLOSED\rP-6 X 1.5\rP 7 TEMP 1e3.\r")
    write("fuzz_page_decode", "numbers", b"x\rP01 A 1.5e-3\rP02 B -.5\rP03 C 1e400.\rP04 D 3.4028235677973366e38 F\r"
          b"P05 E 0.0000001e-320.\r")
    write("fuzz_page_decode", "long-line", b"x\rP01 " + b"9" * 400 + b" 7.5\r")
    write("fuzz_page_decode", "no-carriage-return", b"MONITOR UNIT 01 P01 1.5")
    write("fuzz_page_decode", "decimal", b"  -12.5e+2xyz")


def trace():
    for name, length, prefix, body in [
        ("telegram", 15, 0, b"list f02,s01\r"),
        ("received", 26, 1, b"\r\nPLEASE ENTER PASSWORD\0x"),
        ("all-kinds", 64, 1, bytes(range(0, 256, 5))),
        ("negative-length", -1, 0, b"abc"),
    ]:
        write("fuzz_trace", name, struct.pack("<iB", length, prefix) + body)


def line_header(flags, second, timeout=100, byte_ms=0, write_faults=0, read_faults=0):
    return bytes([flags, second & 0xFF, timeout & 0xFF, byte_ms, write_faults, read_faults])


def block_read():
    logged_on, chiller_open = 0x04, 0x08
    tag = b"M101"
    xl_logon = [b"\r\nPLEASE ENTER PASSWORD", b"w" * 41, b"o" * 74, b"k" * 40]
    cases = [
        ("yorktalk-logged-on", line_header(logged_on, 1), [tag, list_reply()] + pages()),
        ("yorktalk-logon", line_header(0, 1), [tag, b"a" * 20, list_reply()] + pages()),
        ("xl-logon-and-link", line_header(1, 5), [tag] + xl_logon + [list_reply(b"05")] + pages()),
        ("xl-link-open", line_header(1 | logged_on | chiller_open, 17), [tag, list_reply()] + pages()),
        ("retry-after-short-list", line_header(logged_on, 1),
         [tag, list_reply()[:429], list_reply()] + pages()),
        ("page-without-mark", line_header(logged_on, 1, timeout=2),
         [tag, list_reply(), page(1), b"q" * 200, list_reply(), page(1, b"\0Press <enter>")]),
        ("slow-bytes", line_header(logged_on, 1, timeout=1, byte_ms=3), [tag, list_reply()] + pages()),
        ("write-fails", line_header(logged_on, 1, write_faults=2), [tag, list_reply()] + pages()),
        ("control-point", line_header(logged_on | 0x40, 1), [b"C109"]),
        # Four long pages: the monitor text no longer fits rx.
        ("text-longer-than-rx", line_header(logged_on, 1),
         [tag, list_reply()] + [b"\r" + b"L" * 800 + b"\rPress <enter>"] * 4),
        # A page that fills its buffer without an end mark.
        ("page-without-end", line_header(logged_on, 1), [tag, list_reply(), page(1), b"q" * 3100]),
    ]
    for name, header, parts in cases:
        write("fuzz_block_read", name, header + texts(*parts))


def single_write():
    logged_on, chiller_open = 0x04, 0x08

    def header(flags, point, value, mode=0, timeout=100, byte_ms=0, write_faults=0, read_faults=0):
        value_bytes = struct.pack("<h", value) + b"\0\0" if mode in (0, 1) else struct.pack("<f", value)
        return line_header(flags, point, timeout, byte_ms, write_faults, read_faults) + bytes([mode]) + value_bytes

    def reply(length):
        return b"P" + b"r" * (length - 1)

    xl_link = [b"o" * 74, b"k" * 40]
    cases = [
        ("yorktalk-setpoint", header(logged_on, 9, 4550), [b"C109", reply(36)]),
        ("yorktalk-switch-on", header(logged_on, 3, 1, mode=1), [b"C103", reply(33)]),
        ("yorktalk-switch-off-logon", header(0, 3, 0, mode=1), [b"C103", b"a" * 20, reply(36)]),
        ("xl-setpoint", header(1 | logged_on, 65, 12050), [b"C065 7"] + xl_link + [reply(36), b"c" * 59]),
        ("xl-switch-reopen", header(1 | logged_on | chiller_open, 12, 1, mode=1),
         [b"C012", b"c" * 59] + xl_link + [reply(33)]),
        ("refused-reply-retried", header(logged_on, 10, 700), [b"C110", b"N" * 36, b"N" * 36, reply(36)]),
        ("float-bits", header(logged_on, 9, 99999.5, mode=2), [b"C109", reply(36)]),
        ("monitor-point", header(logged_on | 0x40, 9, 100), [b"M109"]),
    ]
    for name, head, parts in cases:
        write("fuzz_single_write", name, head + texts(*parts))


if __name__ == "__main__":
    for target, make in [("fuzz_tag_parse", tag_parse), ("fuzz_init_file", init_file),
                         ("fuzz_page_decode", page_decode), ("fuzz_trace", trace),
                         ("fuzz_block_read", block_read), ("fuzz_single_write", single_write)]:
        clear_seeds(target)
        make()
