#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The targets read their input as a script through libFuzzer's FuzzedDataProvider: numbers are
taken from the end of the input, texts from its front. Script below lays out a seed the same
way, so each seed is a meaningful run: radio frames, server packets, settings lines and stored
passwords of the kinds the gateway meets.

Run it from anywhere: fuzz/make_corpus.py
"""

import pathlib
import shutil

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"

STX, ETX, SOH = b"\x02", b"\x03", b"\x01"


def crc16(data):
    crc = 0x1D0F
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def escape(data):
    return data.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc")


def packet(payload):
    crc = crc16(payload)
    return b"\xc0" + escape(payload) + escape(bytes([crc >> 8, crc & 0xFF])) + b"\xc0"


def frame(text):
    return STX + text + ETX


class Script:
    """An input for FuzzedDataProvider: texts from the front, numbers from the back."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the target consumes it

    def number(self, low, high, value):
        span, offset, width = high - low, value - low, 0
        while width < 4 and (span >> (8 * width)) > 0:
            width += 1
        self.back += offset.to_bytes(width, "big")
        return self

    def byte(self, value):
        return self.number(0, 255, value)

    def flag(self, value):
        return self.byte(1 if value else 0)

    def text(self, data):
        self.front += data.replace(b"\\", b"\\\\") + b"\\x"
        return self

    def rest(self, data):
        self.front += data
        return self

    def bytes(self):
        return bytes(self.front) + bytes(reversed(self.back))


def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


# --- Radio ----------------------------------------------------------------------------------

RADIO_FRAMES = {
    "pklds": b"$PKLDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,*37,100,1000",
    "pklds_short_fleet": b"$PKLDS,1,A,2,N,3,W,4,5,6,,*00,12,100,1000",
    "pklid": b"$PKLID,01,100,1000\r$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,,*37\rmore",
    "pklid_no_gps": b"$PKLID,01,100,1000",
    "pknds": b"$PKNDS,174310,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,ABC123",
    "pknid": b"$PKNID,01,ABC123\r$GPRMC,1,A,2,N,3,W*11",
    "pp25_gga": b"$PP25,12345,x\r$GPGGA,174310,4920.0564,N,12304.11027,W,1,08*55",
    "pp25_none": b"$PP25,12345",
    "both_tags": b"$PKLID,01,100,1000 $PKLDS,1,A,2,N,3,W,4,5,6,,*00,100,1000",
    "no_tag": b"$GPRMC,1,A*00",
    "status_v1": b"E100100011",
    "status_v1_high": b"E1001000224",
    "status_v2": b"gEABC123xxxxxx015",
    "status_v2_high": b"gEABC123xxxxxx225",
    "settings_v1": b"Rx1001000settings data",
    "settings_v2": b"gRxABC123settings data",
    "short_v1": b"F1001000hello",
    "short_reply": b"F1001000\xabREPLY:5ZZ",
    "short_reply_out_of_range": b"F1001000\xabreply:300 keepZZ",
    "short_v2_two": b"gFABC123xxxxxxab",
    "long_v1": b"G1001000a long message",
    "long_v2": b"gGABC123xxxxxxlong textZZ",
    "p25": b"fH1011234ABC12300112",
    "p25_short": b"fH101123456789012",
    "ack_slot0": b"00000",
    "ack_slot3": b"00300",
    "nak_slot1": b"10100",
    "busy": b"20200",
    "ack_alone": b"0",
    "nak_alone": b"1",
    "processed": b"0000",
    "other_response": b"9xyz",
    "version2_unknown": b"gZ",
    "empty": b"",
}


def radio_seeds():
    for name, text in RADIO_FRAMES.items():
        # Version 2 and version 1, each frame in one poll.
        for flags, suffix in ((0, ""), (1, "_v1")):
            script = Script().byte(flags).number(0, 9, 0).text(frame(text))
            write("radio_fuzz", name + suffix, script.bytes())
    pkl = frame(RADIO_FRAMES["pklds"])
    split = Script().byte(2).number(0, 9, 0).text(pkl[:20]).number(0, 9, 1).text(pkl[20:])
    write("radio_fuzz", "split_over_polls_debug", split.bytes())
    two = frame(RADIO_FRAMES["status_v1"]) + b"junk" + frame(RADIO_FRAMES["long_v1"])
    write("radio_fuzz", "two_frames_one_poll", Script().byte(0).number(0, 9, 0).text(two).bytes())
    odd = ETX + STX + b"partial" + STX + b"E100100012" + ETX + STX + ETX
    write("radio_fuzz", "stx_inside_etx_alone", Script().byte(0).number(0, 9, 0).text(odd).bytes())
    babble = STX + b"x" * 1000
    script = Script().byte(0)
    for _ in range(5):
        script.number(0, 9, 0).text(babble)
    script.number(0, 9, 0).text(frame(RADIO_FRAMES["status_v1"]))
    write("radio_fuzz", "babble_without_etx", script.bytes())
    late = Script().byte(0).number(0, 9, 6).number(0, 12000, 11000)
    late.number(0, 9, 0).text(frame(RADIO_FRAMES["ack_slot0"]))
    write("radio_fuzz", "ack_after_expiry", late.bytes())
    repeat = Script().byte(0)
    for _ in range(2):
        repeat.number(0, 9, 0).text(frame(RADIO_FRAMES["status_v1"]))
    repeat.number(0, 9, 6).number(0, 12000, 12000)
    repeat.number(0, 9, 0).text(frame(RADIO_FRAMES["status_v1"]))
    write("radio_fuzz", "repeat_status", repeat.bytes())
    unplug = Script().byte(0).number(0, 9, 9).number(0, 9, 8).number(0, 5, 1).flag(True)
    unplug.number(0, 9, 9).number(0, 9, 0).text(frame(RADIO_FRAMES["ack_slot0"]))
    write("radio_fuzz", "unplug_replug", unplug.bytes())


# --- Server ---------------------------------------------------------------------------------

def server_seeds():
    def chunk(script, index, data):
        return script.flag(index == 1).number(0, 11, 0).text(data)

    commands = {
        "login_ok": packet(b"OK"),
        "login_update": packet(b"UPDATE"),
        "login_inactive": packet(b"INACTIVE"),
        "login_cntd": packet(b"CNTD"),
        "login_badpass": packet(b"BADPASS"),
        "login_case": packet(b"ok") + packet(b"OK "),
        "keepalive": packet(b"A"),
        "command_header": packet(SOH + b"12,3," + frame(b"F1001000hello")),
        "command_v2": packet(frame(b"gFABC123more text")),
        "command_settings": packet(frame(b"Rx1001000data")),
        "header_no_second_comma": packet(SOH + b"12," + frame(b"gUABC123")),
        "header_no_comma": packet(SOH + frame(b"F1001000")),
        "login_then_command": packet(b"OK") + packet(frame(b"F1001000hi")),
        "escapes": packet(b"\xc0\xdb" + frame(b"F1001000\xc0\xdb")),
        "bad_crc": packet(b"OK")[:-2] + b"\x00\xc0" + packet(b"A"),
        "empty_payload": bytes.fromhex("C0 1D 0F C0"),
        "back_to_back": packet(b"A") + packet(b"A"),
        "escape_across_delimiter": b"\xdb\xc0\xdc" + packet(b"A"),
        "high_crc_escape": packet(b"AR"),
        "low_crc_escape": packet(b"FT"),
        "garbage_before_delimiter": b"garbage" + packet(b"OK"),
    }
    for name, data in commands.items():
        for flags, suffix in ((2, ""), (0, "_before_login"), (3, "_port_down")):
            write("server_fuzz", name + suffix, chunk(Script().byte(flags), 0, data).bytes())
    email = chunk(Script().byte(2), 1, packet(SOH + b"1,9," + frame(b"gFABC123x")))
    email.flag(False).number(0, 11, 11).number(0, 9, 0).flag(True)
    write("server_fuzz", "email_command_acked", email.bytes())
    silent = Script().byte(2)
    for _ in range(12):
        silent.flag(False).number(0, 11, 7)
    write("server_fuzz", "silent_server_times_out", silent.bytes())
    cycle = Script().byte(0)
    for _ in range(4):  # three ticks time the log-in out, the fourth attempts again
        cycle.flag(False).number(0, 11, 7)
    cycle.flag(False).number(0, 11, 9).number(0, 4, 3)
    chunk(cycle, 0, packet(b"OK"))
    cycle.flag(False).number(0, 11, 9).number(0, 4, 0)
    write("server_fuzz", "timeout_reconnect_close", cycle.bytes())
    split = packet(SOH + b"1,2," + frame(b"F1001000split"))
    halves = Script().byte(2)
    chunk(halves, 0, split[:7])
    chunk(halves, 0, split[7:])
    write("server_fuzz", "frame_split_over_chunks", halves.bytes())


# --- Command intake -------------------------------------------------------------------------

def intake_seeds():
    payloads = {
        "v2_message": frame(b"gFABC123further text"),
        "v1_message": frame(b"F1001000text"),
        "settings_extra_char": frame(b"Rx1001000data"),
        "v2_settings": frame(b"gRxABC123data"),
        "lt_code": frame(b"<x1001000"),
        "header": SOH + b"12,3," + frame(b"F1001000hi"),
        "header_big_number": SOH + b"1,70000," + frame(b"F1001000hi"),
        "header_half": SOH + b"1,-2.5," + frame(b"F1001000hi"),
        "header_no_second_comma": SOH + b"12," + frame(b"gUABC123"),
        "header_comma_in_frame": SOH + b"12," + frame(b"F100,1000"),
        "soh_no_comma": SOH + frame(b"F1001000"),
        "lower_f": frame(b"f1001000"),
        "empty": b"",
        "short": STX,
    }
    for name, payload in payloads.items():
        script = Script().number(0, 10, 0).flag(False).text(payload)
        script.number(0, 10, 5).number(0, 9, 0).text(b"0042")
        write("intake_fuzz", name, script.bytes())
    full = Script()
    for _ in range(101):
        full.number(0, 10, 0).flag(True).text(frame(b"F1001000x"))
    full.number(0, 10, 5).number(0, 9, 1).text(b"0042")
    full.number(0, 10, 0).flag(False).text(frame(b"F1001000y"))
    write("intake_fuzz", "stack_full", full.bytes())
    closed = Script().number(0, 10, 8)
    for _ in range(3):
        closed.number(0, 10, 0).flag(False).text(frame(b"F1001000x"))
    closed.number(0, 10, 6).number(0, 10, 6)
    write("intake_fuzz", "port_closed", closed.bytes())
    v1 = Script().number(0, 10, 10).flag(False).flag(True)
    v1.number(0, 10, 0).flag(False).text(frame(b"F1001000x"))
    v1.number(0, 10, 5).number(0, 9, 0).text(b"")
    write("intake_fuzz", "version1_ack_alone", v1.bytes())
    late = Script().number(0, 10, 0).flag(False).text(frame(b"F1001000x"))
    late.number(0, 10, 7).number(0, 15000, 11000).number(0, 10, 5).number(0, 9, 0).text(b"0042")
    write("intake_fuzz", "ack_after_expiry", late.bytes())
    failing = Script().number(0, 10, 9).number(0, 10, 0).flag(False).text(frame(b"F1001000x"))
    failing.number(0, 10, 9).number(0, 10, 6)
    write("intake_fuzz", "write_fails", failing.bytes())


# --- Settings file --------------------------------------------------------------------------

def settings_file():
    lines = [
        "[COM]", "Port=1", "Debug=False", "Settings=9600,n,8,2", "Version2=True",
        "[Server]", "TCP Port=3607", "IP Address=127.0.0.1", "Password=9947903B14DA7E73",
        "SeparateEmail=False",
        "[Server2]", "TCP Port=3607", "IP Address=127.0.0.1", "Password=D9098926152B89AA",
        "[Status]", "Timeout=60",
        "[Messages]", "Status5=On scene", "Emgc5=False", "Status224=Emergency", "Emgc224=True",
        "[Window]", "State=0", "Width=8175", "Height=6690", "X=105", "Y=105",
    ]
    return ("\r\n".join(lines) + "\r\n").encode()


def settings_seeds():
    seeds = {
        "full_file": settings_file(),
        "empty_file": b"",
        "empty_values": b"[COM]\nPort=\nDebug=\n[Server]\nIP Address=\n",
        "long_value": b"[Messages]\nStatus7=" + b"x" * 130 + b"\n",
        "numbers": b"[COM]\nPort=  12abc\n[Status]\nTimeout=2.5\n[Server]\nTCP Port=3.5\n",
        "not_numbers": b"[COM]\nPort=abc\n[Server2]\nTCP Port=1e3\n",
        "overflow": b"[COM]\nPort=99999\n[Status]\nTimeout=99999999999\n",
        "flags": b"[COM]\nDebug=FALSE\nVersion2=0\n[Server]\nSeparateEmail=off\n",
        "emgc_lower_case": b"[Messages]\nEmgc5=false\nEmgc6=False\nEmgc224=\n",
        "quoted": b"[COM]\nSettings=\"19200,e,7,1\"\nDevice='/dev/ttyUSB0'\n",
        "bom_and_comments": b"\xef\xbb\xbf; settings\n[ com ]\n  port = 4 \n;Port=5\n",
        "repeated": b"[COM]\nPort=2\nPort=3\n[COM]\nPort=4\n",
        "bare_key": b"[Server]\nPassword\nIP Address\n",
        "plain_password": b"[Server]\nPassword=secret\n[Server2]\nPassword=zz0123456789abcdef\n",
        "nul_in_value": b"[COM]\nSettings=96\x0000,n,8,2\n",
        "nul_after_blank": b"[COM]\nSettings=96\x0b\x00 00,n,8,2\nDevice=\t\x00\n",
        "no_line_end": b"[Status]\nTimeout=30",
        "cr_inside": b"[Messages]\nStatus9=a\rb\n",
    }
    for name, data in seeds.items():
        write("settings_fuzz", name, data)


# --- Stored passwords -----------------------------------------------------------------------

def password_seeds():
    seeds = {
        "secret": (b"secret", b"9947903B14DA7E73"),
        "eight": (b"12345678", b"74CC23A8C6B987AB"),
        "nine": (b"123456789", b"74CC23A8C6B987AB1260A431B8D9DA46"),
        "blanks": (b"  pad me  ", b"  88c9e28b24821d4f  "),
        "seventeen_digits": (b"x", b"9947903B14DA7E73F"),
        "not_hex": (b"", b"GGGGGGGGGGGGGGGG"),
        "out_of_range": (b"", b"~~~~~~~~~~~~~~~~"),
        "plain_text": (b"a" * 60, b"secret"),
        "empty": (b"", b""),
        "long_value": (b"p" * 56, b"0123456789ABCDEF" * 8),
        "nul": (b"a\x00b", b"9947903B\x0014DA7E73"),
    }
    for name, (password, value) in seeds.items():
        write("password_fuzz", name, Script().text(password).rest(value).bytes())


# --- Profile documents ----------------------------------------------------------------------

def profile_seeds():
    seeds = {
        "replace": (b"COM", b"Port", b"7", settings_file()),
        "add_key": (b"Server2", b"Password", b"ABCDEF", settings_file()),
        "add_section": (b"New", b"Key", b"value", settings_file()),
        "case_and_blanks": (b" com ", b" PORT ", b" 9 ", b"[COM]\n  Port = 1  \n"),
        "bare_key": (b"S", b"K", b"v", b"[S]\nK\nL=1\n"),
        "no_line_end": (b"S", b"N", b"v", b"[S]\nK=1"),
        "bom": (b"S", b"K", b"v", b"\xef\xbb\xbf[S]\r\nK=1\r\n"),
        "quoted": (b"S", b"K", b"\"q\"", b"[S]\nK='x'\n"),
        "refused_newline": (b"S", b"K", b"a\nb", b"[S]\n"),
        "refused_key": (b"S", b"a=b", b"v", b"[S]\n"),
        "repeated_section": (b"S", b"K", b"v", b"[S]\nA=1\n[T]\nB=2\n[S]\nK=3\n"),
        "comment_and_lone_cr": (b"S", b"K", b"v", b"; c\r[S]\rK=1\r"),
    }
    for name, (section, key, value, text) in seeds.items():
        script = Script().text(section).text(key).text(value).rest(text)
        write("profile_fuzz", name, script.bytes())


def http_request_seeds():
    seeds = {
        "scrape": b"GET /metrics HTTP/1.1\r\nHost: 127.0.0.1:9935\r\nAccept: */*\r\n\r\n",
        "pipelined": b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\nHEAD /healthz HTTP/1.1\r\n"
        b"Host: localhost\r\n\r\n",
        "http10_close": b"GET /status.json HTTP/1.0\r\nConnection: close\r\n\r\n",
        "bare_lf_and_query": b"\r\nGET /?x=1#y HTTP/1.1\nHost: localhost\n\n",
        "body": b"POST / HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\n\r\nabc",
        "chunked": b"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "two_hosts": b"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n",
        "folded": b"GET / HTTP/1.1\r\nHost: a\r\n b\r\n\r\n",
        "upgrade": b"GET / HTTP/1.1\r\nHost: a\r\nUpgrade: websocket\r\n"
        b"Connection: Upgrade\r\n\r\n",
        "unfinished": b"GET /metrics HTTP/1.1\r\nHo",
    }
    for name, data in seeds.items():
        write("http_request_fuzz", name, data)


def main():
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    radio_seeds()
    server_seeds()
    intake_seeds()
    settings_seeds()
    password_seeds()
    profile_seeds()
    http_request_seeds()
    for folder in sorted(CORPUS.iterdir()):
        print(f"{folder.name}: {len(list(folder.iterdir()))} seeds")


if __name__ == "__main__":
    main()
