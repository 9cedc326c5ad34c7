#!/usr/bin/python3
"""Simulated Ruckus ICX (FastIron) switch stack reachable over SSH.

Listens on 127.0.0.1, prints "LISTENING <port> <keytype> <bits> SHA256:..." once
ready, and takes control commands on stdin (dump-config, dump-log, config-line,
set <fault> <value>, rotate-host-key, writes, quit; see sim/README.md).
End of stdin shuts it down, so it never outlives the process that started it.
"""

import argparse
import asyncio
import os
import sys
import threading
import warnings

warnings.filterwarnings("ignore")   # asyncssh's cryptography deprecation notes

import asyncssh  # noqa: E402

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from cli import FAULTS, CliSession, SimState, fault_attribute  # noqa: E402
from model import Configurator, Cursor, Model, decode_bytes  # noqa: E402


def parse_args(argv):
    p = argparse.ArgumentParser(description="Simulated FastIron switch stack over SSH")
    p.add_argument("--config", required=True, help="initial running configuration")
    p.add_argument("--status", help='fixed text of "show interfaces brief"')
    p.add_argument("--mac", help='fixed text of "show mac-address"')
    p.add_argument("--arp", help='fixed text of "show arp"')
    p.add_argument("--lldp", help='fixed text of "show lldp neighbors detail"')
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--host-key", help="OpenSSH private host key (created as ed25519 when missing)")
    p.add_argument("--user", default="admin")
    p.add_argument("--password", default="admin")
    p.add_argument("--password-file",
                   help="read the login password from the first line of this file (overrides --password)")
    p.add_argument("--enable-password", default="")
    p.add_argument("--authorized-keys",
                   help="also accept public-key logins of --user with a key listed in this file "
                        "(OpenSSH public keys, one per line)")
    p.add_argument("--hostname", default=None,
                   help="prompt name (default: the configuration's hostname, else ICX7450-STACK)")
    p.add_argument("--start-privileged", action="store_true")
    p.add_argument("--inband-login", action="store_true")
    p.add_argument("--stacks", type=int, default=1,
                   help="serve this many stacks, each on its own port (hostname suffixed -1, -2, ...)")
    p.add_argument("--page-lines", type=int, default=40)
    for name, (kind, help_text) in FAULTS.items():
        if kind is bool:
            p.add_argument("--" + name, action="store_true", help=help_text)
        else:
            p.add_argument("--" + name, type=kind, default=kind(), help=help_text)
    p.add_argument("--unreachable-unit", type=int, action="append", default=[],
                   help='a configured unit whose ports "show interfaces brief" leaves out (repeatable)')
    opts = p.parse_args(argv)
    if opts.password_file:
        with open(opts.password_file, "rb") as f:
            first = f.read().decode("utf-8").splitlines()
        opts.password = first[0] if first else ""
    return opts


def read_text(path):
    with open(path, "rb") as f:
        return decode_bytes(f.read())


def key_description(key):
    """Key type, bits and fingerprint as plink shows them: ssh-ed25519 255 SHA256:..."""
    alg = key.get_algorithm()
    bits = {"ssh-ed25519": 255, "ssh-ed448": 448, "ecdsa-sha2-nistp256": 256,
            "ecdsa-sha2-nistp384": 384, "ecdsa-sha2-nistp521": 521}.get(alg)
    if bits is None:
        try:
            bits = key.pyca_key.key_size
        except AttributeError:
            bits = 0
    return "%s %d %s" % (alg, bits, key.get_fingerprint("sha256"))


def load_authorized_keys(path):
    """The public keys a client may log in with; none without the option."""
    if not path:
        return []
    return [key.public_data for key in asyncssh.read_public_key_list(path)]


def load_host_key(path):
    if not path:
        return asyncssh.generate_private_key("ssh-ed25519")
    if os.path.exists(path):
        return asyncssh.read_private_key(path)
    key = asyncssh.generate_private_key("ssh-ed25519")
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(key.export_private_key("openssh"))
    return key


class SimServer(asyncssh.SSHServer):
    def __init__(self, state, authorized_keys):
        self.st = state
        self.authorized_keys = authorized_keys

    def begin_auth(self, username):
        # With in-band login the shell asks for user and password itself.
        return not self.st.inband_login

    def password_auth_supported(self):
        return True

    def kbdint_auth_supported(self):
        return False

    def public_key_auth_supported(self):
        return bool(self.authorized_keys)

    def validate_public_key(self, username, key):
        return username == self.st.user and key.public_data in self.authorized_keys

    def validate_password(self, username, password):
        if self.st.faults.fail_password:
            return False
        return username == self.st.user and password == self.st.password


class Stack:
    """One simulated stack: its model, state, host key and listening socket."""

    def __init__(self, opts, start_config, key, hostname):
        self.opts = opts
        self.start_config = start_config
        self.hostname = hostname
        model = Model.from_text(self.start_config, hostname)
        self.state = SimState(model, Configurator(model), opts)
        for name in FAULTS:
            setattr(self.state.faults, fault_attribute(name), getattr(opts, fault_attribute(name)))
        for name in ("status", "mac", "arp", "lldp"):
            path = getattr(opts, name)
            if path:
                self.state.texts[name] = read_text(path).replace("\r", "")
        self.key = key
        self.start_key = key
        self.acceptor = None
        self.control_cursor = Cursor()

    async def handle_process(self, process):
        await CliSession(self.state, process).run()

    async def listen(self, authorized_keys):
        self.acceptor = await asyncssh.create_server(
            lambda: SimServer(self.state, authorized_keys), self.opts.host, self.opts.port
            if self.opts.stacks <= 1 else 0,
            server_host_keys=[self.key], process_factory=self.handle_process,
            encoding=None, line_editor=False, allow_scp=False, agent_forwarding=False,
            x11_forwarding=False, keepalive_interval=0, login_timeout=30)
        return self.acceptor.sockets[0].getsockname()[1]

    def reset(self):
        """Back to the start: the configuration and host key the sim started with, the
        login options of its command line, no faults, empty log, no writes. Sessions
        still open keep what they had."""
        model = Model.from_text(self.start_config, self.hostname)
        fresh = SimState(model, Configurator(model), self.opts)
        fresh.texts = self.state.texts
        self.state.__dict__.update(fresh.__dict__)
        self.control_cursor = Cursor()
        if self.key is not self.start_key:
            self.key = self.start_key
            self.acceptor.update(server_host_keys=[self.key])

    async def control(self, cmd, arg):
        st = self.state
        if cmd == "dump-config":
            return st.model.dump().rstrip("\n").split("\n") + ["OK"]
        if cmd == "dump-saved-config":
            return st.saved_config.rstrip("\n").split("\n") + ["OK"]
        if cmd == "dump-log":
            return ["> " + entry for entry in st.log] + ["OK"]
        if cmd == "clear-log":
            st.log.clear()
            return ["OK"]
        if cmd == "config-line":
            answer, leave = st.configurator.apply(self.control_cursor, arg)
            if answer:
                return ["ERR " + " / ".join(answer.split("\n"))]
            return ["OK"]
        if cmd == "reset":
            self.reset()
            return ["OK"]
        if cmd == "set":
            name, _, value = arg.partition(" ")
            if name == "enable-password":
                st.enable_password = value.strip()
                return ["OK"]
            if name == "banner-line":
                st.banner_line = value.strip()
                return ["OK"]
            kind = FAULTS.get(name, (None,))[0]
            if kind is str:
                setattr(st.faults, fault_attribute(name), value.strip())
                if name == "hold-at":
                    st.released.clear()
                return ["OK"]
            try:
                number = int(value.strip())
            except ValueError:
                return ["ERR bad value %r" % value]
            if kind is not None:
                setattr(st.faults, fault_attribute(name), kind(number))
                return ["OK"]
            if name == "page-lines" and number > 0:
                st.page_lines = number
                return ["OK"]
            flag = {"split-more": "split_more", "start-privileged": "start_privileged",
                    "inband-login": "inband_login"}.get(name)
            if flag is not None:
                setattr(st, flag, bool(number))
                return ["OK"]
            return ["ERR unknown fault %r" % name]
        if cmd == "rotate-host-key":
            self.key = asyncssh.generate_private_key("ssh-ed25519")
            self.acceptor.update(server_host_keys=[self.key])
            return ["KEY " + key_description(self.key), "OK"]
        if cmd == "release":
            st.released.set()
            return ["OK"]
        if cmd == "writes":
            return [str(st.writes), "OK"]
        return None


class Simulator:
    def __init__(self, opts):
        self.opts = opts
        start_config = read_text(opts.config)
        key = load_host_key(opts.host_key)
        self.authorized_keys = load_authorized_keys(opts.authorized_keys)
        count = max(1, opts.stacks)
        self.stacks = []
        for i in range(count):
            hostname = opts.hostname
            if count > 1:
                base = hostname or Model.from_text(start_config).hostname
                hostname = "%s-%d" % (base, i + 1)
            self.stacks.append(Stack(opts, start_config, key, hostname))
        self.out_lock = threading.Lock()
        self.done = None

    @property
    def state(self):
        return self.stacks[0].state

    def say(self, *lines):
        with self.out_lock:
            sys.stdout.write("".join(line + "\n" for line in lines))
            sys.stdout.flush()

    async def main(self):
        self.loop = asyncio.get_running_loop()
        self.done = asyncio.Event()
        ports = [await stack.listen(self.authorized_keys) for stack in self.stacks]
        ready = "LISTENING %d %s" % (ports[0], key_description(self.stacks[0].key))
        if len(ports) > 1:
            ready += " PORTS " + " ".join(str(p) for p in ports)
        self.say(ready)
        threading.Thread(target=self.read_control, daemon=True).start()
        await self.done.wait()
        for stack in self.stacks:
            stack.acceptor.close()

    # ------------------------------------------------------------ control channel

    def read_control(self):
        for raw in sys.stdin.buffer:
            line = raw.decode("utf-8", errors="replace").rstrip("\r\n")
            fut = asyncio.run_coroutine_threadsafe(self.control(line), self.loop)
            try:
                reply = fut.result()
            except Exception as e:     # report, keep serving
                reply = ["ERR %s" % e]
            self.say(*reply)
            if line.strip() == "quit":
                return
        self.loop.call_soon_threadsafe(self.done.set)

    async def control(self, line):
        """One control line. "stack N <command>" addresses stack N (from 1); a command
        without it addresses the first stack, except "reset" and "quit" (every stack)."""
        cmd, _, arg = line.strip().partition(" ")
        arg = arg.strip()
        stack = self.stacks[0]
        if cmd == "stack":
            number, _, rest = arg.partition(" ")
            try:
                index = int(number) - 1
            except ValueError:
                return ["ERR bad stack %r" % number]
            if not 0 <= index < len(self.stacks):
                return ["ERR no stack %r" % number]
            stack = self.stacks[index]
            cmd, _, arg = rest.strip().partition(" ")
            arg = arg.strip()
        elif cmd == "reset":
            for other in self.stacks:
                other.reset()
            return ["OK"]
        if cmd == "quit":
            self.done.set()
            return ["OK"]
        if not cmd:
            return ["ERR empty command"]
        reply = await stack.control(cmd, arg)
        if reply is None:
            return ["ERR unknown command %r" % cmd]
        return reply


def main(argv):
    opts = parse_args(argv)
    try:
        sim = Simulator(opts)
    except (OSError, ValueError) as e:
        sys.stderr.write("fastiron_sim: %s\n" % e)
        return 2
    asyncio.run(sim.main())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
