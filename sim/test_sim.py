"""Self-test of the simulated stack: configuration round trip, configuration
lines against the model, the switch's refusals, and a command-line session
driven through an in-memory channel (paging, echo, fault switches).
Run: /usr/bin/python3 -m unittest discover sim
"""

import asyncio
import os
import sys
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import outputs  # noqa: E402
from cli import CliSession, SimState  # noqa: E402
from model import (Configurator, Cursor, Model, lag_key, parse_port_text,  # noqa: E402
                   ranges_to_cli)

DEMO = os.path.join(HERE, "stacks", "demo", "running-config.txt")
LEGACY = os.path.join(HERE, "stacks", "legacy", "running-config.txt")

SMALL = """Current configuration:
!
ver 08.0.95hT213
!
stack unit 1
  module 1 icx7450-48p-poe-management-module
  module 2 icx7400-xgf-4port-40g-module
!
lag uplink dynamic id 1
 ports ethe 1/2/1 to 1/2/2
!
vlan 1 name DEFAULT-VLAN by port
!
vlan 10 name Clients by port
 tagged lag 1 
 untagged ethe 1/1/1 to 1/1/3 
 spanning-tree 802-1w
!
vlan 20 by port
!
vlan 30 name "Server LAN" by port
 untagged ethe 1/1/10 
!
hostname lab-stack
!
interface ethernet 1/1/4
 port-name Drucker 2
 disable
!
end
"""


def P(text):
    return lag_key(int(text[3:])) if text.startswith("lag") else parse_port_text(text)


def apply_all(model, lines):
    conf = Configurator(model)
    cur = Cursor()
    answers = []
    for line in lines:
        answer, _ = conf.apply(cur, line)
        answers.append(answer)
    return answers, cur


class RoundTrip(unittest.TestCase):
    def test_demo_dump_is_stable(self):
        with open(DEMO, encoding="utf-8") as f:
            text = f.read()
        first = Model.from_text(text).dump()
        self.assertEqual(Model.from_text(first).dump(), first)
        for expected in ('vlan 30 name "Server LAN" by port',
                         'vlan 99 name "MGMT - Network Management" by port',
                         ' untagged ethe 1/1/1 to 1/1/18 ethe 2/1/1 to 2/1/12 ',
                         ' tagged lag 1 to 2 ', 'interface lag 1', ' port-name Core Uplink',
                         'interface ethernet 2/1/7', ' disable', 'interface ve 99', 'end'):
            self.assertIn(expected + "\n", first)

    def test_small_config_keeps_its_lines(self):
        dump = Model.from_text(SMALL).dump()
        self.assertEqual(dump.replace(" \n", "\n"), SMALL.replace(" \n", "\n"))

    def test_default_vlan_4095(self):
        m = Model.from_text("default-vlan-id 4095\nvlan 4095 name DEFAULT-VLAN by port\n!\n"
                            "vlan 10 by port\n untagged ethe 1/1/2\n!\nend\n")
        self.assertEqual(m.default_vlan, 4095)
        self.assertEqual(m.untagged_vlan(P("1/1/1")), 4095)
        dump = m.dump()
        self.assertNotIn("vlan 1 ", dump)
        self.assertIn("vlan 4095 name DEFAULT-VLAN by port\n", dump)
        self.assertIn("default-vlan-id 4095\n", dump)

    def test_windows_1252_file(self):
        from model import decode_bytes
        text = decode_bytes("interface ethernet 1/1/3\n port-name B\u00fcro\n!\nend\n".encode("cp1252"))
        self.assertEqual(Model.from_text(text).port_names[P("1/1/3")], "B\u00fcro")

    def test_ranges(self):
        keys = [P(t) for t in ("1/1/1", "1/1/2", "1/1/3", "1/1/4", "1/1/6", "1/1/8", "1/1/9",
                               "1/2/1", "lag1", "lag2", "1/1/48")]
        self.assertEqual(ranges_to_cli(keys),
                         "ethe 1/1/1 to 1/1/4 ethe 1/1/6 ethe 1/1/8 to 1/1/9 ethe 1/1/48 "
                         "ethe 1/2/1 lag 1 to 2")


class ConfigLines(unittest.TestCase):
    # (lines, port, expected untagged VLAN, expected tagged VLANs)
    CASES = [
        (["vlan 20", "untagged ethe 1/1/5", "exit"], "1/1/5", 20, []),
        (["vlan 10", "no untagged ethe 1/1/2 to 1/1/3", "exit"], "1/1/2", 1, []),
        (["vlan 10", "no untagged ethe 1/1/2", "exit", "vlan 20", "untagged ethe 1/1/2", "exit"],
         "1/1/2", 20, []),
        (["no vlan 10"], "1/1/1", 1, []),
        (["no vlan 10"], "lag1", 1, []),
        (["vlan 20", "tagged ethe 1/1/5 lag 1", "exit", "vlan 30", "tagged ethe 1/1/5", "exit"],
         "1/1/5", 1, [20, 30]),
        (["vlan 10", "no tagged lag 1", "exit"], "lag1", 1, []),
        (["vlan 40 name \"Neu Netz\" by port", "untagged ethe 1/1/7", "exit"], "1/1/7", 40, []),
        (["vlan 10", "untagged ethe 1/1/3", "exit"], "1/1/3", 10, []),
    ]

    def test_cases(self):
        for lines, port, untagged, tagged in self.CASES:
            with self.subTest(lines=lines):
                m = Model.from_text(SMALL)
                answers, _ = apply_all(m, lines)
                self.assertEqual(answers, [""] * len(lines))
                self.assertEqual(m.untagged_vlan(P(port)), untagged)
                self.assertEqual(m.tagged_vlans(P(port)), tagged)
                again = Model.from_text(m.dump())
                self.assertEqual(again.untagged_vlan(P(port)), untagged)
                self.assertEqual(again.tagged_vlans(P(port)), tagged)

    def test_planner_example(self):
        m = Model.from_text(SMALL)
        lines = ["vlan 10", "no untagged ethe 1/1/2 to 1/1/3", "exit", "vlan 10", "tagged ethe 1/1/3",
                 "exit", "vlan 20", "untagged ethe 1/1/2", "exit", "interface ethernet 1/1/5",
                 "port-name Drucker", "exit"]
        answers, cur = apply_all(m, lines)
        self.assertEqual(answers, [""] * len(lines))
        self.assertEqual(cur.mode, "config")
        dump = m.dump()
        self.assertIn("vlan 10 name Clients by port\n tagged ethe 1/1/3 lag 1 \n untagged ethe 1/1/1 \n",
                      dump)
        self.assertIn("vlan 20 by port\n untagged ethe 1/1/2 \n", dump)
        self.assertIn("interface ethernet 1/1/5\n port-name Drucker\n!\n", dump)

    def test_rename_delete_and_names(self):
        m = Model.from_text(SMALL)
        answers, _ = apply_all(m, ["vlan 20 name \"Gaeste WLAN\"", "exit", "vlan 1 name Native",
                                   "exit", "no vlan 30", "interface ethernet 1/1/4", "no port-name",
                                   "enable", "exit", "interface lag 1", "port-name Core uplink", "end"])
        self.assertTrue(all(a == "" for a in answers), answers)
        dump = m.dump()
        self.assertIn('vlan 20 name "Gaeste WLAN" by port\n', dump)
        self.assertIn("vlan 1 name Native by port\n", dump)
        self.assertNotIn("vlan 30", dump)
        self.assertEqual(m.untagged_vlan(P("1/1/10")), 1)
        self.assertNotIn("interface ethernet 1/1/4", dump)
        self.assertIn("interface lag 1\n port-name Core uplink\n!\n", dump)

    # (lines, start of the switch's answer to the last line)
    ERRORS = [
        (["vlan 20", "untagged ethe 1/1/10"], "Error - Port 1/1/10 is already a member of another untagged VLAN"),
        (["vlan 10", "tagged ethe 1/1/1"], "Error - Port 1/1/1 is already an untagged member of VLAN 10"),
        (["vlan 10", "untagged lag 1"], "Error - Port lag1 is already a tagged member of VLAN 10"),
        (["vlan 20", "no untagged ethe 1/1/1"], "Error - Port 1/1/1 is not an untagged member of VLAN 20"),
        (["vlan 20", "no tagged lag 1"], "Error - Port lag1 is not a tagged member of VLAN 20"),
        (["no vlan 55"], "Error - VLAN 55 does not exist"),
        (["no vlan 1"], "Error - Default VLAN 1 cannot be deleted"),
        (["vlan 4096"], "Error - VLAN 4096 out of range"),
        (["vlan 0 by port"], "Error - VLAN 0 out of range"),
        (["vlan x"], "Invalid input -> x\nType ? for a list"),
        (["vlan 10 name A B"], "Invalid input -> B"),
        (["vlan 50 name \"%s\"" % ("x" * 33)], "Error - VLAN name is longer than 32 characters"),
        (["vlan 10", "untagged ethe 1/1/5 to 1/1/3"], "Error - Invalid port range"),
        (["vlan 10", "untagged ethe 1/1/47 to 1/2/1"], "Error - Invalid port range"),
        (["vlan 10", "untagged ethe 3/1/1"], "Error - Invalid port 3/1/1"),
        (["vlan 10", "tagged lag 9"], "Error - LAG 9 does not exist"),
        (["vlan 10", "untagged"], "Incomplete command."),
        (["interface ethernet 1/1/99"], "Error - Invalid port 1/1/99"),
        (["frobnicate now"], "Invalid input -> frobnicate now"),
    ]

    def test_errors_leave_model_unchanged(self):
        for lines, expected in self.ERRORS:
            with self.subTest(lines=lines):
                m = Model.from_text(SMALL)
                before = m.dump()
                answers, _ = apply_all(m, lines)
                self.assertTrue(answers[-1].startswith(expected), answers[-1])
                self.assertEqual(m.dump(), before)

    def test_mode_suffixes(self):
        m = Model.from_text(SMALL)
        conf = Configurator(m)
        cur = Cursor()
        for line, suffix in (("vlan 10", "(config-vlan-10)"), ("interface ethernet 1/1/5",
                             "(config-if-e1000-1/1/5)"), ("interface ethernet 1/2/1",
                             "(config-if-e10000-1/2/1)"), ("interface lag 1", "(config-lag-if-lag-1)"),
                             ("exit", "(config)")):
            conf.apply(cur, line)
            self.assertEqual(cur.suffix(m), suffix)
        _, leave = conf.apply(cur, "exit")
        self.assertTrue(leave)


class LegacyStack(unittest.TestCase):
    """Older firmware: LAG blocks with primary port and deploy whose VLANs are named on the
    member ports, dual-mode and range stanzas, "no untagged" under the default VLAN."""

    def setUp(self):
        with open(LEGACY, encoding="utf-8") as f:
            self.text = f.read()
        self.model = Model.from_text(self.text)

    def test_dump_keeps_the_forms(self):
        dump = self.model.dump()
        self.assertEqual(Model.from_text(dump).dump(), dump)
        for expected in ('lag "trunk1" dynamic id 3\n ports ethernet 1/1/23 ethernet 2/1/12\n'
                         ' primary-port 1/1/23\n deploy\n port-name "Core A" ethernet 1/1/23\n',
                         'interface ethernet 1/1/5 to 1/1/8\n dual-mode  20\n inline power\n',
                         'interface ethernet 1/1/9\n port-name AP-Flur\n dual-mode\n',
                         'vlan 1 name DEFAULT-VLAN by port\n no untagged ethe 1/1/19 to 1/1/20\n',
                         ' tagged ethe 1/1/5 to 1/1/8 ethe 1/1/23 ethe 2/1/12 \n'):
            self.assertIn(expected, dump)
        self.assertNotIn("interface ethernet 1/1/5\n", dump)

    def test_units_and_lags(self):
        self.assertEqual(self.model.units[2][1].ports, 12)     # icx7150-c12-poe
        self.assertEqual(self.model.units[1][1].ports, 24)
        self.assertEqual(self.model.lags, {3: {P("1/1/23"), P("2/1/12")}, 4: {P("1/1/21"), P("1/1/22")}})
        for port in ("1/1/6", "1/1/8"):
            self.assertTrue(self.model.port_exists(P(port)))
        brief = outputs.interfaces_brief(self.model)
        self.assertRegex(brief, r"\n2/1/12 +\S+ +\S+ +\S+ +\S+ +3 ")

    def test_vlan_lines_name_all_members_of_a_deployed_lag(self):
        # Older firmware keeps a LAG's VLANs on its members: a line names every member of a
        # deployed LAG or none, and "lag N" is no word of its VLAN blocks.
        for lines, answer in ((["vlan 30", "no tagged ethe 2/1/12"],
                               r"^Error - Port 1/1/23 of LAG 3 is missing: the ports of a deployed LAG share their VLANs$"),
                              (["vlan 99", "tagged ethe 1/1/9 ethe 1/1/23"],
                               r"^Error - Port 2/1/12 of LAG 3 is missing"),
                              (["vlan 99", "tagged lag 3"], r"^Invalid input -> lag 3\nType \? for a list$")):
            with self.subTest(lines=lines):
                m = Model.from_text(self.text)
                before = m.dump()
                answers, _ = apply_all(m, lines)
                self.assertRegex(answers[-1], answer)
                self.assertEqual(m.dump(), before)
        m = Model.from_text(self.text)
        answers, _ = apply_all(m, ["vlan 30", "no tagged ethe 1/1/23 ethe 2/1/12", "exit", "vlan 99",
                                   "tagged ethe 1/1/10", "exit", "vlan 20", "untagged ethe 1/1/22", "exit"])
        self.assertEqual(answers, [""] * 9)
        self.assertEqual(m.tagged_vlans(P("1/1/10")), [99])
        self.assertEqual(m.tagged_vlans(P("2/1/12")), [20, 99, 415])
        self.assertEqual(m.tagged_vlans(P("1/1/23")), [20, 99, 415])
        self.assertEqual(m.untagged_vlan(P("1/1/22")), 20)  # "reserve" is not deployed
        dump = m.dump()
        self.assertIn("vlan 30 name Voice by port\n tagged ethe 1/1/5 to 1/1/8 ethe 1/1/19 to 1/1/20 \n", dump)
        self.assertEqual(Model.from_text(dump).dump(), dump)

    def test_newer_firmware_still_refuses_member_lines(self):
        m = Model.from_text(SMALL)
        answers, _ = apply_all(m, ["vlan 20", "tagged ethe 1/2/1 ethe 1/2/2"])
        self.assertEqual(answers[-1], "Error - Port 1/2/1 is a member of LAG 1, configure the LAG instead")
        answers, _ = apply_all(m, ["vlan 20", "tagged lag 1"])
        self.assertEqual(answers[-1], "")
        self.assertIn(P("lag1"), m.vlans[20].tagged)


class Outputs(unittest.TestCase):
    def test_interfaces_brief_lists_every_port(self):
        m = Model.from_text(SMALL)
        text = outputs.interfaces_brief(m)
        rows = [line.split() for line in text.split("\n") if line[:1].isdigit()]
        self.assertEqual(len(rows), 52)
        row4 = next(r for r in rows if r[0] == "1/1/4")
        self.assertEqual(row4[1], "Disable")
        self.assertIn("lg1", text)
        self.assertIn("mgmt1", text)

    def test_unreachable_unit_left_out_of_the_status(self):
        m = Model.from_text(DEMO_TEXT)
        text = outputs.without_units(outputs.interfaces_brief(m), {2})
        units = {line.split("/")[0] for line in text.split("\n") if line[:1].isdigit()}
        self.assertEqual(units, {"1"})
        self.assertIn("lg1", text)
        self.assertEqual(m.dump(), Model.from_text(DEMO_TEXT).dump())   # still configured

    def test_mac_header_repeats(self):
        m = Model.from_text(DEMO_TEXT)
        text = outputs.mac_table(m)
        rows = [line for line in text.split("\n") if line[:4].count(".") == 0 and line[4:5] == "."]
        headers = text.count(outputs.MAC_HEADER)
        self.assertGreater(len(rows), 20)
        self.assertEqual(headers, (len(rows) + 19) // 20)


with open(DEMO, encoding="utf-8") as _f:
    DEMO_TEXT = _f.read()


# ---------------------------------------------------------------- session over an in-memory channel

class FakeStream:
    def __init__(self):
        self.queue = asyncio.Queue()
        self.data = bytearray()
        self.writes = []

    async def read(self, n):
        return await self.queue.get()

    def write(self, data):
        self.data += data
        self.writes.append(bytes(data))

    async def drain(self):
        pass


class FakeProcess:
    def __init__(self):
        self.stdin = FakeStream()
        self.stdout = FakeStream()
        self.command = None
        self.exit_status = None
        self.aborted = False
        conn = types.SimpleNamespace(abort=self._abort)
        self.channel = types.SimpleNamespace(get_connection=lambda: conn)

    def _abort(self):
        self.aborted = True

    def exit(self, status):
        self.exit_status = status


def make_state(**over):
    opts = dict(user="admin", password="pw", enable_password="", start_privileged=True,
                inband_login=False, page_lines=40)
    opts.update(over)
    model = Model.from_text(DEMO_TEXT)
    return SimState(model, Configurator(model), types.SimpleNamespace(**opts))


async def converse(state, inputs, faults=None):
    """Feeds the inputs one after another, each once the previous answer has settled."""
    if faults:
        for k, v in faults.items():
            setattr(state.faults, k, v)
    proc = FakeProcess()
    task = asyncio.ensure_future(CliSession(state, proc).run())
    for chunk in inputs:
        if isinstance(chunk, str):
            chunk = chunk.encode("utf-8")
        await asyncio.sleep(0.01)
        proc.stdin.queue.put_nowait(chunk)
    await asyncio.sleep(0.05)
    proc.stdin.queue.put_nowait(b"")
    await asyncio.wait_for(task, 5)
    return proc


class Session(unittest.TestCase):
    def test_paging_gives_the_same_text(self):
        plain = asyncio.run(converse(make_state(), [b"skip-page-display\r", b"show running-config\r",
                                                    b"exit\r"])).stdout.data.decode()
        paged_proc = asyncio.run(converse(make_state(), [b"show running-config\r"] + [b" "] * 10 +
                                          [b"exit\r"]))
        paged = paged_proc.stdout.data.decode()
        self.assertIn("--More--", paged)
        cleaned = paged.replace("--More--, next page: Space, next line: Return key, quit: Control-c\r\x1b[K", "")
        body = cleaned[cleaned.index("Current configuration:"):cleaned.index("end\r\n") + 5]
        self.assertEqual(body, plain[plain.index("Current configuration:"):plain.index("end\r\n") + 5])
        self.assertEqual(paged_proc.exit_status, 0)

    def test_split_paging_prompt_cut_at_every_position(self):
        prompt = "--More--, next page: Space, next line: Return key, quit: Control-c"
        state = make_state(page_lines=1)
        state.split_more = True
        proc = asyncio.run(converse(state, [b"show running-config\r"] + [b" "] * len(prompt) + [b"q"]))
        # Every piece that ends inside the prompt ends at another position.
        cuts = set()
        for piece in proc.stdout.writes:
            text = piece.decode()
            for cut in range(1, len(prompt)):
                if text.endswith(prompt[:cut]) and not text.endswith(prompt):
                    cuts.add(cut)
        self.assertEqual(cuts, set(range(1, len(prompt))))
        # Joined, the pieces are the whole prompt each time.
        out = proc.stdout.data.decode()
        self.assertEqual(out.count(prompt + "\r\x1b[K"), len(prompt) + 1)  # one per key, "q" included

    def test_hold_output_until_the_client_types(self):
        proc = asyncio.run(converse(make_state(), [b"skip-page-display\r", b"show running-config\r"],
                                    {"hold_output": 30}))
        out = proc.stdout.data.decode()
        shown = out[out.index("show running-config\r\n") + len("show running-config\r\n"):]
        self.assertEqual(shown, "Current configuration:\r\n!\r\nver 08.0.95"[:30])

    def test_echo_and_prompts(self):
        proc = asyncio.run(converse(make_state(start_privileged=False),
                                    [b"enable\r", b"pw\r", b"configure terminal\r\n", b"vlan 10\r",
                                     b"end\r", b"exit\r"]))
        out = proc.stdout.data.decode()
        self.assertIn("ICX7450-STACK>enable\r\nPassword:\r\nICX7450-STACK#", out)
        self.assertNotIn("pw", out)
        self.assertIn("#configure terminal\r\nICX7450-STACK(config)#vlan 10\r\n"
                      "ICX7450-STACK(config-vlan-10)#end\r\nICX7450-STACK#exit\r\n", out)

    def test_error_and_ignored_lines(self):
        state = make_state()
        proc = asyncio.run(converse(state, [b"configure terminal\r", b"vlan 20\r", b"untagged ethe 1/1/30\r",
                                            b"exit\r", b"vlan 40\r", b"untagged ethe 1/1/31\r", b"end\r"],
                                    {"error_on_line": 2, "ignore_line": 5}))
        out = proc.stdout.data.decode()
        self.assertIn("untagged ethe 1/1/30\r\nError - ", out)
        self.assertEqual(state.model.untagged_vlan(P("1/1/30")), 1)
        self.assertEqual(state.model.untagged_vlan(P("1/1/31")), 1)
        self.assertEqual(out.count("Error"), 1)

    def test_utf8_port_name_and_backspace(self):
        state = make_state()
        proc = asyncio.run(converse(state, ["configure terminal\r", "interface ethernet 1/1/9\r",
                                            "port-name B\u00fcro 2x\x7f\r", "end\r"]))
        self.assertEqual(state.model.port_names[P("1/1/9")], "B\u00fcro 2")
        self.assertIn("port-name B\u00fcro 2x\x08 \x08\r\n", proc.stdout.data.decode())
        self.assertIn("interface ethernet 1/1/9\n port-name B\u00fcro 2\n", state.model.dump())

    def test_line_editor_keys_turn_a_name_into_commands(self):
        # What a switch does with a port name typed as it stands: DEL erases back over
        # "port-name Kamera", Ctrl-U the whole line, Ctrl-W the last word.
        state = make_state()
        self.assertIn(30, state.model.vlans)
        asyncio.run(converse(state, ["configure terminal\r", "interface ethernet 1/1/9\r",
                                     "port-name Kamera" + "\x7f" * 16 + "no vlan 30\r", "end\r"]))
        self.assertNotIn(30, state.model.vlans)
        self.assertEqual(state.log[2], "no vlan 30")
        state = make_state()
        asyncio.run(converse(state, ["configure terminal\r", "interface ethernet 1/1/9\r",
                                     "port-name Kamera\x15port-name Neu\r", "port-name A B\x17C\r", "end\r"]))
        self.assertEqual(state.log[2:4], ["port-name Neu", "port-name A C"])
        self.assertEqual(state.model.port_names[P("1/1/9")], "A C")

    def test_write_memory_answer_and_no_save(self):
        state = make_state()
        startup = state.saved_config
        proc = asyncio.run(converse(state, [b"configure terminal\r", b"vlan 20\r", b"untagged ethe 1/1/30\r",
                                            b"end\r", b"write memory\r"],
                                    {"write_memory_answer": "%Insufficient flash space"}))
        self.assertIn("write memory\r\n%Insufficient flash space\r\n", proc.stdout.data.decode())
        self.assertEqual((state.writes, state.saved_config), (1, startup))

    def test_drop_after_lines(self):
        state = make_state()
        proc = asyncio.run(converse(state, [b"skip-page-display\r", b"show version\r", b"show arp\r"],
                                    {"drop_after_lines": 2}))
        self.assertTrue(proc.aborted)
        self.assertNotIn("Version 08", proc.stdout.data.decode())
        self.assertEqual(state.log, ["skip-page-display", "show version"])

    def test_stall_on_line(self):
        state = make_state()
        proc = asyncio.run(converse(state, [b"skip-page-display\r", b"show version\r", b"show arp\r"],
                                    {"stall_on_line": 2}))
        out = proc.stdout.data.decode()
        self.assertFalse(proc.aborted)
        self.assertTrue(out.endswith("#show version\r\n"))  # no answer, no prompt after it
        self.assertEqual(state.log, ["skip-page-display", "show version"])

    def test_hold_at_until_released(self):
        async def run():
            state = make_state()
            state.faults.hold_at = "show version"
            proc = FakeProcess()
            task = asyncio.ensure_future(CliSession(state, proc).run())
            for chunk in (b"skip-page-display\r", b"show version\r", b"show arp\r"):
                await asyncio.sleep(0.01)
                proc.stdin.queue.put_nowait(chunk)
            await asyncio.sleep(0.05)
            held = proc.stdout.data.decode(), list(state.log)
            state.released.set()
            await asyncio.sleep(0.05)
            proc.stdin.queue.put_nowait(b"")
            await asyncio.wait_for(task, 5)
            return state, held, proc.stdout.data.decode()

        state, (held, held_log), out = asyncio.run(run())
        self.assertTrue(held.endswith("#show version\r\n"))  # logged, not answered yet
        self.assertEqual(held_log, ["skip-page-display", "show version"])
        self.assertIn("Version 08", out[len(held):])
        self.assertIn("#show arp\r\n", out[len(held):])   # the input after it went on
        self.assertEqual(state.log, ["skip-page-display", "show version", "show arp"])

    def test_write_memory_saves_or_is_refused(self):
        for refuse in (False, True):
            state = make_state()
            startup = state.saved_config
            proc = asyncio.run(converse(state, [b"configure terminal\r", b"vlan 20\r",
                                                b"untagged ethe 1/1/30\r", b"end\r", b"write memory\r"],
                                        {"refuse_write_memory": refuse}))
            out = proc.stdout.data.decode()
            self.assertEqual(state.writes, 1)
            self.assertEqual(state.model.untagged_vlan(P("1/1/30")), 20)
            if refuse:
                self.assertIn("write memory\r\nError - ", out)
                self.assertEqual(state.saved_config, startup)
            else:
                self.assertIn("write memory\r\nWrite startup-config done.\r\n", out)
                self.assertNotEqual(state.saved_config, startup)
                self.assertEqual(state.saved_config, state.model.dump())


class Control(unittest.TestCase):
    def test_reset_brings_back_the_start(self):
        import fastiron_sim
        sim = fastiron_sim.Simulator(fastiron_sim.parse_args(["--config", DEMO, "--error-on-line", "2"]))
        start = sim.state.model.dump()
        run = lambda line: asyncio.run(sim.control(line))  # noqa: E731
        self.assertEqual(run("config-line vlan 3999 name Rest by port"), ["OK"])
        for line in ("set drop-after-lines 3", "set hold-output 10", "set split-more 1", "set hold-at end",
                     "set start-privileged 1", "set enable-password X", "set page-lines 2"):
            self.assertEqual(run(line), ["OK"], line)
        sim.state.log.append("show arp")
        sim.state.writes = 2
        self.assertNotEqual(sim.state.model.dump(), start)

        self.assertEqual(run("reset"), ["OK"])
        st = sim.state
        self.assertEqual(st.model.dump(), start)
        self.assertEqual(st.saved_config, start)
        self.assertEqual((st.log, st.writes, st.split_more, st.start_privileged, st.enable_password,
                          st.page_lines), ([], 0, False, False, "", 40))
        f = st.faults
        self.assertEqual((f.error_on_line, f.drop_after_lines, f.hold_output, f.fail_password, f.hold_at),
                         (0, 0, 0, False, ""))
        # The configuration mode of the control channel starts afresh too.
        self.assertEqual(run("config-line untagged ethe 1/1/7"), ["ERR Invalid input -> untagged ethe 1/1/7 / Type ? for a list"])



    def test_fault_list_drives_options_set_reset_and_the_interface(self):
        import re
        import fastiron_sim
        from cli import FAULTS, fault_attribute
        on = {bool: True, int: 3, str: "%Insufficient flash space"}
        args = ["--config", DEMO]
        for name, (kind, _) in FAULTS.items():
            args += ["--" + name] + ([] if kind is bool else [str(on[kind])])
        sim = fastiron_sim.Simulator(fastiron_sim.parse_args(args))
        run = lambda line: asyncio.run(sim.control(line))  # noqa: E731
        faults = lambda: {n: getattr(sim.state.faults, fault_attribute(n)) for n in FAULTS}  # noqa: E731
        all_on = {n: on[kind] for n, (kind, _) in FAULTS.items()}
        self.assertEqual(faults(), all_on)
        self.assertEqual(run("reset"), ["OK"])
        self.assertEqual(faults(), {n: kind() for n, (kind, _) in FAULTS.items()})
        for name, (kind, _) in FAULTS.items():
            self.assertEqual(run("set %s %s" % (name, 1 if kind is bool else on[kind])), ["OK"], name)
        self.assertEqual(faults(), all_on)
        self.assertEqual(run("set no-such-fault 1"), ["ERR unknown fault 'no-such-fault'"])
        # sim/INTERFACE.md describes the same faults, in the same order.
        with open(os.path.join(HERE, "INTERFACE.md"), encoding="utf-8") as f:
            section = f.read().split("\n## Fault switches\n")[1].split("\n## ")[0]
        self.assertEqual(re.findall(r"^- `([a-z-]+)", section, re.M), list(FAULTS))


class KeyLogin(unittest.TestCase):
    def test_only_listed_keys_of_the_user(self):
        import tempfile
        import asyncssh
        import fastiron_sim
        right = asyncssh.generate_private_key("ssh-ed25519")
        other = asyncssh.generate_private_key("ssh-ed25519")
        with tempfile.TemporaryDirectory() as folder:
            listed = os.path.join(folder, "authorized_keys")
            with open(listed, "wb") as f:
                f.write(right.export_public_key("openssh"))
            sim = fastiron_sim.Simulator(fastiron_sim.parse_args(
                ["--config", DEMO, "--user", "netz", "--authorized-keys", listed]))
            server = fastiron_sim.SimServer(sim.state, sim.authorized_keys)
            self.assertTrue(server.public_key_auth_supported())
            self.assertTrue(server.validate_public_key("netz", right.convert_to_public()))
            self.assertFalse(server.validate_public_key("netz", other.convert_to_public()))
            self.assertFalse(server.validate_public_key("admin", right.convert_to_public()))
        plain = fastiron_sim.Simulator(fastiron_sim.parse_args(["--config", DEMO]))
        self.assertFalse(fastiron_sim.SimServer(plain.state, plain.authorized_keys).public_key_auth_supported())


if __name__ == "__main__":
    unittest.main()
