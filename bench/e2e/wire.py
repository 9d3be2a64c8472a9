"""Bytes on the two sides of the measured programs: the radio frames written on the pseudo-terminal
and what comes out at the loopback client.

Every frame carries a sequence number, so that the client side can tell which frame arrived and
the latency of each one can be taken."""

FRAME_BYTES = 75
STX, ETX = 0x02, 0x03


def crc16(data):
    """CRC-16/CCITT with the start value 0x1D0F, as the gateway's packets carry it."""
    crc = 0x1D0F
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def packet(payload):
    """One server packet: 0xC0, the payload and its CRC (big-endian) escaped, 0xC0."""
    crc = crc16(payload)
    out = bytearray([0xC0])
    for byte in payload + bytes([crc >> 8, crc & 0xFF]):
        out += {0xC0: b"\xdb\xdc", 0xDB: b"\xdb\xdd"}.get(byte, bytes([byte]))
    out.append(0xC0)
    return bytes(out)


class PacketReader:
    """Splits the gateway's byte stream into packet payloads whose CRC is good."""

    def __init__(self):
        self._buffer = bytearray()
        self.bad = 0

    def feed(self, data):
        self._buffer += data
        payloads = []
        while True:
            start = self._buffer.find(b"\xc0")
            if start < 0:
                self._buffer.clear()
                return payloads
            end = self._buffer.find(b"\xc0", start + 1)
            if end < 0:
                del self._buffer[:start]
                return payloads
            raw = bytes(self._buffer[start + 1:end]).replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
            del self._buffer[:end]
            if len(raw) > 2 and crc16(raw[:-2]) == int.from_bytes(raw[-2:], "big"):
                payloads.append(raw[:-2])
            elif raw:
                self.bad += 1


def position_frame(sequence):
    """A 75-byte radio frame, STX "$PKLDS..." ETX, of fleet 100 whose unit id is the sequence
    number modulo 10,000."""
    body = "$PKLDS,174310,A,4920.0564,N,12304.1103,W,001.6,010.0,070110,,*37,100,%04d" % (sequence % 10000)
    frame = bytes([STX]) + body.encode() + bytes([ETX])
    assert len(frame) == FRAME_BYTES
    return frame


def position_sequence(payload):
    """The sequence number (modulo 10,000) of a position source message, or None for anything
    else (keep-alives, log-in replies)."""
    if not payload.startswith(b"\0" * 6):
        return None
    fields = payload[6:].split(b",", 3)
    if len(fields) < 4 or fields[2] != b"GPS":
        return None
    return int(fields[1])


class RawFrameReader:
    """Splits a raw copy of the radio stream (what ser2net forwards) into frame sequence numbers."""

    def __init__(self):
        self._buffer = bytearray()

    def feed(self, data):
        self._buffer += data
        sequences = []
        while True:
            end = self._buffer.find(bytes([ETX]))
            if end < 0:
                return sequences
            frame = bytes(self._buffer[:end])
            del self._buffer[:end + 1]
            start = frame.rfind(bytes([STX]))
            if start >= 0:
                sequences.append(int(frame[start + 1:].rsplit(b",", 1)[1]))


def nmea_sentence(sequence):
    """A 75-byte "$GPRMC" sentence with its checksum and CR LF; its UTC time is the sequence
    number in hundredths of a second after midnight, so that gpsd's report names the sentence."""
    hundredths = sequence % (24 * 3600 * 100)
    seconds, cents = divmod(hundredths, 100)
    clock = "%02d%02d%02d.%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60, cents)
    body = "GPRMC,%s,A,4920.056400,N,12304.110300,W,001.6,010.0,070110,,,A" % clock
    checksum = 0
    for byte in body.encode():
        checksum ^= byte
    sentence = ("$%s*%02X\r\n" % (body, checksum)).encode()
    assert len(sentence) == FRAME_BYTES
    return sentence


def nmea_sequence(iso_time):
    """The sequence number of a gpsd report from its time, "2029-08-23T17:43:01.230Z"."""
    clock = iso_time.split("T", 1)[1].rstrip("Z")
    hours, minutes, seconds = clock.split(":")
    return round(((int(hours) * 60 + int(minutes)) * 60 + float(seconds)) * 100)
