#!/usr/bin/python3
"""SMTP server for the tests: STARTTLS required, AUTH LOGIN/PLAIN, messages kept as files.

usage: smtp_test_server.py --cert FILE --key FILE --mailbox FOLDER --port-file FILE

The login is CNM_TEST_SMTP_USER with the password CNM_TEST_SMTP_PASSWORD (from the
environment, never from the command line). It listens on 127.0.0.1 on a free port, which it
writes to the port file once it accepts connections.

Each accepted message goes to MAILBOX/<envelope sender>/<number>.eml, so that tests running at
once keep their messages apart by their sender. Recipients at "rechazo.invalid" are refused.
A test steers its own sender's folder with two files:
  refuse-after  N: messages after the N-th are refused (451 at DATA);
  drop-after    N: after the N-th message the connection is cut at the next MAIL;
  hold-after    N: after the N-th message the next MAIL gets no answer, and the file "held"
                appears, so that a test can stop the sender at a known point; removing the
                file lets the sender go on.
"""

import argparse
import asyncio
import os
import re
import signal
import ssl
import sys
import warnings
from pathlib import Path

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

# aiosmtpd warns about its own use of a deprecated attribute on every login.
warnings.filterwarnings("ignore", "Session.login_data")

REFUSED_DOMAIN = "@rechazo.invalid"
SENDER_PATTERN = re.compile(r"^[A-Za-z0-9._+-]+@[A-Za-z0-9.-]+$")


def control_value(folder: Path, name: str):
    try:
        return int((folder / name).read_text().strip())
    except (OSError, ValueError):
        return None


class Mailbox:
    def __init__(self, root: Path):
        self.root = root

    def folder_of(self, sender: str) -> Path:
        return self.root / sender.lower()

    def stored(self, folder: Path) -> int:
        return len(list(folder.glob("*.eml"))) if folder.is_dir() else 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        if not SENDER_PATTERN.match(address):
            return "553 sender not accepted here"
        folder = self.folder_of(address)
        limit = control_value(folder, "drop-after")
        if limit is not None and self.stored(folder) >= limit:
            server.transport.abort()
            return "421 going away"
        limit = control_value(folder, "hold-after")
        if limit is not None and self.stored(folder) >= limit:
            (folder / "held").touch()
            for _ in range(36000):  # an hour at most
                if control_value(folder, "hold-after") is None:
                    break
                await asyncio.sleep(0.1)
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith(REFUSED_DOMAIN):
            return "550 mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        folder = self.folder_of(envelope.mail_from)
        limit = control_value(folder, "refuse-after")
        stored = self.stored(folder)
        if limit is not None and stored >= limit:
            return "451 try again later"
        folder.mkdir(parents=True, exist_ok=True)
        # Written under a temporary name and renamed, so that a reader never sees half of one.
        name = folder / f"{stored + 1:06d}.eml"
        partial = folder / f".{stored + 1:06d}.part"
        partial.write_bytes(envelope.original_content)
        partial.rename(name)
        return "250 Message accepted"


class Authenticator:
    def __init__(self, user: str, password: str):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == self.user
              and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False)


async def serve(arguments, user, password):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(arguments.cert, arguments.key)
    mailbox = Mailbox(Path(arguments.mailbox))
    authenticator = Authenticator(user, password)

    def session():
        return SMTP(mailbox, hostname="localhost", tls_context=context, require_starttls=True,
                    auth_required=True, auth_require_tls=True, authenticator=authenticator,
                    auth_exclude_mechanism=["CRAM-MD5"], timeout=60)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(session, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    port_file = Path(arguments.port_file)
    partial = port_file.with_suffix(".part")
    partial.write_text(f"{port}\n")
    partial.rename(port_file)
    stop = asyncio.Event()
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(signal_number, stop.set)
    await stop.wait()
    server.close()
    await server.wait_closed()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--cert", "--key", "--mailbox", "--port-file"):
        parser.add_argument(option, required=True)
    arguments = parser.parse_args()
    user = os.environ.get("CNM_TEST_SMTP_USER", "")
    password = os.environ.get("CNM_TEST_SMTP_PASSWORD", "")
    if not user or not password:
        sys.exit("smtp_test_server: CNM_TEST_SMTP_USER and CNM_TEST_SMTP_PASSWORD are required")
    asyncio.run(serve(arguments, user, password))


if __name__ == "__main__":
    main()
