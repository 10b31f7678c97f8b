#!/usr/bin/env python3
"""The baseline for the line benchmark: a chiller block read as an integrator
would write it with pyserial, without the driver.

It logs on to a YORK TALK comms TRANSLATOR ("access"), then reads a unit's
monitor text --reads times, or with --on-request once for every line on
standard input until it ends: the list telegram and its 430-byte reply, then
five pages, each asked for with a carriage return and read byte by byte until
it ends in "<enter>" or "\\r*". Input is discarded before every telegram, as
the driver does. After the logon it prints "ready", then for each read one
line

    read WALL_SECONDS CPU_SECONDS BYTES_RECEIVED WAKEUPS

with the CPU time of this process (user and system, getrusage) spent in it
and its voluntary context switches (each a wait for input).
Exit status 1 when the translator did not answer as it should.
"""
import argparse
import resource
import sys
import time

import serial

ACCESS_REPLY = 20
LIST_REPLY = 430
PAGES = 5


def usage():
    """CPU seconds (user and system) and voluntary context switches so far."""
    now = resource.getrusage(resource.RUSAGE_SELF)
    return now.ru_utime + now.ru_stime, now.ru_nvcsw


def exchange(port, telegram, reply_length):
    port.reset_input_buffer()
    port.write(telegram)
    return port.read(reply_length)


def read_page(port):
    port.reset_input_buffer()
    port.write(b"\r")
    page = bytearray()
    while not page.endswith(b"<enter>") and not page.endswith(b"\r*"):
        byte = port.read(1)
        if not byte:
            raise TimeoutError("a page character did not arrive")
        page += byte
    return bytes(page)


def block_read(port, unit):
    reply = exchange(port, b"list f02,s%02d\r" % unit, LIST_REPLY)
    if len(reply) != LIST_REPLY or b"MONITOR UNIT" not in reply:
        raise TimeoutError("no monitor list reply (%d bytes)" % len(reply))
    text = bytearray(reply)
    for _ in range(PAGES):
        text += read_page(port)
    return bytes(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--device", required=True)
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--reads", type=int, default=5)
    parser.add_argument("--timeout", type=float, default=1.0, help="read time-out in seconds")
    parser.add_argument("--unit", type=int, default=1)
    parser.add_argument("--on-request", action="store_true",
                        help="one block read per line on standard input, until it ends")
    args = parser.parse_args()

    with serial.Serial(args.device, args.baud, timeout=args.timeout) as port:
        started = time.monotonic()
        if len(exchange(port, b"access\r", ACCESS_REPLY)) != ACCESS_REPLY:
            print("error: no reply to access", file=sys.stderr)
            return 1
        print("ready %.6f" % (time.monotonic() - started), flush=True)
        requests = sys.stdin if args.on_request else range(args.reads)
        for _ in requests:
            started = time.monotonic()
            cpu, waits = usage()
            try:
                text = block_read(port, args.unit)
            except TimeoutError as failure:
                print("error: %s" % failure, file=sys.stderr)
                return 1
            wall = time.monotonic() - started
            cpu_after, waits_after = usage()
            print("read %.6f %.6f %d %d" % (wall, cpu_after - cpu, len(text), waits_after - waits), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
