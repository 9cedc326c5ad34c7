"""Older firmware's LAGs (before 08.0.50) in the simulated stack.

Such a stack defines LAGs as 'lag "name" static|dynamic id N' blocks with "ports",
"primary-port" and "deploy"; its VLAN blocks list the member ports and never "lag N".
A deployed LAG's members share one VLAN membership, so a member line names all of
them or none.
"""

import re

_VER_RE = re.compile(r"^ver\s+(\d+)\.(\d+)\.(\d+)", re.I)
_LAG_RE = re.compile(r'^lag\s+(?:"[^"]*"|\S+)\s+(?:dynamic|static|keep-alive)\s+id\s+(\d+)', re.I)
_PRIMARY_RE = re.compile(r"^primary-port\s+(?:(?:ethernet|ethe|eth)\s+)?(\S+)\s*$", re.I)

# The first firmware whose VLAN blocks name "lag N".
_LAG_PORT_FIRMWARE = (8, 0, 50)


class ConfigRefusal(Exception):
    """A line the older firmware refuses; the text is the switch's answer."""


def settle_member_lags(model, parse_port_text, is_lag):
    """After reading: marks the model as older firmware's style and notes which LAGs are
    deployed. The "ver" line decides; without one, LAG blocks with "deploy" or
    "primary-port" whose LAGs no VLAN block names do."""
    version = None
    markers = False
    deployed = set()
    primary = {}
    for item in model.items:
        if item[0] != "raw":
            continue
        head = item[1][0]
        m = _VER_RE.match(head)
        if m and version is None:
            version = tuple(int(g) for g in m.groups())
        m = _LAG_RE.match(head)
        if not m:
            continue
        number = int(m.group(1))
        for line in item[1][1:]:
            s = line.strip()
            if s.lower() == "deploy":
                deployed.add(number)
                markers = True
            pm = _PRIMARY_RE.match(s)
            if pm:
                markers = True
                key = parse_port_text(pm.group(1))
                if key is not None:
                    primary[number] = key
    if version is not None:
        older = version < _LAG_PORT_FIRMWARE
    else:
        named_lag = any(is_lag(k) for v in model.vlans.values() for k in v.tagged | v.untagged)
        older = markers and not named_lag
    model.member_lags = older
    model.deployed_lags = deployed
    model.lag_primary = primary


def member_lags(model):
    return getattr(model, "member_lags", False)


def refuse_lag_word(model, rest):
    """A "lag N" inside a VLAN block of an older firmware: its parser does not know it."""
    if member_lags(model):
        raise ConfigRefusal("Invalid input -> %s\nType ? for a list" % rest)


def check_member_line(model, keys, port_text):
    """Lets member ports through on an older firmware's stack; a deployed LAG's members
    must all be on the line. False: the newer firmware's rules apply."""
    if not member_lags(model):
        return False
    named = set(keys)
    for number, members in model.lags.items():
        if number not in model.deployed_lags or not (members & named) or members <= named:
            continue
        missing = sorted(members - named)
        raise ConfigRefusal("Error - Port %s of LAG %d is missing: the ports of a deployed LAG share "
                            "their VLANs" % (port_text(missing[0]), number))
    return True
