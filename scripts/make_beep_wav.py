#!/usr/bin/env python3
"""Draws the till's alert beep: a short sine burst with soft edges, written as
16-bit mono PCM WAV (the format Qt's sound effects play everywhere).

    scripts/make_beep_wav.py app/assets/voice/beep_voice.wav
"""
import math
import struct
import sys
import wave

RATE = 44100
FREQUENCY = 1760.0   # Hz
DURATION = 0.12      # s
EDGE = 0.006         # s of fade in and out, so the burst does not click
LEVEL = 0.45         # of full scale


def samples():
    count = int(RATE * DURATION)
    edge = int(RATE * EDGE)
    for n in range(count):
        gain = min(1.0, n / edge, (count - 1 - n) / edge)
        yield int(32767 * LEVEL * gain * math.sin(2 * math.pi * FREQUENCY * n / RATE))


def main(path):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples()))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "beep_voice.wav")
