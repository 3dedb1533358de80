#!/usr/bin/env python3
"""A small update server on the loopback address for the updater's tests and
for ./run.sh --phonesim.

  update_server.py PORT FOLDER [--held NAME] [--answer FILE] [--status CODE] [--parent PID]

GET /<name> serves FOLDER/<name> (404 when missing) and notes the path in
FOLDER/fetches.log. The file named with --held is sent up to its half, then
a byte a second (so the client never takes it for a stalled server) for as
long as the client stays: its download is under way until the test ends
it, however long the test takes to, and never comes whole.
POST /check answers with the bytes of --answer (an update answer,
text/xml), or with the status --status when it is given, and keeps what was
sent in FOLDER/requests.log (one request per line, newlines removed).
"ready PORT" is printed once the server listens (PORT 0: a free one, printed).
With --parent the server ends once process PID is no longer its parent: a
test program that was killed leaves no server holding its output open.
"""
import http.server
import os
import select
import socket
import sys
import threading
import time

port = int(sys.argv[1])
folder = sys.argv[2]
held = None
answer = None
status = None
parent = None
args = sys.argv[3:]
while args:
    option, value, args = args[0], args[1], args[2:]
    if option == "--held":
        held = value
    elif option == "--answer":
        answer = value
    elif option == "--status":
        status = int(value)
    elif option == "--parent":
        parent = int(value)


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(os.path.join(folder, "fetches.log"), "a") as log:
            log.write(self.path + "\n")
        name = self.path.lstrip("/")
        path = os.path.join(folder, name)
        if "/" in name or not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if name == held:
            self.hold(data)
        else:
            self.wfile.write(data)

    def hold(self, data):
        sent = len(data) // 2
        try:
            self.wfile.write(data[:sent])
            self.wfile.flush()
            while True:
                readable, _, _ = select.select([self.connection], [], [], 1.0)
                # The client asks nothing more: readable means it has gone.
                if readable and not self.connection.recv(1, socket.MSG_PEEK):
                    return
                if not readable and sent < len(data) - 1:
                    self.wfile.write(data[sent:sent + 1])
                    self.wfile.flush()
                    sent += 1
        except (BrokenPipeError, ConnectionResetError):
            return

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(os.path.join(folder, "requests.log"), "ab") as log:
            log.write(self.path.encode() + b" " + body.replace(b"\r", b"").replace(b"\n", b"") + b"\n")
        if status is not None:
            self.send_error(status)
            return
        data = open(answer, "rb").read() if answer else b""
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def end_with_parent():
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


if parent is not None:
    threading.Thread(target=end_with_parent, daemon=True).start()
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
print("ready", server.server_address[1], flush=True)
server.serve_forever()
