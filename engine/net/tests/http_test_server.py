#!/usr/bin/python3
"""A loopback HTTP/1.1 server the HTTP client's tests script and watch.

It listens on 127.0.0.1 on a port the system picks and prints "port N". The test then sends
commands on stdin, one JSON object a line, and reads one reply line per command on stdout
("requests" replies with one line per request and a closing "end"). Strings in commands and
replies are hex-encoded bytes, so neither side has to escape anything.

Every request is appended to a JSONL log as it arrives, multipart bodies parsed with the
email parser. The server exits when stdin closes or after --lifetime seconds, whichever comes
first; requests beyond --max-requests get 503.

Commands:
  {"op": "respond", "path": P, "status": 200, "body": B, "delay_ms": 0, "chunk_ms": 0,
   "held": false, "headers": [[NAME, VALUE], ...], "any_query": false, "once": false}  how
      path P is answered from now on; delay_ms waits before the status line, chunk_ms between
      1 KiB pieces of the body, a held answer waits for "release"; any_query answers P with
      whatever query follows it (an answer for the whole path wins); a once answer is used by
      one request only, before the standing one, once answers in the order given
  {"op": "release", "path": P}
  {"op": "wait", "count": N, "timeout_ms": T}       "ok N" once N requests arrived, else
                                                    "timeout M"
  {"op": "requests"}  one line per request: "req METHOD PATH NHEADERS (NAME VALUE)* BODY NPARTS
      (NAME ISFILE FILENAME CONTENTTYPE CONTENTS)*", every string hex, "-" for empty
"""

import argparse
import base64
import email.parser
import email.policy
import http.server
import json
import os
import socketserver
import ssl
import sys
import threading
import time

CHUNK = 1024


def hexed(data):
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    return data.hex() if data else "-"


def unhexed(text):
    return bytes.fromhex(text) if text else b""


class Script:
    """What the test asked for, and what the server got; shared by every handler thread."""

    def __init__(self, log_path, max_requests):
        self.lock = threading.Condition()
        self.answers = {}
        self.once = {}
        self.released = set()
        self.requests = []
        self.max_requests = max_requests
        self.log = open(log_path, "a", encoding="utf-8")

    def answer_for(self, path):
        with self.lock:
            bare = path.split("?", 1)[0]
            for key in (path, bare + "?*"):
                if self.once.get(key):
                    return self.once[key].pop(0)
                if key in self.answers:
                    return self.answers[key]
            return None

    def record(self, entry):
        with self.lock:
            self.requests.append(entry)
            number = len(self.requests)
            self.log.write(json.dumps(logged(entry)) + "\n")
            self.log.flush()
            self.lock.notify_all()
            return number

    def wait_released(self, path):
        keys = (path, path.split("?", 1)[0] + "?*")
        with self.lock:
            self.lock.wait_for(lambda: any(key in self.released for key in keys))


def parse_parts(content_type, body):
    if not content_type.lower().startswith("multipart/"):
        return []
    head = b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n"
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + body)
    parts = []
    for part in message.iter_parts():
        filename = part.get_filename()
        parts.append(
            {
                "name": part.get_param("name", header="content-disposition") or "",
                "is_file": filename is not None,
                "filename": filename or "",
                "content_type": part.get("Content-Type", ""),
                "contents": part.get_payload(decode=True) or b"",
            }
        )
    return parts


def logged(entry):
    """The JSON form of a request: text as text, bytes as base64."""
    return {
        "method": entry["method"],
        "path": entry["path"],
        "headers": entry["headers"],
        "body": base64.b64encode(entry["body"]).decode("ascii"),
        "parts": [
            dict(part, contents=base64.b64encode(part["contents"]).decode("ascii"))
            for part in entry["parts"]
        ],
    }


def described(entry):
    fields = ["req", hexed(entry["method"]), hexed(entry["path"]), str(len(entry["headers"]))]
    for name, value in entry["headers"]:
        fields += [hexed(name), hexed(value)]
    fields += [hexed(entry["body"]), str(len(entry["parts"]))]
    for part in entry["parts"]:
        fields += [
            hexed(part["name"]),
            "1" if part["is_file"] else "0",
            hexed(part["filename"]),
            hexed(part["content_type"]),
            hexed(part["contents"]),
        ]
    return " ".join(fields)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def answer(self):
        script = self.server.script
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": list(self.headers.items()),
            "body": body,
            "parts": parse_parts(self.headers.get("Content-Type", ""), body),
        }
        if script.record(entry) > script.max_requests:
            self.send_plain(503, b"request cap reached")
            return
        answer = script.answer_for(self.path)
        if answer is None:
            self.send_plain(404, b"not found")
            return
        if answer["held"]:
            script.wait_released(self.path)
        time.sleep(answer["delay_ms"] / 1000.0)
        try:
            self.send_response(answer["status"])
            for name, value in answer["headers"]:
                self.send_header(name, value)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(answer["body"])))
            self.end_headers()
            if answer["chunk_ms"] <= 0:
                self.wfile.write(answer["body"])
                return
            for start in range(0, len(answer["body"]), CHUNK):
                self.wfile.write(answer["body"][start : start + CHUNK])
                self.wfile.flush()
                time.sleep(answer["chunk_ms"] / 1000.0)
        except (BrokenPipeError, ConnectionResetError):
            # The client gave up on the transfer.
            self.close_connection = True

    def send_plain(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def __init__(self, script, tls):
        self.script = script
        self.tls = tls
        super().__init__(("127.0.0.1", 0), Handler)

    def finish_request(self, request, client_address):
        # The handshake runs on the connection's own thread, so a client that refuses the
        # certificate stalls nobody else.
        if self.tls is not None:
            request.settimeout(10)
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
            request.settimeout(None)
        try:
            super().finish_request(request, client_address)
        finally:
            if self.tls is not None:
                request.close()

    def handle_error(self, request, client_address):
        pass


def run_command(script, command, out):
    op = command["op"]
    if op == "respond":
        answer = {
            "status": int(command.get("status", 200)),
            "body": unhexed(command.get("body", "")),
            "delay_ms": int(command.get("delay_ms", 0)),
            "chunk_ms": int(command.get("chunk_ms", 0)),
            "held": bool(command.get("held", False)),
            "headers": [
                (unhexed(n).decode("latin-1"), unhexed(v).decode("latin-1"))
                for n, v in command.get("headers", [])
            ],
        }
        path = unhexed(command["path"]).decode("latin-1")
        if command.get("any_query", False):
            path = path.split("?", 1)[0] + "?*"
        with script.lock:
            if command.get("once", False):
                script.once.setdefault(path, []).append(answer)
            else:
                script.answers[path] = answer
            script.released.discard(path)
        out.write("ok\n")
    elif op == "release":
        path = unhexed(command["path"]).decode("latin-1")
        with script.lock:
            script.released.add(path)
            script.lock.notify_all()
        out.write("ok\n")
    elif op == "wait":
        count = int(command["count"])
        with script.lock:
            done = script.lock.wait_for(
                lambda: len(script.requests) >= count, command["timeout_ms"] / 1000.0
            )
            seen = len(script.requests)
        out.write(("ok %d\n" if done else "timeout %d\n") % seen)
    elif op == "requests":
        with script.lock:
            lines = [described(entry) for entry in script.requests]
        for line in lines:
            out.write(line + "\n")
        out.write("end\n")
    else:
        out.write("error unknown op\n")
    out.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--lifetime", type=float, default=60.0)
    parser.add_argument("--max-requests", type=int, default=200)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    tls = None
    if args.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)

    script = Script(args.log, args.max_requests)
    server = Server(script, tls)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # The hard lifetime: nothing a test does keeps the server beyond it.
    threading.Timer(args.lifetime, lambda: os._exit(3)).start()

    out = sys.stdout
    out.write("port %d\n" % server.server_address[1])
    out.flush()
    for line in sys.stdin:
        if line.strip():
            run_command(script, json.loads(line), out)
    os._exit(0)


if __name__ == "__main__":
    main()
