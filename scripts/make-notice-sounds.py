#!/usr/bin/env python3
"""Writes the console's own notice sounds: a short two-note chime per notice event
("On" + the event's name) and a welcome chime, as 8-bit mono wave files."""
import math
import os
import sys
import wave

RATE = 11025
EVENTS = [
    "OperatorTransferChatToMe", "MyTransferRefused", "MyInviteRefused", "VisitorVisitingWeb",
    "VisitorChattingWithMe", "VisitorChattingWithOthers", "VisitorOffline",
    "VisitorWaitForChatting", "MonitoringOperator", "UnMonitoringOperator", "OPMClosedOperator",
    "VisitorSendMsgToMe", "VisitorTracingInfo", "Advertisement", "SystemInfo",
    "OperatorStatusChanged", "OperatorSendMsgToMe",
]


def chime(notes, length=0.14):
    samples = bytearray()
    for freq in notes:
        n = int(RATE * length)
        for i in range(n):
            t = i / RATE
            envelope = math.exp(-6 * t / length)
            value = math.sin(2 * math.pi * freq * t) * envelope * 0.6
            samples.append(int(128 + 127 * value))
    return bytes(samples)


def write(folder, name, notes):
    with wave.open(os.path.join(folder, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(1)
        w.setframerate(RATE)
        w.writeframes(chime(notes))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "src/ui/main/sound/wav"
    os.makedirs(folder, exist_ok=True)
    for i, event in enumerate(EVENTS):
        base = 440 * 2 ** ((i % 12) / 12)
        write(folder, "On" + event, [base, base * (1.5 if i % 2 else 1.25)])
    write(folder, "Welcome", [523.25, 659.25, 783.99])


if __name__ == "__main__":
    main()
