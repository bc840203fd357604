#!/usr/bin/python3
"""The click train of the Ardour host check, and where its clicks land in an export.

  clicks.py make OUT.wav --like TAKE.wav   a click every 50 ms from 0 s, as long as TAKE and at
                                            its rate, mono 32-bit float (the format Ardour records)
  clicks.py measure EXPORT.wav              the onset of every click in the file, in ms, as JSON
  clicks.py judge SPEED VST3.wav LV2.wav    the figures of two exports at a Speed in semitones,
                                            one "check:" line each; exit status 1 when one fails

Only the standard library: the check runs where nothing but Debian's Ardour was added.
"""
import json
import struct
import sys

CLICK_PERIOD_S = 0.050
CLICK_SAMPLES = 8          # a short pulse: its onset is sharp after any processing
CLICK_LEVEL = 0.8
ONSET_FRACTION = 0.25      # a click starts where it first reaches this share of its peak
FLOOR = 0.02               # below this everything is silence, dither or a reverb tail
GAP_S = 0.020              # samples above the floor closer than this belong to one click


def read_wav(path):
    """Returns (rate, channels as lists of floats) for PCM 16/24/32-bit and 32-bit float WAV."""
    with open(path, "rb") as f:
        data = f.read()
    if data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack_from("<HHIIHH", body)
            if fmt[0] == 0xFFFE:  # extensible: the sub-format's first two bytes are the real tag
                fmt = (struct.unpack_from("<H", body, 24)[0],) + fmt[1:]
        elif tag == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    if fmt is None or frames is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    tag, channels, rate, _, _, bits = fmt
    width = bits // 8
    count = len(frames) // (width * channels)
    if tag == 3 and bits == 32:
        values = struct.unpack_from(f"<{count * channels}f", frames)
    elif tag == 1 and bits in (16, 32):
        code = "h" if bits == 16 else "i"
        scale = float(1 << (bits - 1))
        values = [v / scale for v in struct.unpack_from(f"<{count * channels}{code}", frames)]
    elif tag == 1 and bits == 24:
        values = []
        for i in range(count * channels):
            b = frames[3 * i:3 * i + 3]
            values.append(int.from_bytes(b, "little", signed=True) / float(1 << 23))
    else:
        raise SystemExit(f"{path}: unsupported format tag {tag}, {bits} bits")
    return rate, [list(values[c::channels]) for c in range(channels)]


def write_float_wav(path, rate, samples):
    body = struct.pack(f"<{len(samples)}f", *samples)
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(body)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(body)) + body)


def make(out, like):
    rate, channels = read_wav(like)
    length = len(channels[0])
    samples = [0.0] * length
    period = round(CLICK_PERIOD_S * rate)
    for start in range(0, length, period):
        for i in range(start, min(start + CLICK_SAMPLES, length)):
            samples[i] = CLICK_LEVEL
    write_float_wav(out, rate, samples)


def onsets(rate, channels):
    """Onset of each click in ms: the first sample of a burst that reaches a quarter of the
    burst's peak, bursts being runs above the floor separated by at least GAP_S."""
    level = [max(abs(ch[i]) for ch in channels) for i in range(len(channels[0]))]
    gap = round(GAP_S * rate)
    bursts, start, last = [], None, None
    for i, v in enumerate(level):
        if v < FLOOR:
            continue
        if start is None or i - last > gap:
            if start is not None:
                bursts.append((start, last))
            start = i
        last = i
    if start is not None:
        bursts.append((start, last))
    result = []
    for a, b in bursts:
        peak = max(level[a:b + 1])
        first = next(i for i in range(a, b + 1) if level[i] >= ONSET_FRACTION * peak)
        result.append(round(1000.0 * first / rate, 3))
    return result


TOLERANCE_MS = 2.0
BLOCK_SAMPLES = 1024  # the dummy backend's period, the block the formats must agree within


def judge(speed, exports):
    """The first click at 0 ms, the 10th at its input time scaled by the slowing, both formats
    within a block of each other."""
    stretch = 2.0 ** (-speed / 12.0)
    tenth_ms = stretch * 9 * CLICK_PERIOD_S * 1000.0
    failures = 0
    first = {}
    for name, path in exports:
        rate, channels = read_wav(path)
        found = onsets(rate, channels)
        first[name] = (found[0] if found else None, rate)
        ok_first = bool(found) and abs(found[0]) <= TOLERANCE_MS
        ok_tenth = len(found) >= 10 and abs(found[9] - tenth_ms) <= TOLERANCE_MS
        print(f"check: {name} speed {speed:g}: first click at {found[0] if found else 'none'} ms "
              f"({'ok' if ok_first else 'FAIL'}), 10th at {found[9] if len(found) >= 10 else 'none'} ms, "
              f"wanted {tenth_ms:.1f} ({'ok' if ok_tenth else 'FAIL'})")
        failures += (not ok_first) + (not ok_tenth)
    (a, rate), (b, _) = first[exports[0][0]], first[exports[1][0]]
    if a is not None and b is not None:
        apart = abs(a - b) * rate / 1000.0
        ok = apart < BLOCK_SAMPLES
        print(f"check: {exports[1][0]} against {exports[0][0]} at speed {speed:g}: first clicks "
              f"{apart:.0f} samples apart ({'ok' if ok else 'FAIL'})")
        failures += not ok
    return failures


def main(argv):
    if len(argv) == 4 and argv[0] == "make" and argv[2] == "--like":
        make(argv[1], argv[3])
    elif len(argv) == 4 and argv[0] == "judge":
        sys.exit(1 if judge(float(argv[1]), [("VST3", argv[2]), ("LV2", argv[3])]) else 0)
    elif len(argv) == 2 and argv[0] == "measure":
        rate, channels = read_wav(argv[1])
        print(json.dumps({"rate": rate, "samples": len(channels[0]), "onsetsMs": onsets(rate, channels)}))
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
