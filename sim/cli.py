"""The FastIron command line of the simulated stack: one CliSession per SSH
session. Echoes typed characters like the switch (line ends as CR LF), keeps
the modes (user, privileged, configuration and its sub-modes), pages long
outputs with "--More--" until "skip-page-display", and runs show commands,
configuration lines and "write memory" against the shared model.
"""

import asyncio

import hostile
import outputs
from model import Cursor, _kw, tokenize

MORE_PROMPT = "--More--, next page: Space, next line: Return key, quit: Control-c"
# Erases the paging prompt on a terminal: carriage return, clear line.
MORE_ERASE = "\r\x1b[K"
MASKED = "********"
# With split_more on, a prompt cut at this position or later waits for the client's key
# before its rest is written, as if the rest were held up on the way.
MORE_WORD = len("--More--")


# The fault switches, the one list of them: name -> (type, help). Each is the command-line
# option "--<name>" and the control command "set <name> <value>"; sim/INTERFACE.md says what
# each one does. int: a number (0 = off); bool: on/off (1/0 with "set", a flag on the command
# line); str: a text ("" = off).
FAULTS = {
    "fail-password": (bool, "every password rejected, enable and in-band passwords too"),
    "error-on-line": (int, "the N-th configuration line fails"),
    "ignore-line": (int, "the N-th configuration line gets no answer and changes nothing"),
    "drop-after-lines": (int, "the connection drops at the N-th line typed"),
    "stall-on-line": (int, "the N-th line typed gets no answer and no prompt"),
    "slow-ms": (int, "output in small chunks with N ms pauses"),
    "hold-output": (int, "show commands write only their first N bytes"),
    "flood-output": (bool, "show commands write without end and never prompt"),
    "refuse-write-memory": (bool, '"write memory" fails and saves nothing'),
    "write-memory-answer": (str, '"write memory" answers exactly this text and saves nothing'),
    "hold-at": (str, 'the first line typed that equals this text waits unanswered until "release"'),
    "config-answer": (str, '"show running-config" answers exactly this text ("\\n": a line end, "-": nothing)'),
    "lookalike-at": (str, "a prompt-shaped line and a pause inside an output: config, port-name or lldp"),
}


def fault_attribute(name):
    return name.replace("-", "_")


class Faults:
    """Fault switches (FAULTS); new sessions and configuration modes read them."""

    def __init__(self):
        for name, (kind, _) in FAULTS.items():
            setattr(self, fault_attribute(name), kind())


class SimState:
    """Everything the sessions share: the model, options, faults, the log."""

    def __init__(self, model, configurator, opts):
        self.model = model
        self.configurator = configurator
        self.user = opts.user
        self.password = opts.password
        self.enable_password = opts.enable_password
        self.start_privileged = opts.start_privileged
        self.inband_login = opts.inband_login
        self.page_lines = max(1, opts.page_lines)
        self.split_more = False     # paging prompts written in two pieces, see CliSession.paged
        # A banner line after which the banner pauses (see CliSession.banner_pause); "" = none.
        self.banner_line = ""
        self.faults = Faults()
        self.released = asyncio.Event()     # set by "release": a held line is answered
        self.texts = {}             # "status"/"mac"/"arp"/"lldp" -> fixed output text
        # Units still in the configuration whose ports the port status leaves out, as when a
        # unit has dropped out of the stack.
        self.unreachable_units = set(getattr(opts, "unreachable_unit", None) or [])
        self.log = []
        self.writes = 0
        self.saved_config = model.dump()    # the startup configuration "write memory" replaces


class _Dropped(Exception):
    pass


class CliSession:
    def __init__(self, state, process):
        self.st = state
        self.model = state.model
        self.proc = process
        self.inbuf = bytearray()
        self.pos = 0
        self.skip_lf = False
        self.out = []
        self.level = "user"
        self.cursor = Cursor()
        self.skip_page = False
        self.lines_received = 0
        self.config_lines = 0
        self.split_more = state.split_more
        self.more_prompts = 0
        f = state.faults
        self.slow_ms = f.slow_ms
        self.drop_after = f.drop_after_lines
        self.error_on = f.error_on_line
        self.ignore_on = f.ignore_line
        self.fail_password = f.fail_password
        self.stall_on = f.stall_on_line
        self.hold_output = f.hold_output
        self.hold_at = f.hold_at

    # ------------------------------------------------------------ output

    def emit(self, text):
        self.out.append(text.replace("\n", "\r\n").encode("utf-8"))

    def emit_raw(self, data):
        self.out.append(data)

    async def flush(self):
        if not self.out:
            return
        data = b"".join(self.out)
        self.out = []
        if self.slow_ms > 0:
            for i in range(0, len(data), 256):
                self.proc.stdout.write(data[i:i + 256])
                await self.proc.stdout.drain()
                await asyncio.sleep(self.slow_ms / 1000.0)
        else:
            self.proc.stdout.write(data)
            await self.proc.stdout.drain()

    # ------------------------------------------------------------ input

    async def _next_byte(self):
        while True:
            if self.pos >= len(self.inbuf):
                await self.flush()
                self.inbuf = bytearray()
                self.pos = 0
                while True:
                    try:
                        data = await self.proc.stdin.read(65536)
                        break
                    except Exception as e:      # window size changes and the like
                        if type(e).__name__ == "TerminalSizeChanged":
                            continue
                        raise EOFError() from e
                if not data:
                    raise EOFError()
                self.inbuf += data
            b = self.inbuf[self.pos]
            self.pos += 1
            if self.skip_lf:
                self.skip_lf = False
                if b == 0x0a:
                    continue
            if b == 0x0d:
                self.skip_lf = True
            return b

    async def read_line(self, echo=True):
        """One typed line, echoed unless it is a password; the line end echoes as CR LF."""
        line = bytearray()
        echo_buf = bytearray()
        while True:
            # Take all plain characters that are already buffered in one go.
            start = self.pos
            buf = self.inbuf
            n = len(buf)
            i = start
            if not self.skip_lf:
                while i < n and 0x20 <= buf[i] != 0x7f:
                    i += 1
                if i > start:
                    chunk = buf[start:i]
                    line += chunk
                    if echo:
                        echo_buf += chunk
                    self.pos = i
                    continue
            if echo_buf:
                self.emit_raw(bytes(echo_buf))
                echo_buf = bytearray()
            b = await self._next_byte()
            if b in (0x0d, 0x0a):
                self.emit("\n")
                return line.decode("utf-8", errors="replace")
            if b in (0x08, 0x7f):
                if line:
                    # drop a whole UTF-8 character
                    while line and (line[-1] & 0xc0) == 0x80:
                        line.pop()
                    if line:
                        line.pop()
                    if echo:
                        self.emit_raw(b"\x08 \x08")
                continue
            if b in (0x15, 0x17):
                # Ctrl-U erases the line typed so far, Ctrl-W the last word (and the blanks after it)
                erased = 0
                if b == 0x15:
                    erased = len(line.decode("utf-8", errors="replace"))
                    line = bytearray()
                else:
                    text = line.decode("utf-8", errors="replace")
                    kept = text.rstrip(" ")
                    kept = kept[:len(kept) - len(kept.split(" ")[-1])]
                    erased = len(text) - len(kept)
                    line = bytearray(kept.encode("utf-8"))
                if echo and erased:
                    self.emit_raw(b"\x08" * erased + b" " * erased + b"\x08" * erased)
                continue
            if b == 0x03:
                self.emit("^C\n")
                return ""
            if b >= 0x20:
                line.append(b)
                if echo:
                    echo_buf.append(b)
            # other control characters (tab, escape, ...) are dropped

    async def wait_for_input(self):
        """Waits until the client has typed something, without taking it."""
        while self.pos >= len(self.inbuf):
            await self.flush()
            self.inbuf = bytearray()
            self.pos = 0
            try:
                data = await self.proc.stdin.read(65536)
            except Exception as e:
                if type(e).__name__ == "TerminalSizeChanged":
                    continue
                raise EOFError() from e
            if not data:
                raise EOFError()
            self.inbuf += data

    async def read_key(self):
        return await self._next_byte()

    # ------------------------------------------------------------ session

    def prompt(self):
        name = self.model.hostname
        if self.level == "user":
            return name + ">"
        if self.level == "priv":
            return name + "#"
        return name + self.cursor.suffix(self.model) + "#"

    def log(self, text):
        self.st.log.append(text)

    async def run(self):
        try:
            if self.proc.command:
                self.level = "priv"
                self.skip_page = True
                await self.command(self.proc.command.strip())
                await self.flush()
                self.proc.exit(0)
                return
            if self.st.banner_line and not self.st.inband_login:
                await self.banner_pause()
            if self.st.inband_login and not await self.inband_login():
                await self.flush()
                self.proc.exit(1)
                return
            self.level = "priv" if self.st.start_privileged else "user"
            self.emit("\n")
            while True:
                self.emit(self.prompt())
                line = await self.read_line()
                if not line.strip():
                    # An empty line (the client's check that an answer has ended) gets
                    # its prompt only: it is no command, not logged and not counted.
                    continue
                self.log(line)
                self.lines_received += 1
                if self.drop_after and self.lines_received >= self.drop_after:
                    raise _Dropped()
                if self.stall_on and self.lines_received == self.stall_on:
                    # A hung switch: the line gets no answer and no prompt, input is
                    # swallowed, the connection stays open until the client ends it.
                    await self.flush()
                    while True:
                        await self._next_byte()
                if self.hold_at and line.strip() == self.hold_at:
                    # A switch busy with a line: it waits unanswered, with the rest of the
                    # input, until the control channel says "release"; once a session.
                    self.hold_at = ""
                    await self.flush()
                    await self.st.released.wait()
                if not await self.command(line.strip()):
                    await self.flush()
                    self.proc.exit(0)
                    return
        except _Dropped:
            self.proc.channel.get_connection().abort()
        except (EOFError, OSError, ConnectionError):
            pass
        except Exception as e:      # keep the server alive whatever a session does
            if type(e).__module__.startswith("asyncssh"):
                return
            raise

    async def banner_pause(self):
        """A banner whose first burst ends in the set banner line (no line end after it),
        then a pause of 300 ms, then the rest of the banner."""
        self.emit("\nRuckus ICX - authorised access only\n" + self.st.banner_line)
        await self.flush()
        await asyncio.sleep(0.3)
        self.emit("\nAll sessions are logged.\n")

    async def inband_login(self):
        if self.st.banner_line:
            await self.banner_pause()
        else:
            self.emit("\n########################################################################\n"
                      "#            Ruckus ICX - authorised access only                       #\n"
                      "########################################################################\n")
            await self.flush()
            await asyncio.sleep(0.3)
        self.emit("All sessions are logged. Disconnect now if you are not an authorised user.\n\n")
        for _ in range(3):
            self.emit("User Name:")
            user = await self.read_line()
            self.log(user)
            self.emit("Password:")
            password = await self.read_line(echo=False)
            self.log(MASKED)
            if (not self.fail_password and user == self.st.user and password == self.st.password):
                self.emit("User login successful.\n")
                return True
            self.emit("Error - Incorrect username or password.\n")
        self.emit("Too many failed login attempts.\n")
        return False

    async def ask_password(self):
        self.emit("Password:")
        pw = await self.read_line(echo=False)
        self.log(MASKED)
        return pw

    # ------------------------------------------------------------ commands

    async def command(self, line):
        """Runs one line; False when the session ends."""
        if not line:
            return True
        if self.level == "config":
            return await self.config_command(line)
        toks = tokenize(line)
        words = [t for t, _ in toks]
        w0 = words[0].lower()
        if _kw(w0, "exit", 2) or _kw(w0, "logout", 3) or w0 == "quit":
            return False
        if _kw(w0, "enable", 2) and len(words) == 1:
            if self.level == "user":
                expected = self.st.enable_password or self.st.password
                pw = await self.ask_password()
                if not self.fail_password and pw == expected:
                    self.level = "priv"
                else:
                    self.emit("Error - Incorrect username or password.\n")
            return True
        if _kw(w0, "skip-page-display", 4) and len(words) == 1:
            self.skip_page = True
            self.emit("Disable page display mode\n")
            return True
        if _kw(w0, "page-display", 4) and len(words) == 1:
            self.skip_page = False
            self.emit("Enable page display mode\n")
            return True
        if _kw(w0, "show", 2):
            await self.show(line, toks)
            return True
        if self.level == "priv":
            if _kw(w0, "configure", 4) and len(words) == 2 and _kw(words[1], "terminal", 1):
                self.level = "config"
                self.cursor = Cursor()
                self.config_lines = 0
                return True
            if self.write_memory(words):
                return True
            if _kw(w0, "disable", 4) and len(words) == 1:
                self.level = "user"
                return True
        self.emit("Invalid input -> %s\nType ? for a list\n" % line)
        return True

    def write_memory(self, words):
        if len(words) == 2 and _kw(words[0], "write", 2) and _kw(words[1], "memory", 3):
            self.st.writes += 1
            if self.st.faults.write_memory_answer:
                self.emit(self.st.faults.write_memory_answer + "\n")
            elif self.st.faults.refuse_write_memory:
                self.emit("Error - Write to flash failed, startup-config not saved.\n")
            else:
                self.st.saved_config = self.model.dump()
                self.emit("Write startup-config done.\n")
            return True
        return False

    async def config_command(self, line):
        self.config_lines += 1
        n = self.config_lines
        if self.error_on and n == self.error_on:
            self.emit("Error - Command \"%s\" could not be executed\n" % line)
            return True
        toks = tokenize(line)
        words = [t for t, _ in toks]
        if _kw(words[0], "show", 2):
            await self.show(line, toks)
            return True
        if self.write_memory(words):
            return True
        if self.ignore_on and n == self.ignore_on:
            _, leave = self.st.configurator.apply(self.cursor, line, commit=False)
        else:
            answer, leave = self.st.configurator.apply(self.cursor, line)
            if answer:
                self.emit(answer + "\n")
        if leave:
            self.level = "priv"
        return True

    async def show(self, line, toks):
        words = [t.lower() for t, _ in toks]
        if len(words) < 2:
            self.emit("Incomplete command.\n")
            return
        w1 = words[1]
        model = self.model
        texts = self.st.texts
        text = None
        if _kw(w1, "running-config", 3) and self.level != "user":
            text = model.dump()
            if self.st.faults.config_answer:
                text = hostile.config_answer(self.st.faults.config_answer)
        elif _kw(w1, "interfaces", 3) and len(words) >= 3 and _kw(words[2], "brief", 2):
            text = outputs.without_units(texts.get("status") or outputs.interfaces_brief(model),
                                         self.st.unreachable_units)
        elif _kw(w1, "mac-address", 3):
            text = texts.get("mac") or outputs.mac_table(model)
        elif _kw(w1, "arp", 3):
            text = texts.get("arp") or outputs.arp_table(model)
        elif _kw(w1, "lldp", 3) and len(words) >= 3 and _kw(words[2], "neighbors", 3):
            text = texts.get("lldp") or outputs.lldp_detail(model)
        elif _kw(w1, "version", 3):
            text = ("  Copyright (c) Ruckus Networks, Inc. All rights reserved.\n"
                    "    UNIT 1: compiled on Mar  1 2023 at 19:28:14 labeled as SPR08095h\n"
                    "  SW: Version 08.0.95hT213\n"
                    "  HW: Stackable ICX7450-48P\n")
        if text is None:
            pos = toks[1][1]
            self.emit("Invalid input -> %s\nType ? for a list\n" % line[pos:])
            return
        if self.st.faults.flood_output:
            # A switch gone wild: output without end and without a prompt, until the client
            # goes away.
            block = ("x" * 1023 + "\r\n").encode("ascii") * 64
            while True:
                self.proc.stdout.write(block)
                await self.proc.stdout.drain()
        if self.hold_output > 0:
            # Only the first bytes, then nothing until the client types again (a stalled
            # switch for time-out tests); the rest of the output is dropped.
            self.emit_raw(text.replace("\n", "\r\n").encode("utf-8")[:self.hold_output])
            await self.wait_for_input()
            self.emit("\n")
            return
        split = hostile.split_at_lookalike(self.st.faults.lookalike_at, text, self.prompt())
        if split:
            await hostile.write_with_pause(self, *split)
            return
        await self.paged(text)

    async def paged(self, text):
        if text.endswith("\n"):
            text = text[:-1]
        lines = text.split("\n")
        page = self.st.page_lines
        if self.skip_page or len(lines) <= page:
            self.emit(text + "\n")
            return
        i = page
        self.emit("\n".join(lines[:i]) + "\n")
        while i < len(lines):
            key = await self.more_prompt()
            self.emit(MORE_ERASE)
            if key in (0x03, ord("q"), ord("Q")):
                return
            step = 1 if key in (0x0d, 0x0a) else page
            self.emit("\n".join(lines[i:i + step]) + "\n")
            i += step

    async def more_prompt(self):
        """Writes the paging prompt and returns the key that answers it. With split_more
        the n-th prompt of the session comes in two pieces cut after its n-th character
        (cycling through every position), the way a network may deliver it."""
        if not self.split_more:
            self.emit(MORE_PROMPT)
            return await self.read_key()
        self.more_prompts += 1
        cut = 1 + (self.more_prompts - 1) % (len(MORE_PROMPT) - 1)
        self.emit(MORE_PROMPT[:cut])
        if cut >= MORE_WORD:
            key = await self.read_key()
            self.emit(MORE_PROMPT[cut:])
            return key
        await self.flush()
        await asyncio.sleep(0.02)
        self.emit(MORE_PROMPT[cut:])
        return await self.read_key()
