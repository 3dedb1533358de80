#!/usr/bin/env python3
"""A small update server on the loopback address for the updater's tests and
for ./run.sh --phonesim.

  update_server.py PORT FOLDER [--slow NAME] [--answer FILE] [--status CODE]

GET /<name> serves FOLDER/<name> (404 when missing) and notes the path in
FOLDER/fetches.log; the file named with
--slow is sent in 16 KiB pieces 50 ms apart, so a test can cancel it on
the way. POST /check answers with the bytes of --answer (an update answer,
text/xml), or with the status --status when it is given, and keeps what was
sent in FOLDER/requests.log (one request per line, newlines removed).
"ready PORT" is printed once the server listens (PORT 0: a free one, printed).
"""
import http.server
import os
import sys
import time

port = int(sys.argv[1])
folder = sys.argv[2]
slow = None
answer = None
status = None
args = sys.argv[3:]
while args:
    option, value, args = args[0], args[1], args[2:]
    if option == "--slow":
        slow = value
    elif option == "--answer":
        answer = value
    elif option == "--status":
        status = int(value)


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
        if name == slow:
            for i in range(0, len(data), 16384):
                try:
                    self.wfile.write(data[i:i + 16384])
                    self.wfile.flush()
                except (BrokenPipeError, ConnectionResetError):
                    return
                time.sleep(0.05)
        else:
            self.wfile.write(data)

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


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
print("ready", server.server_address[1], flush=True)
server.serve_forever()
