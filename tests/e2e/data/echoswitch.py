#!/usr/bin/python3
"""A switch that gives away what it is sent: it asks for a password at one login step,
echoes the answer (whole, cut short or wrapped) and then fails (stalls, hangs up, or refuses
and hangs up). Started like the simulated stack (same options, same "LISTENING" line, "quit"
or the end of its input ends it), so tests start it through the same launcher.

Extra options: --step inband|enable  --echo whole|half|wrapped  --then stall|close|refuse
"""
import argparse
import asyncio
import sys

import asyncssh


def options(argv):
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--user", default="admin")
    p.add_argument("--password-file")
    p.add_argument("--step", choices=["inband", "enable"], default="inband")
    p.add_argument("--echo", choices=["whole", "half", "wrapped"], default="whole")
    p.add_argument("--then", choices=["stall", "close", "refuse"], default="stall")
    opts, _ = p.parse_known_args(argv)
    opts.password = ""
    if opts.password_file:
        with open(opts.password_file, "rb") as f:
            lines = f.read().decode("utf-8").splitlines()
        opts.password = lines[0] if lines else ""
    return opts


class Server(asyncssh.SSHServer):
    def __init__(self, opts):
        self.opts = opts

    def begin_auth(self, username):
        return self.opts.step != "inband"  # in-band: the shell asks itself

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        return username == self.opts.user and password == self.opts.password


async def read_line(process, prompt=None):
    """One typed line, not echoed (the echo is the test's business). An empty line at a
    prompt gets the prompt again, as the switch's own command line does."""
    data = bytearray()
    while True:
        chunk = await process.stdin.read(1)
        if not chunk:
            return None
        if chunk in (b"\r", b"\n"):
            if data:
                return bytes(data)
            if chunk == b"\r" and prompt is not None:
                process.stdout.write(b"\r\n" + prompt)
            continue
        data += chunk


def echo_of(opts, line):
    if opts.echo == "half":
        return line[: max(1, len(line) // 2)]  # the echo stops mid-way
    if opts.echo == "wrapped":
        return line[:5] + b"\r\n" + line[5:] + b"\r\n"
    return line + b"\r\n"


async def session(opts, process):
    out = process.stdout
    try:
        if opts.step == "inband":
            out.write(b"\r\nUser Name:")
            if await read_line(process) is None:
                return
            out.write(b"\r\nPassword:")
        else:
            out.write(b"\r\nECHO-SW>")
            if await read_line(process, b"ECHO-SW>") is None:  # "enable"
                return
            out.write(b"enable\r\nPassword:")
        secret = await read_line(process)
        if secret is None:
            return
        out.write(echo_of(opts, secret))
        if opts.then == "stall":
            await asyncio.sleep(3600)
        elif opts.then == "refuse":
            out.write(b"Error - Incorrect password " + secret + b"\r\n")
        process.exit(1)
    except (asyncssh.Error, OSError, asyncio.CancelledError):
        pass


async def main():
    opts = options(sys.argv[1:])
    key = asyncssh.generate_private_key("ssh-ed25519")
    server = await asyncssh.create_server(
        lambda: Server(opts), opts.host, opts.port, server_host_keys=[key],
        process_factory=lambda p: asyncio.ensure_future(session(opts, p)),
        encoding=None, line_editor=False, allow_scp=False, agent_forwarding=False,
        x11_forwarding=False, login_timeout=30)
    port = server.sockets[0].getsockname()[1]
    print("LISTENING %d ssh-ed25519 255 %s" % (port, key.get_fingerprint("sha256")), flush=True)
    loop = asyncio.get_running_loop()
    while True:
        line = await loop.run_in_executor(None, sys.stdin.readline)
        if not line or line.strip() == "quit":
            break
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
