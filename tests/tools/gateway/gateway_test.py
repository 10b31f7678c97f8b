#!/usr/bin/python3
"""vorev-gateway against translator-sim stations of both kinds, read and
written through an independent Modbus client (pymodbus).

    gateway_test.py CASE BUILD_DIR

Every case runs the gateway in a directory of its own on 127.0.0.1 and is
bounded in time; the gateway is ended with SIGTERM and must end every
station."""

import os
import re
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

from pymodbus.client import ModbusTcpClient

CASE, BUILD = sys.argv[1], sys.argv[2]
GATEWAY = os.path.join(BUILD, "vorev-gateway")
STATUS = 166  # first register of the status block


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def write_config(folder, port, extra_station=""):
    text = f"""listen = "127.0.0.1:{port}"
poll_interval = 0.5

[[station]]
number = 1
simulate = true
translator = 0
timeout_ms = 500
simulator_options = ["--transcript", "{folder}/york.log"]
  [[station.unit]]
  unit = 1
  writes = {{ setpoint1 = {{ min = 5.0, max = 60.0 }}, contact3 = true }}
  [[station.unit]]
  unit = 2

[[station]]
number = 2
simulate = true
translator = 1
timeout_ms = 500
simulator_options = ["--transcript", "{folder}/xl.log"]
  [[station.unit]]
  unit = 1
  modbus_id = 11
  writes = {{ setpoint2 = {{ min = 0, max = 50 }} }}
{extra_station}"""
    path = os.path.join(folder, "gateway.toml")
    with open(path, "w") as out:
        out.write(text)
    return path


class Gateway:
    def __init__(self, folder, extra_station=""):
        self.folder = folder
        self.port = free_port()
        config = write_config(folder, self.port, extra_station)
        self.err = open(os.path.join(folder, "gateway.err"), "w+")
        self.process = subprocess.Popen([GATEWAY, config], cwd=folder, stdout=subprocess.DEVNULL, stderr=self.err)
        self.client = ModbusTcpClient("127.0.0.1", port=self.port, timeout=5)

    def log(self):
        self.err.flush()
        with open(self.err.name) as text:
            return text.read()

    def connect(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                fail("the gateway ended early: " + self.log())
            if self.client.connect():
                return
            time.sleep(0.2)
        fail("the gateway never listened")

    def status(self, unit_id):
        reply = self.client.read_input_registers(STATUS, 10, slave=unit_id)
        if reply.isError():
            fail(f"status of unit id {unit_id}: {reply}")
        return reply.registers

    def wait_good_reads(self, unit_id, count, bound=30):
        deadline = time.monotonic() + bound
        while time.monotonic() < deadline:
            words = self.status(unit_id)
            if words[0] == 1 and (words[3] << 16 | words[4]) >= count:
                return
            time.sleep(0.2)
        fail(f"unit id {unit_id} got no {count} good reads: status {self.status(unit_id)}\n{self.log()}")

    def values(self, unit_id):
        reply = self.client.read_input_registers(0, 125, slave=unit_id)
        rest = self.client.read_input_registers(125, 41, slave=unit_id)
        if reply.isError() or rest.isError():
            fail(f"values of unit id {unit_id}: {reply} {rest}")
        words = reply.registers + rest.registers
        return [struct.unpack(">f", struct.pack(">HH", words[i], words[i + 1]))[0] for i in range(0, 166, 2)]

    def stop(self, bound=30):
        self.client.close()
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(timeout=bound)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the gateway did not end within %d s of SIGTERM: %s" % (bound, self.log()))
        return status


def transcript(folder, name):
    with open(os.path.join(folder, name), encoding="latin-1") as text:
        return text.read()


def telegrams(folder, name):
    return re.findall(r'DTE\s+\d+ "([^"]*)"', transcript(folder, name))


def page_numbers(folder, name, unit_title):
    """The numbers of the last monitor pages the simulator sent for a unit."""
    text = transcript(folder, name)
    start = text.rfind(unit_title)
    if start < 0:
        fail(f"no monitor pages for {unit_title} in {name}")
    pages = text[start:start + 6000]
    return {struct.unpack(">f", struct.pack(">f", float(n)))[0] for n in re.findall(r"-?\d+\.\d+|-?\d+", pages)}


def float_words(value):
    return list(struct.unpack(">HH", struct.pack(">f", value)))


def case_values(folder):
    gateway = Gateway(folder)
    gateway.connect()
    for unit_id in (1, 2, 11):
        gateway.wait_good_reads(unit_id, 2)
    for unit_id, log, title in ((1, "york.log", "MONITOR UNIT 01"), (2, "york.log", "MONITOR UNIT 02"),
                                (11, "xl.log", "MONITOR UNIT 01")):
        values = gateway.values(unit_id)
        shown = [v for v in values if v == v]
        if len(shown) < 40:
            fail(f"unit id {unit_id}: only {len(shown)} slots have values")
        numbers = page_numbers(folder, log, title) | {0.0, 1.0}
        strangers = [v for v in shown if v not in numbers]
        if strangers:
            fail(f"unit id {unit_id}: values not on the simulator's pages: {strangers[:5]}")
    # Unknown addresses and unit ids are refused.
    if not gateway.client.read_input_registers(176, 1, slave=1).isError():
        fail("input register 176 answered")
    if not gateway.client.read_holding_registers(4, 1, slave=1).isError():
        fail("holding register 4 answered")
    if not gateway.client.read_input_registers(0, 2, slave=99).isError():
        fail("unit id 99 answered")
    status = gateway.stop()
    log = gateway.log()
    if status != 0 or "station 1: ended" not in log or "station 2: ended" not in log or "station 1: /dev/" not in log:
        fail(f"SIGTERM: status {status}, log:\n{log}")
    for name in ("york.log", "xl.log"):
        if telegrams(folder, name)[-1] != "logoff\\r":
            fail(f"{name}: the station did not end with EndLum's logoff: {telegrams(folder, name)[-3:]}")


def case_writes(folder):
    gateway = Gateway(folder)
    gateway.connect()
    gateway.wait_good_reads(1, 1)
    gateway.wait_good_reads(11, 1)
    client = gateway.client
    refused = [
        (client.write_registers(0, float_words(99.0), slave=1), 3, "setpoint1 out of range"),
        (client.write_registers(2, float_words(9.0), slave=1), 2, "setpoint2 not allowed"),
        (client.write_register(0, 0x4236, slave=1), 3, "half a float"),
        (client.write_coil(4, True, slave=1), 2, "contact4 not allowed"),
        (client.write_registers(0, float_words(45.0), slave=2), 2, "unit 2 of a YORK TALK station"),
        (client.write_registers(0, float_words(45.0), slave=11), 2, "setpoint1 of the XL unit"),
    ]
    for reply, code, what in refused:
        if not reply.isError() or reply.exception_code != code:
            fail(f"{what}: {reply}, not exception {code}")
    reply = client.write_registers(0, float_words(45.5), slave=1)
    if reply.isError():
        fail(f"setpoint1 = 45.5: {reply}")
    reply = client.write_registers(2, float_words(44.0), slave=11)
    if reply.isError():
        fail(f"XL setpoint2 = 44: {reply}")
    reply = client.write_coil(3, True, slave=1)
    if reply.isError():
        fail(f"contact3 on: {reply}")
    holding = client.read_holding_registers(0, 2, slave=1).registers
    if holding != float_words(45.5):
        fail(f"holding registers after the write: {holding}")
    gateway.wait_good_reads(1, 3)
    gateway.stop()
    york = [t for t in telegrams(folder, "york.log") if t.startswith("f01")]
    xl = [t for t in telegrams(folder, "xl.log") if t.startswith("f01")]
    # Only the allowed writes reached the line, as their exact telegrams.
    if york != ["f01s01p09e45.50e\\r", "f01s01p03e1e\\r"]:
        fail(f"YORK TALK writes on the line: {york}")
    if len(xl) != 1 or "44" not in xl[0]:
        fail(f"TRANSLATOR XL writes on the line: {xl}")
    if "P38 LCHW SETPOINT      45.5" not in transcript(folder, "york.log"):
        fail("the next read's page does not show the new setpoint")
    log = gateway.log()
    for line in ("setpoint1 = 99: out of range", "setpoint1 = 45.5: done", "contact3 = 1: done", "from 127.0.0.1:"):
        if line not in log:
            fail(f"write log lacks \"{line}\":\n{log}")


def case_silent(folder):
    silent = """
[[station]]
number = 3
simulate = true
timeout_ms = 200
simulator_options = ["--fault", "list:silent"]
  [[station.unit]]
  unit = 1
  modbus_id = 31
"""
    gateway = Gateway(folder, silent)
    gateway.connect()
    deadline = time.monotonic() + 30
    while True:
        words = gateway.status(31)
        failed = words[5] << 16 | words[6]
        if failed >= 4:
            break
        if time.monotonic() > deadline:
            fail(f"the silent station counted no failed reads: {words}\n{gateway.log()}")
        time.sleep(0.2)
    if words[0] != 2 or words[3:5] != [0, 0] or words[1:3] != float_words(float("nan"))[:1] + [0]:
        fail(f"silent translator status: {words}")
    if any(v == v for v in gateway.values(31)):
        fail("a station that never read serves values")
    if "reopening" not in gateway.log():
        fail("no recovery after three failed reads:\n" + gateway.log())
    gateway.stop()


def case_moved(folder):
    # Noise ahead of the fourth list reply pushes its monitor lines into
    # other slots: the driver's read succeeds, the gateway must not take it
    # for a good read.
    noisy = """
[[station]]
number = 4
simulate = true
timeout_ms = 500
simulator_options = ["--fault", "list:noise:30:after=3:once"]
  [[station.unit]]
  unit = 1
  modbus_id = 41
"""
    gateway = Gateway(folder, noisy)
    gateway.connect()
    deadline = time.monotonic() + 30
    while True:
        words = gateway.status(41)
        if (words[3] << 16 | words[4]) >= 6:
            break
        if time.monotonic() > deadline:
            fail(f"the noisy station got no six good reads: {words}\n{gateway.log()}")
        time.sleep(0.2)
    if (words[5] << 16 | words[6]) != 1:
        fail(f"the moved read was not counted as failed: status {words}\n{gateway.log()}")
    values = gateway.values(41)
    if abs(values[1] - 44.2) > 1e-4:
        fail(f"slot 1 serves {values[1]}, not the leaving water temperature")
    if "station 4: reopening" in gateway.log():
        fail("a line that answers was reopened for moved reads:\n" + gateway.log())
    gateway.stop()


def case_clients(folder):
    gateway = Gateway(folder)
    gateway.connect()
    gateway.wait_good_reads(1, 1)
    idle = socket.create_connection(("127.0.0.1", gateway.port), timeout=5)
    garbage = socket.create_connection(("127.0.0.1", gateway.port), timeout=5)
    garbage.sendall(b"\x00\x01\x00\x00\x00\xff\x01\x04garbage" + bytes(range(64)))
    half = socket.create_connection(("127.0.0.1", gateway.port), timeout=5)
    half.sendall(b"\x00\x01\x00")
    crowd = []
    for _ in range(50):
        client = ModbusTcpClient("127.0.0.1", port=gateway.port, timeout=5)
        if not client.connect():
            fail("one of 50 clients could not connect")
        crowd.append(client)
    for client in crowd:
        reply = client.read_input_registers(STATUS, 1, slave=1)
        if reply.isError() or reply.registers[0] != 1:
            fail(f"one of 50 clients: {reply}")
    for client in crowd:
        client.close()
    if gateway.status(1)[0] != 1:
        fail("the first client is no longer served")
    started = time.monotonic()
    status = gateway.stop()
    if status != 0 or time.monotonic() - started > 20:
        fail(f"an idle client held the gateway at SIGTERM: status {status}")
    for sock in (idle, garbage, half):
        sock.close()


def case_config(folder):
    bad = os.path.join(folder, "bad.toml")
    with open(bad, "w") as out:
        out.write('listen = "127.0.0.1:1502"\n\n[[station]]\nnumber = 1\ndevice = "ttyS0"\nparity = "purple"\n'
                  "  [[station.unit]]\n  unit = 1\n")
    for arguments in (["--check", bad], [bad]):
        run = subprocess.run([GATEWAY] + arguments, cwd=folder, capture_output=True, text=True, timeout=20)
        if run.returncode != 78 or f"{bad}:6: parity must be" not in run.stderr:
            fail(f"{arguments}: {run.returncode} {run.stderr}")
    good = write_config(folder, 1502)
    run = subprocess.run([GATEWAY, "--check", good], cwd=folder, capture_output=True, text=True, timeout=20)
    if run.returncode != 0 or os.path.exists(os.path.join(folder, "york.log")):
        fail(f"--check of a good file: {run.returncode} {run.stderr} (or it opened something)")
    run = subprocess.run([GATEWAY, "--print-map", good], cwd=folder, capture_output=True, text=True, timeout=20)
    rows = run.stdout.splitlines()
    if rows[0] != "unit_id,table,address,type,slot,label" or "1,input,0,float32,0,monitor slot (station 1 unit 1)" \
            not in rows or not any(r.startswith("11,holding,2,float32,,setpoint2 (writable)") for r in rows):
        fail("--print-map: " + "\n".join(rows[:3]))


CASES = {"values": case_values, "writes": case_writes, "silent": case_silent, "clients": case_clients,
         "config": case_config, "moved": case_moved}

with tempfile.TemporaryDirectory(prefix="gateway-") as work:
    CASES[CASE](work)
print("PASS " + CASE)
