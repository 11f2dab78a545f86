#!/usr/bin/python3
"""A loopback SMTP server for the mail tests.

Modes: "plain" (no TLS at all), "starttls" (STARTTLS offered; --require-tls
refuses everything but EHLO/STARTTLS before it) and "smtps" (TLS from the
first byte). Every accepted message is stored in --out as msg-N.eml (the raw
bytes) and msg-N.json (envelope plus what Python's own MIME parser makes of
it); every AUTH attempt is appended to auth.jsonl. Prints "ready <port>" once
listening on 127.0.0.1 and stops by itself after --lifetime seconds.
"""

import argparse
import asyncio
import email
import email.header
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def write_atomic(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def decode_header_raw(raw):
    parts = []
    for text, charset in email.header.decode_header(raw):
        if isinstance(text, bytes):
            parts.append(text.decode(charset or "ascii"))
        else:
            parts.append(text)
    return "".join(parts)


class Handler:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, "msg-%d" % self.count)
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.compat32)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            charset = part.get_content_charset()
            parts.append({
                "content_type": part.get_content_type(),
                "charset": charset or "",
                "transfer_encoding": part.get("Content-Transfer-Encoding", ""),
                "disposition": part.get_content_disposition() or "",
                "filename": part.get_filename() or "",
                "text": payload.decode(charset or "latin-1", errors="replace"),
            })
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "auth_login": (session.auth_data.login.decode("utf-8", "replace")
                           if isinstance(session.auth_data, LoginPassword) else ""),
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
            "subject_raw": msg.get("Subject", ""),
            "subject": decode_header_raw(msg.get("Subject", "")),
            "content_type": msg.get_content_type(),
            "parts": parts,
        }
        write_atomic(base + ".eml", raw)
        write_atomic(base + ".json", json.dumps(info).encode("utf-8"))
        return "250 OK"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--mode", choices=["plain", "starttls", "smtps"], default="plain")
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--out", required=True)
    ap.add_argument("--user", default="")
    ap.add_argument("--password", default="")
    ap.add_argument("--require-tls", action="store_true")
    ap.add_argument("--auth-required", action="store_true")
    ap.add_argument("--lifetime", type=float, default=60.0)
    args = ap.parse_args()

    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    handler = Handler(args.out)
    auth_log = os.path.join(args.out, "auth.jsonl")

    def authenticator(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        tls = session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None
        with open(auth_log, "a") as f:
            f.write(json.dumps({"login": login, "tls": tls}) + "\n")
        ok = login == args.user and password == args.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    def factory():
        return SMTP(
            handler,
            hostname="vorsa-test",
            tls_context=context if args.mode == "starttls" else None,
            require_starttls=args.require_tls and args.mode == "starttls",
            authenticator=authenticator,
            auth_required=args.auth_required,
            # Implicit TLS is not seen as TLS by the STARTTLS bookkeeping; a
            # plain server lets the test see whether a client logs in openly.
            auth_require_tls=args.mode == "starttls",
            timeout=30,
        )

    async def serve():
        loop = asyncio.get_running_loop()
        server = await loop.create_server(
            factory, host="127.0.0.1", port=0,
            ssl=context if args.mode == "smtps" else None)
        port = server.sockets[0].getsockname()[1]
        print("ready %d" % port, flush=True)
        await asyncio.sleep(args.lifetime)
        server.close()

    asyncio.run(serve())


if __name__ == "__main__":
    sys.exit(main())
