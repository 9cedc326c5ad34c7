"""Hostile answers of the simulated stack, for the tests of how a client reads answers: a
"show running-config" answer that is no configuration, and a line shaped like the prompt,
followed by a pause, inside an output (a banner in the configuration, a port name holding a
line break in the port status, an LLDP neighbour's multi-line description). The banner at
login is the fault "banner-line" of the session itself."""

import asyncio
import re

# Longer than any quiet time a client could take for the end of an answer.
LOOKALIKE_PAUSE_S = 0.3
LOOKALIKE_PLACES = ("config", "port-name", "lldp")

_PORT_ROW = re.compile(r"^\s*\d+/\d+/\d+\s")


def config_answer(value):
    """What "show running-config" answers under the fault config-answer VALUE: VALUE with
    "\\n" standing for a line end; "-" for nothing at all."""
    if value == "-":
        return ""
    return value.replace("\\n", "\n") + "\n"


def split_at_lookalike(place, text, prompt):
    """(first, rest) when the fault lookalike-at PLACE puts a line shaped like PROMPT into
    TEXT: first ends in that line (no line end after it), rest is written after the pause.
    None when TEXT is not the output that PLACE names."""
    if place == "config" and text.startswith("Current configuration:"):
        at = text.find("\n!\n")
        if at < 0:
            return None
        at += 3
        return text[:at] + "banner motd ^C\n" + prompt, "\n^C\n!\n" + text[at:]
    if place == "port-name" and "Port       Link" in text:
        lines = text.split("\n")
        for n, line in enumerate(lines):
            if _PORT_ROW.match(line):
                return "\n".join(lines[:n + 1]) + "\n" + prompt, "\n" + "\n".join(lines[n + 1:])
        return None
    if place == "lldp" and "Local port:" in text:
        at = text.find("System description")
        if at < 0:
            return None
        end = text.find("\n", at)
        return text[:end] + "\n" + prompt, text[end:]
    return None


async def write_with_pause(session, first, rest):
    """Writes FIRST, waits LOOKALIKE_PAUSE_S, then writes REST (ending in a line end)."""
    session.emit(first)
    await session.flush()
    await asyncio.sleep(LOOKALIKE_PAUSE_S)
    session.emit(rest if rest.endswith("\n") else rest + "\n")
