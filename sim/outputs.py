"""Show outputs of the simulated stack, written from its model in the layouts of
real ICX switches: "show interfaces brief", "show mac-address", "show arp" and
"show lldp neighbors detail". Headers, padding, repeated headers and rows for
management, LAG and ve interfaces are there on purpose: readers must skip them.
Link states and device tables are derived deterministically from the ports, so
the same model always gives the same text.
"""

import re

from model import LAG_BASE, is_lag, port_text, split_key

BASE_MAC = 0xcc4e246d8d00
BRIEF_HEADER = "Port       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name"
BRIEF_ROW = "%-11s%-8s%-8s%-5s%-6s%-6s%-4s%-5s%-4s%-16s%s"
MAC_HEADER = "MAC-Address     Port              Type          VLAN"
MAC_ROW = "%-16s%-18s%-14s%s"
MAC_HEADER_EVERY = 20
ARP_HEADER = "No.  IP Address       MAC Address     Type     Age  Port    Status  VLAN"
ARP_ROW = "%-5s%-17s%-16s%-9s%-5s%-8s%-8s%s"


def mac_text(value):
    h = "%012x" % (value & 0xffffffffffff)
    return "%s.%s.%s" % (h[0:4], h[4:8], h[8:12])


def _speed_text(mbit):
    return {1000: "1G", 10000: "10G", 40000: "40G", 100: "100M", 2500: "2.5G"}.get(mbit, "1G")


def link_up(model, key):
    """Deterministic link state: about two thirds of the ports are up."""
    if key in model.disabled:
        return False
    u, m, p = split_key(key)
    if m > 1:
        return p <= 2 or model.lag_of(key) is not None
    return (u * 131 + p * 7) % 10 < 7


def _port_mac(model, key, index):
    return mac_text(BASE_MAC + index)


def interfaces_brief(model):
    lines = ["", BRIEF_HEADER]
    tagged_ports = set()
    for v in model.vlans.values():
        tagged_ports |= v.tagged
    index = 0
    for key in model.all_ports():
        index += 1
        lag = model.lag_of(key)
        name = model.port_names.get(key, "")[:15]
        tag = "Yes" if key in tagged_ports or (lag is not None and LAG_BASE + lag in tagged_ports) else "No"
        pvid = str(model.untagged_vlan(LAG_BASE + lag if lag is not None else key))
        trunk = str(lag) if lag is not None else "None"
        mac = _port_mac(model, key, index)
        if key in model.disabled:
            row = (port_text(key), "Disable", "None", "None", "None", trunk, tag, pvid, "0", mac, name)
        elif link_up(model, key):
            row = (port_text(key), "Up", "Forward", "Full", _speed_text(model.port_speed(key)),
                   trunk, tag, pvid, "0", mac, name)
        else:
            row = (port_text(key), "Down", "None", "None", "None", trunk, tag, pvid, "0", mac, name)
        lines.append(BRIEF_ROW % row)
    lines.append(BRIEF_ROW % ("mgmt1", "Up", "None", "Full", "1G", "None", "No", "None", "0",
                              mac_text(BASE_MAC), ""))
    for n in sorted(model.lags):
        members = sorted(model.lags[n])
        up = any(link_up(model, k) for k in members)
        key = LAG_BASE + n
        speed = _speed_text(model.port_speed(members[0])) if members else "None"
        lines.append(BRIEF_ROW % ("lg%d" % n, "Up" if up else "Down", "Forward" if up else "None",
                                  "Full" if up else "None", speed if up else "None", str(n),
                                  "Yes" if key in tagged_ports else "No", "N/A", "0",
                                  mac_text(BASE_MAC + 0x30 + n), model.port_names.get(key, "")[:15]))
    ves = []
    for v in sorted(model.vlans.values(), key=lambda x: x.vid):
        for s in v.extra:
            if s.lower().startswith("router-interface ve "):
                ves.append(s.split()[-1])
    if ves:
        lines.append("")
        lines.append("Port    Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name")
        for ve in ves:
            lines.append("%-8s%-8s%-8s%-5s%-6s%-6s%-4s%-5s%-4s%-16s" % (
                "ve" + ve, "Up", "N/A", "N/A", "N/A", "None", "N/A", "N/A", "N/A", mac_text(BASE_MAC)))
    return "\n".join(lines) + "\n"


_UNIT_ROW_RE = re.compile(r"^\s*(\d+)/\d+/\d+\s")


def without_units(text, units):
    """The status text without the port rows of the given units."""
    if not units:
        return text
    kept = []
    for line in text.split("\n"):
        m = _UNIT_ROW_RE.match(line)
        if m and int(m.group(1)) in units:
            continue
        kept.append(line)
    return "\n".join(kept)


def _devices(model):
    """(mac, port text, vlan, ip) tuples behind the ports, deterministic."""
    devices = []
    n = 0
    for key in model.all_ports():
        u, m, p = split_key(key)
        if m != 1 or not link_up(model, key) or model.lag_of(key) is not None:
            continue
        vid = model.untagged_vlan(key)
        count = 2 if p % 5 == 0 else 1
        for i in range(count):
            n += 1
            mac = mac_text(0x001b21000000 + u * 0x10000 + p * 0x100 + i)
            ip = "10.%d.%d.%d" % (vid % 256, u, p * 2 + i) if n % 3 != 0 else ""
            devices.append((mac, port_text(key), vid, ip))
    for lag in sorted(model.lags):
        for j, vid in enumerate(sorted(v.vid for v in model.vlans.values() if LAG_BASE + lag in v.tagged)[:6]):
            mac = mac_text(0x0050560a0000 + lag * 0x100 + j)
            devices.append((mac, "lg%d" % lag, vid, "10.%d.0.%d" % (vid % 256, 200 + lag)))
    return devices


def mac_table(model):
    devices = _devices(model)
    lines = ["Total active entries from all ports = %d" % len(devices)]
    for i, (mac, port, vid, _ip) in enumerate(devices):
        if i % MAC_HEADER_EVERY == 0:
            if i:
                lines.append("")
            lines.append(MAC_HEADER)
        lines.append(MAC_ROW % (mac, port, "Dynamic", vid))
    return "\n".join(lines) + "\n"


def arp_table(model):
    rows = []
    for mac, port, vid, ip in _devices(model):
        if ip:
            rows.append((ip, mac, "Dynamic", "2", port, "Valid", str(vid)))
    rows.append(("192.168.0.1", mac_text(0x3c2c30000001), "Dynamic", "0", "mgmt1", "Valid", "N/A"))
    rows.append(("10.99.0.77", "None", "Dynamic", "0", "N/A", "Pend", "99"))
    lines = ["Total number of ARP entries: %d" % len(rows),
             "Entries in default routing instance:", ARP_HEADER]
    for i, r in enumerate(rows, 1):
        lines.append(ARP_ROW % ((str(i),) + r))
    return "\n".join(lines) + "\n"


def lldp_detail(model):
    out = []
    core = 0
    for lag in sorted(model.lags):
        for key in sorted(model.lags[lag]):
            if is_lag(key) or not link_up(model, key):
                continue
            core += 1
            u, m, p = split_key(key)
            chassis = mac_text(0x609c9f31af00 + lag)
            out += ["Local port: %s" % port_text(key),
                    "  Neighbor: %s, TTL 120 seconds" % chassis,
                    "    + Chassis ID (MAC address): %s" % chassis,
                    "    + Port ID (interface name): \"Te%d/0/%d\"" % (u, lag * 10 + p),
                    "    + Time to live: 120 seconds",
                    "    + Port description    : \"TenGigabitEthernet%d/0/%d\"" % (u, lag * 10 + p),
                    "    + System name         : \"core-sw%02d\"" % lag,
                    "    + System description  : \"Cisco IOS Software [Amsterdam], Catalyst L3 Switch Software\\",
                    "                             (CAT9K_IOSXE), Version 17.3.4\"",
                    "    + System capabilities : bridge, router",
                    "      Enabled capabilities: bridge, router",
                    "    + Management address (IPv4): 10.99.0.%d" % (lag + 1),
                    "    + Port VLAN ID: 1",
                    "    + 802.3 MAC/PHY          : auto-negotiation disabled",
                    "      Operational MAU type   : 10GBase-SR",
                    ""]
    for key in model.all_ports():
        u, m, p = split_key(key)
        if m != 1 or p % 12 != 6 or not link_up(model, key):
            continue
        chassis = mac_text(0x0004f2aa0000 + u * 0x100 + p)
        out += ["Local port: %s" % port_text(key),
                "  Neighbor: %s, TTL 120 seconds" % chassis,
                "    + Chassis ID (network address): 10.20.%d.%d" % (u, p),
                "    + Port ID (MAC address): %s" % chassis,
                "    + Time to live: 120 seconds",
                "    + System name         : \"SEP%s\"" % chassis.replace(".", "").upper(),
                "    + System description  : \"Cisco IP Phone 8841\"",
                "    + System capabilities : bridge, telephone",
                "      Enabled capabilities: bridge, telephone",
                "    + Management address (IPv4): 10.20.%d.%d" % (u, p),
                "    + MED capabilities: capabilities, networkPolicy, extendedPD",
                "      MED device type : Endpoint Class III",
                ""]
    return "\n".join(out) + ("\n" if out else "")
