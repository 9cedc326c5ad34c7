"""Model of a simulated FastIron (Ruckus ICX) stack.

Holds units and modules, LAGs, VLANs with names and tagged/untagged members,
the default VLAN, port names and disabled ports. It is built from a running
configuration, written back in the switch's own running-config format, and
changed by configuration lines as typed inside "configure terminal".
"""

import re

import memberlags

LAG_BASE = 10 ** 12
VLAN_MAX = 4095
VLAN_NAME_MAX = 32
DEFAULT_HOSTNAME = "ICX7450-STACK"


# ---------------------------------------------------------------- port keys

def port_key(unit, module, port):
    return unit * 1000000 + module * 1000 + port


def lag_key(number):
    return LAG_BASE + number


def is_lag(key):
    return key >= LAG_BASE


def split_key(key):
    return key // 1000000, (key // 1000) % 1000, key % 1000


def port_text(key):
    """1/1/5 for a physical port, lag3 for a LAG."""
    if is_lag(key):
        return "lag%d" % (key - LAG_BASE)
    u, m, p = split_key(key)
    return "%d/%d/%d" % (u, m, p)


_PORT_RE = re.compile(r"^(\d{1,3})/(\d{1,3})/(\d{1,3})$")


def parse_port_text(text):
    """Key of "u/m/p", or None."""
    m = _PORT_RE.match(text)
    if not m:
        return None
    u, mo, p = int(m.group(1)), int(m.group(2)), int(m.group(3))
    if u < 1 or mo < 1 or p < 1:
        return None
    return port_key(u, mo, p)


def ranges_to_cli(keys):
    """Sorted keys as switch ranges: "ethe 1/1/1 to 1/1/4 ethe 1/1/6 lag 1 to 2"."""
    keys = sorted(keys)
    parts = []
    i = 0
    n = len(keys)
    while i < n:
        first = last = keys[i]
        group = -1 if is_lag(first) else first // 1000
        j = i + 1
        while j < n and keys[j] == last + 1 and (-1 if is_lag(keys[j]) else keys[j] // 1000) == group:
            last = keys[j]
            j += 1
        if is_lag(first):
            parts.append("lag %d" % (first - LAG_BASE) if first == last
                         else "lag %d to %d" % (first - LAG_BASE, last - LAG_BASE))
        else:
            parts.append("ethe " + port_text(first) if first == last
                         else "ethe %s to %s" % (port_text(first), port_text(last)))
        i = j
    return " ".join(parts)


def quote_name(name):
    return '"%s"' % name if (" " in name or "\t" in name) else name


def unquote(text):
    """Drop enclosing double quotes; a doubled quote inside gives one."""
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        inner = text[1:-1]
        out = []
        i = 0
        while i < len(inner):
            c = inner[i]
            if c == '"' and i + 1 < len(inner):
                out.append(inner[i + 1])
                i += 2
                continue
            if c != '"':
                out.append(c)
            i += 1
        return "".join(out)
    return text


def decode_bytes(data):
    """UTF-8 when valid (BOM skipped), otherwise Windows-1252."""
    if data.startswith(b"\xef\xbb\xbf"):
        try:
            return data[3:].decode("utf-8")
        except UnicodeDecodeError:
            pass
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("cp1252", errors="replace")


# ---------------------------------------------------------------- model parts

class Module:
    __slots__ = ("name", "ports", "speed")

    def __init__(self, name, ports, speed):
        self.name = name
        self.ports = ports
        self.speed = speed          # 1000, 10000, 40000 (Mbit/s)


class Vlan:
    __slots__ = ("vid", "name", "tagged", "untagged", "extra")

    def __init__(self, vid, name=""):
        self.vid = vid
        self.name = name
        self.tagged = set()
        self.untagged = set()       # never used for the default VLAN
        self.extra = []             # other sub-lines (router-interface, spanning-tree, ...)


_MODULE_PORTS_RES = (
    re.compile(r"-(\d+)-?port"),        # icx7400-xgf-4port-40g, icx7150-2-copper-port
    re.compile(r"-(\d+)x\d+g"),         # icx7400-4x10gf
    re.compile(r"^icx\d+-[a-z]?(\d+)"), # icx7450-48p-poe-management-module, icx7150-c12-poe-...
)


def module_from_name(name, number):
    low = name.lower()
    ports = None
    for rx in _MODULE_PORTS_RES:
        m = rx.search(low)
        if m:
            ports = int(m.group(1))
            break
    if not ports:
        ports = 48 if number == 1 else 4
    if "qsfp" in low or "1port-40g" in low or "40gq" in low:
        speed = 40000
    elif number > 1 and ("xgf" in low or "10g" in low or "sfp-plus" in low or "xg" in low):
        speed = 10000
    else:
        speed = 1000
    return Module(name, ports, speed)


class ConfigError(Exception):
    """A configuration line the switch refuses; the message is the switch's answer."""


def invalid_input(rest):
    return ConfigError("Invalid input -> %s\nType ? for a list" % rest)


INCOMPLETE = "Incomplete command."


def _kw(token, word, minlen=1):
    """token is an accepted abbreviation of keyword word."""
    t = token.lower()
    return len(t) >= minlen and word.startswith(t)


def tokenize(line):
    """Split at blanks; a double-quoted part is one token (quotes kept)."""
    tokens = []
    i, n = 0, len(line)
    while i < n:
        while i < n and line[i] in " \t":
            i += 1
        if i >= n:
            break
        start = i
        if line[i] == '"':
            j = line.find('"', i + 1)
            i = n if j < 0 else j + 1
        else:
            while i < n and line[i] not in " \t":
                i += 1
        tokens.append((line[start:i], start))
    return tokens


# ---------------------------------------------------------------- the model

_VLAN_RE = re.compile(r"^vlan\s+(\d+)(?:\s+name\s+(.+?))?(?:\s+by\s+port)?$", re.I)
_UNIT_RE = re.compile(r"^stack\s+unit\s+(\d+)", re.I)
_MODULE_RE = re.compile(r"^module\s+(\d+)\s+(\S+)", re.I)
_LAG_RE = re.compile(r'^lag\s+(?:"[^"]*"|\S+)\s+(?:dynamic|static|keep-alive)\s+id\s+(\d+)', re.I)
_IFACE_RE = re.compile(r"^interface\s+(ethernet|lag)\s+(\S+)", re.I)
# "interface ethernet 1/1/1 to 1/1/47": kept as it stands, its lines hold for every port.
_IFACE_RANGE_RE = re.compile(r"^interface\s+(ethernet\s+\S+\s+to\s+\S+.*)$", re.I)
_MEMBER_RE = re.compile(r"^(tagged|untagged)\s+(.*)$", re.I)
_PORTNAME_RE = re.compile(r"^port-name\s+(.*)$", re.I)
_DEFAULT_RE = re.compile(r"^default-vlan-id\s+(\d+)", re.I)
_HOSTNAME_RE = re.compile(r"^hostname\s+(\S+)", re.I)
_PORTS_RE = re.compile(r"^ports\s+(.*)$", re.I)


def parse_member_text(text):
    """Keys of a member list "ethe 1/1/1 to 1/1/4 lag 1 to 2" (lenient, for config files)."""
    pieces = text.split()
    keys = []
    i = 0
    while i < len(pieces):
        p = pieces[i].lower()
        if p in ("ethe", "ethernet", "eth", "lag") and i + 1 < len(pieces):
            conv = (lambda s: lag_key(int(s))) if p == "lag" else parse_port_text
            first = conv(pieces[i + 1])
            if i + 3 < len(pieces) and pieces[i + 2].lower() == "to":
                last = conv(pieces[i + 3])
                if first is not None and last is not None and last >= first:
                    keys.extend(range(first, last + 1))
                i += 4
            else:
                if first is not None:
                    keys.append(first)
                i += 2
        else:
            i += 1
    return keys


class Model:
    def __init__(self):
        self.hostname = DEFAULT_HOSTNAME
        self.default_vlan = 1
        self.units = {}             # unit -> {module -> Module}
        self.lags = {}              # LAG number -> set of member port keys
        self.vlans = {}             # vid -> Vlan (the default VLAN always present)
        self.untagged_of = {}       # port key -> non-default VLAN id
        self.port_names = {}        # port key -> name as written after "port-name"
        self.disabled = set()
        self.iface_extra = {}       # port key -> other interface sub-lines
        self.known = set()          # every port and LAG met in the configuration
        self.items = []             # layout of the configuration: raw blocks and placeholders
        self.writes = 0

    # ------------------------------------------------------------ reading

    @classmethod
    def from_text(cls, text, hostname=None):
        model = cls()
        model._parse(text.replace("\r", "").split("\n"))
        if hostname:
            model.hostname = hostname
        return model

    def _parse(self, lines):
        items = self.items
        block = None        # ("raw", lines) item being filled
        kind = None         # what sub-lines belong to: unit, lag, vlan, iface, raw
        cur = None          # current unit number / LAG number / Vlan / port key
        seen_hostname = False
        for line in lines:
            line = line.rstrip()
            if not line.strip():
                continue
            if line[0] == " ":
                s = line.strip()
                if kind == "vlan":
                    m = _MEMBER_RE.match(s)
                    if m:
                        keys = parse_member_text(m.group(2))
                        self.known.update(keys)
                        if m.group(1).lower() == "tagged":
                            cur.tagged.update(keys)
                        else:
                            self._set_untagged(cur.vid, keys)
                    else:
                        cur.extra.append(s)
                    continue
                if kind == "iface":
                    m = _PORTNAME_RE.match(s)
                    if m:
                        self.port_names[cur] = m.group(1).strip()
                    elif s.lower() == "disable":
                        self.disabled.add(cur)
                    else:
                        self.iface_extra.setdefault(cur, []).append(s)
                    continue
                if kind == "unit":
                    m = _MODULE_RE.match(s)
                    if m:
                        num = int(m.group(1))
                        self.units[cur][num] = module_from_name(m.group(2), num)
                elif kind == "lag":
                    m = _PORTS_RE.match(s)
                    if m:
                        self.lags[cur].update(parse_member_text(m.group(1)))
                if block is not None:
                    block[1].append(line)
                continue

            kind, cur, block = None, None, None
            low = line.lower()
            if low == "end":
                break
            if low.startswith("current configuration"):
                continue
            m = _VLAN_RE.match(line)
            if m:
                vid = int(m.group(1))
                vlan = self.vlans.get(vid)
                if vlan is None:
                    vlan = self.vlans[vid] = Vlan(vid)
                if m.group(2) is not None:
                    vlan.name = unquote(m.group(2).strip())
                if not items or items[-1][0] != "vlans":
                    items.append(("vlans",))
                kind, cur = "vlan", vlan
                continue
            m = _IFACE_RANGE_RE.match(line)
            if m:
                self.known.update(parse_member_text(m.group(1)))
                block = ("raw", [line])
                items.append(block)
                kind = "raw"
                continue
            m = _IFACE_RE.match(line)
            if m:
                if m.group(1).lower() == "lag":
                    key = lag_key(int(m.group(2))) if m.group(2).isdigit() else None
                else:
                    key = parse_port_text(m.group(2))
                if key is not None:
                    self.known.add(key)
                    if not items or items[-1][0] != "ifaces":
                        items.append(("ifaces",))
                    kind, cur = "iface", key
                    continue
            m = _DEFAULT_RE.match(line)
            if m:
                self.default_vlan = int(m.group(1))
            m = _HOSTNAME_RE.match(line)
            if m and not seen_hostname:
                seen_hostname = True
                self.hostname = m.group(1)
                items.append(("hostname",))
                continue
            block = ("raw", [line])
            items.append(block)
            m = _UNIT_RE.match(line)
            if m:
                kind, cur = "unit", int(m.group(1))
                self.units.setdefault(cur, {})
                continue
            m = _LAG_RE.match(line)
            if m:
                kind, cur = "lag", int(m.group(1))
                self.lags.setdefault(cur, set())
                continue
            kind = "raw"

        # The default VLAN's untagged ports are implicit.
        dv = self.vlans.get(self.default_vlan)
        if dv is None:
            self.vlans[self.default_vlan] = Vlan(self.default_vlan, "DEFAULT-VLAN")
        else:
            dv.untagged.clear()
        for key, vid in list(self.untagged_of.items()):
            if vid == self.default_vlan:
                del self.untagged_of[key]
        for lag in self.lags.values():
            self.known.update(lag)
        self.known.update(lag_key(n) for n in self.lags)
        self._complete_units()
        self._complete_layout()
        memberlags.settle_member_lags(self, parse_port_text, is_lag)

    def _set_untagged(self, vid, keys):
        for k in keys:
            old = self.untagged_of.get(k)
            if old is not None and old != vid and old in self.vlans:
                self.vlans[old].untagged.discard(k)
            self.untagged_of[k] = vid
            self.vlans[vid].untagged.add(k)

    def _complete_units(self):
        """Modules named by no "module" line get their ports from the ports met."""
        highest = {}
        for k in self.known:
            if not is_lag(k):
                u, m, p = split_key(k)
                highest[(u, m)] = max(highest.get((u, m), 0), p)
        if not self.units and not highest:
            self.units[1] = {1: module_from_name("icx7450-48p-poe-management-module", 1),
                             2: module_from_name("icx7400-xgf-4port-40g-module", 2)}
        for (u, m), p in highest.items():
            mods = self.units.setdefault(u, {})
            mod = mods.get(m)
            if mod is None:
                mods[m] = Module("", max(p, 48 if m == 1 else 4), 1000 if m == 1 else 10000)
            elif mod.ports < p:
                mod.ports = p

    def _complete_layout(self):
        kinds = [it[0] for it in self.items]
        if "vlans" not in kinds:
            pos = 0
            for i, it in enumerate(self.items):
                if it[0] == "raw" and (_UNIT_RE.match(it[1][0]) or _LAG_RE.match(it[1][0])
                                       or it[1][0].lower().startswith("ver")):
                    pos = i + 1
            self.items.insert(pos, ("vlans",))
        if "ifaces" not in kinds:
            self.items.append(("ifaces",))

    # ------------------------------------------------------------ queries

    def untagged_vlan(self, key):
        return self.untagged_of.get(key, self.default_vlan)

    def tagged_vlans(self, key):
        return sorted(v.vid for v in self.vlans.values() if key in v.tagged)

    def all_ports(self):
        """Every physical port of every unit and module, ascending."""
        keys = []
        for u in sorted(self.units):
            for m in sorted(self.units[u]):
                base = port_key(u, m, 0)
                keys.extend(range(base + 1, base + self.units[u][m].ports + 1))
        return keys

    def lag_of(self, key):
        for n, members in self.lags.items():
            if key in members:
                return n
        return None

    def port_exists(self, key):
        if key in self.known:
            return True
        if is_lag(key):
            return (key - LAG_BASE) in self.lags
        u, m, p = split_key(key)
        mod = self.units.get(u, {}).get(m)
        return mod is not None and 1 <= p <= mod.ports

    def port_speed(self, key):
        u, m, _ = split_key(key)
        mod = self.units.get(u, {}).get(m)
        return mod.speed if mod else 1000

    # ------------------------------------------------------------ writing

    def dump(self):
        """The running configuration in the switch's format (lines end in LF)."""
        out = ["Current configuration:"]
        add = out.append

        def sep():
            if out[-1] != "!":
                add("!")

        vlans_done = ifaces_done = False
        for it in self.items:
            tag = it[0]
            if tag == "raw":
                if it[1][0] == "!" and len(it[1]) == 1:
                    sep()
                else:
                    out.extend(it[1])
            elif tag == "hostname":
                add("hostname " + self.hostname)
            elif tag == "vlans" and not vlans_done:
                vlans_done = True
                sep()
                self._dump_vlans(out)
            elif tag == "ifaces" and not ifaces_done:
                ifaces_done = True
                sep()
                self._dump_ifaces(out)
        sep()
        add("end")
        return "\n".join(out) + "\n"

    def _dump_vlans(self, out):
        add = out.append
        for vid in sorted(self.vlans):
            v = self.vlans[vid]
            if v.name:
                add("vlan %d name %s by port" % (vid, quote_name(v.name)))
            else:
                add("vlan %d by port" % vid)
            if v.tagged:
                add(" tagged " + ranges_to_cli(v.tagged) + " ")
            if v.untagged and vid != self.default_vlan:
                add(" untagged " + ranges_to_cli(v.untagged) + " ")
            for s in v.extra:
                add(" " + s)
            add("!")
        if self.default_vlan != 1:
            add("default-vlan-id %d" % self.default_vlan)
            add("!")

    def _dump_ifaces(self, out):
        add = out.append
        keys = set(self.port_names) | self.disabled | set(self.iface_extra)
        for key in sorted(keys):
            if is_lag(key):
                add("interface lag %d" % (key - LAG_BASE))
            else:
                add("interface ethernet " + port_text(key))
            name = self.port_names.get(key)
            if name:
                add(" port-name " + name)
            if key in self.disabled:
                add(" disable")
            for s in self.iface_extra.get(key, ()):
                add(" " + s)
            add("!")

    # ------------------------------------------------------------ changing

    def ensure_vlan(self, vid):
        v = self.vlans.get(vid)
        if v is None:
            v = self.vlans[vid] = Vlan(vid)
        return v

    def delete_vlan(self, vid):
        v = self.vlans.pop(vid)
        for k in v.untagged:
            if self.untagged_of.get(k) == vid:
                del self.untagged_of[k]

    def add_untagged(self, vid, keys):
        if vid == self.default_vlan:
            return
        v = self.vlans[vid]
        for k in keys:
            self.untagged_of[k] = vid
            v.untagged.add(k)

    def remove_untagged(self, vid, keys):
        if vid == self.default_vlan:
            return
        v = self.vlans[vid]
        for k in keys:
            v.untagged.discard(k)
            if self.untagged_of.get(k) == vid:
                del self.untagged_of[k]


# ---------------------------------------------------------------- configuration mode

class Cursor:
    """Where a configuration session stands: config, vlan N, interface ethernet/lag."""

    def __init__(self):
        self.mode = "config"
        self.vid = None
        self.port = None

    def suffix(self, model):
        if self.mode == "vlan":
            return "(config-vlan-%d)" % self.vid
        if self.mode == "if":
            if is_lag(self.port):
                return "(config-lag-if-lag-%d)" % (self.port - LAG_BASE)
            return "(config-if-e%d-%s)" % (model.port_speed(self.port), port_text(self.port))
        return "(config)"


class Configurator:
    """Applies configuration lines to a model. apply() returns (answer, leave) where
    answer is the switch's text ("" when accepted) and leave tells that the line
    ("end", or "exit" at the top level) ends the configuration mode."""

    def __init__(self, model):
        self.model = model

    def apply(self, cursor, line, commit=True):
        try:
            return self._apply(cursor, line.strip(), commit), False
        except _Leave:
            cursor.mode, cursor.vid, cursor.port = "config", None, None
            return "", True
        except ConfigError as e:
            return str(e), False

    def _apply(self, cur, line, commit):
        toks = tokenize(line)
        if not toks:
            return ""
        words = [t for t, _ in toks]
        w0 = words[0].lower()
        if _kw(w0, "end", 2):
            raise _Leave()
        if _kw(w0, "exit", 2) or w0 == "quit":
            if cur.mode == "config":
                raise _Leave()
            cur.mode, cur.vid, cur.port = "config", None, None
            return ""
        if cur.mode == "vlan":
            r = self._vlan_line(cur, line, toks, words, commit)
            if r is not None:
                return r
        elif cur.mode == "if":
            r = self._if_line(cur, line, toks, words, commit)
            if r is not None:
                return r
        return self._global_line(cur, line, toks, words, commit)

    # -- global configuration lines

    def _global_line(self, cur, line, toks, words, commit):
        w0 = words[0].lower()
        model = self.model
        if _kw(w0, "vlan", 2):
            return self._vlan_header(cur, line, toks, words, commit)
        if w0 == "no" and len(words) >= 2 and _kw(words[1], "vlan", 2):
            if len(words) < 3:
                return INCOMPLETE
            vid = self._vid(words[2], line, toks[2][1])
            if len(words) > 3:
                raise invalid_input(line[toks[3][1]:])
            if vid == model.default_vlan:
                raise ConfigError("Error - Default VLAN %d cannot be deleted" % vid)
            if vid not in model.vlans:
                raise ConfigError("Error - VLAN %d does not exist" % vid)
            if commit:
                model.delete_vlan(vid)
            return ""
        if _kw(w0, "interface", 3):
            if len(words) < 3:
                return INCOMPLETE
            w1 = words[1].lower()
            if _kw(w1, "ethernet", 1):
                key = parse_port_text(words[2])
                if key is None:
                    raise invalid_input(line[toks[2][1]:])
                if not model.port_exists(key):
                    raise ConfigError("Error - Invalid port %s" % words[2])
            elif _kw(w1, "lag", 2):
                if not words[2].isdigit():
                    raise invalid_input(line[toks[2][1]:])
                key = lag_key(int(words[2]))
                if not model.port_exists(key):
                    raise ConfigError("Error - LAG %s does not exist" % words[2])
            else:
                raise invalid_input(line[toks[1][1]:])
            if len(words) > 3:
                raise invalid_input(line[toks[3][1]:])
            cur.mode, cur.vid, cur.port = "if", None, key
            return ""
        if w0 == "hostname":
            if len(words) < 2:
                return INCOMPLETE
            if commit:
                model.hostname = words[1]
                if not any(it[0] == "hostname" for it in model.items):
                    model.items.insert(len(model.items) - 1, ("hostname",))
            return ""
        raise invalid_input(line)

    def _vid(self, text, line, pos):
        if not text.isdigit():
            raise invalid_input(line[pos:])
        vid = int(text)
        if vid < 1 or vid > VLAN_MAX:
            raise ConfigError("Error - VLAN %s out of range" % text)
        return vid

    def _vlan_header(self, cur, line, toks, words, commit):
        if len(words) < 2:
            return INCOMPLETE
        vid = self._vid(words[1], line, toks[1][1])
        name = None
        i = 2
        if i < len(words) and _kw(words[i], "name", 2):
            if i + 1 >= len(words):
                return INCOMPLETE
            name = words[i + 1]
            if name.startswith('"'):
                name = name[1:-1] if len(name) >= 2 and name.endswith('"') else name[1:]
            i += 2
        if i < len(words) and _kw(words[i], "by", 2):
            if i + 1 >= len(words):
                return INCOMPLETE
            if not _kw(words[i + 1], "port", 1):
                raise invalid_input(line[toks[i + 1][1]:])
            i += 2
        if i < len(words):
            raise invalid_input(line[toks[i][1]:])
        if name is not None:
            if not name:
                return INCOMPLETE
            if len(name) > VLAN_NAME_MAX:
                raise ConfigError("Error - VLAN name is longer than %d characters" % VLAN_NAME_MAX)
        if commit:
            v = self.model.ensure_vlan(vid)
            if name is not None:
                v.name = name
        cur.mode, cur.vid, cur.port = "vlan", vid, None
        return ""

    # -- lines inside a VLAN

    def _vlan_line(self, cur, line, toks, words, commit):
        w0 = words[0].lower()
        neg = w0 == "no"
        i = 1 if neg else 0
        if i >= len(words):
            return INCOMPLETE if neg else None
        wk = words[i].lower()
        if _kw(wk, "tagged", 3) or _kw(wk, "untagged", 3):
            tagged = wk.startswith("t")
            keys = self._port_list(line, toks, i + 1)
            model = self.model
            vlan = model.vlans.get(cur.vid)
            if vlan is None:
                # VLAN removed meanwhile (or its creation was skipped by a fault switch).
                return ""
            self._check_members(cur.vid, vlan, keys, tagged, neg)
            if commit:
                if tagged:
                    if neg:
                        vlan.tagged.difference_update(keys)
                    else:
                        vlan.tagged.update(keys)
                elif neg:
                    model.remove_untagged(cur.vid, keys)
                else:
                    model.add_untagged(cur.vid, keys)
            return ""
        if wk in ("router-interface", "spanning-tree", "multicast") or wk.startswith("spanning"):
            if commit and cur.vid in self.model.vlans:
                extra = self.model.vlans[cur.vid].extra
                text = " ".join(words[i:])
                if neg:
                    extra[:] = [s for s in extra if not s.startswith(text)]
                elif text not in extra:
                    extra.append(text)
            return ""
        return None

    def _check_members(self, vid, vlan, keys, tagged, neg):
        model = self.model
        try:
            older = memberlags.check_member_line(model, keys, port_text)
        except memberlags.ConfigRefusal as e:
            raise ConfigError(str(e))
        for k in keys:
            pt = port_text(k)
            lag = None if older else model.lag_of(k)
            if lag is not None:
                # A member's VLANs belong to its LAG.
                raise ConfigError("Error - Port %s is a member of LAG %d, configure the LAG instead" % (pt, lag))
            if tagged and neg and k not in vlan.tagged:
                raise ConfigError("Error - Port %s is not a tagged member of VLAN %d" % (pt, vid))
            if not tagged and neg and vid != model.default_vlan and model.untagged_of.get(k) != vid:
                raise ConfigError("Error - Port %s is not an untagged member of VLAN %d" % (pt, vid))
            if tagged and not neg and vid != model.default_vlan and model.untagged_of.get(k) == vid:
                raise ConfigError("Error - Port %s is already an untagged member of VLAN %d" % (pt, vid))
            if not tagged and not neg:
                if k in vlan.tagged:
                    raise ConfigError("Error - Port %s is already a tagged member of VLAN %d" % (pt, vid))
                other = model.untagged_of.get(k)
                if other is not None and other != vid:
                    raise ConfigError("Error - Port %s is already a member of another untagged VLAN (%d)"
                                      % (pt, other))

    def _port_list(self, line, toks, start):
        """Keys of "ethe 1/1/1 to 1/1/4 ethe 1/1/6 lag 1 to 2", checked against the stack."""
        model = self.model
        keys = []
        i = start
        n = len(toks)
        if i >= n:
            raise ConfigError(INCOMPLETE)
        while i < n:
            w, pos = toks[i]
            wl = w.lower()
            if _kw(wl, "ethernet", 1):
                conv, what = parse_port_text, "port"
            elif _kw(wl, "lag", 2):
                try:
                    memberlags.refuse_lag_word(model, line[pos:])
                except memberlags.ConfigRefusal as e:
                    raise ConfigError(str(e))
                conv, what = (lambda s: lag_key(int(s)) if s.isdigit() else None), "LAG"
            else:
                raise invalid_input(line[pos:])
            if i + 1 >= n:
                raise ConfigError(INCOMPLETE)
            first = conv(toks[i + 1][0])
            if first is None:
                raise invalid_input(line[toks[i + 1][1]:])
            last = first
            i += 2
            if i < n and toks[i][0].lower() == "to":
                if i + 1 >= n:
                    raise ConfigError(INCOMPLETE)
                last = conv(toks[i + 1][0])
                if last is None:
                    raise invalid_input(line[toks[i + 1][1]:])
                if last < first or (not is_lag(first) and last // 1000 != first // 1000):
                    raise ConfigError("Error - Invalid port range %s to %s" % (toks[i - 1][0], toks[i + 1][0]))
                i += 2
            for k in (first, last):
                if not model.port_exists(k):
                    if what == "LAG":
                        raise ConfigError("Error - LAG %d does not exist" % (k - LAG_BASE))
                    raise ConfigError("Error - Invalid port %s" % port_text(k))
            keys.extend(range(first, last + 1))
        return keys

    # -- lines inside an interface

    def _if_line(self, cur, line, toks, words, commit):
        model = self.model
        w0 = words[0].lower()
        if _kw(w0, "port-name", 6):
            rest = line[toks[1][1]:].strip() if len(toks) > 1 else ""
            if not rest:
                return INCOMPLETE
            if len(rest) > 255:
                raise ConfigError("Error - Port name is longer than 255 characters")
            if commit:
                model.port_names[cur.port] = rest
            return ""
        if w0 == "no" and len(words) >= 2 and _kw(words[1], "port-name", 6):
            if commit:
                model.port_names.pop(cur.port, None)
            return ""
        if _kw(w0, "disable", 3) and len(words) == 1:
            if commit:
                model.disabled.add(cur.port)
            return ""
        if (_kw(w0, "enable", 3) and len(words) == 1) or \
                (w0 == "no" and len(words) == 2 and _kw(words[1], "disable", 3)):
            if commit:
                model.disabled.discard(cur.port)
            return ""
        return None


class _Leave(Exception):
    pass
