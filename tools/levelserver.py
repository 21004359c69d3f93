#!/usr/bin/env python3
"""A small level server on this machine, to try the game's level of the day
and its news page.

    tools/levelserver.py [--port 8480] [--root build-run/bin/data/server]

--port 0 takes a free port, which the first line printed names.

The game asks GET /level?date=ID&version=...[&uid=...] and gets the reply
"url,<level address>,today,<date>,seconds-to-next,<seconds>,error,0" (with
"uid,<new id>" for a player without one), then fetches the level, which the
build left encrypted in ROOT/levels/ID.lua. An unknown level gets
"error,1,error-message,...". /news.html and /news_de.html are the news page
in English and German, /news.png its picture. The server listens
on 127.0.0.1 only; the game's default address is http://127.0.0.1:8480
(settings field "levelServer" to change it).
"""

import argparse
import datetime
import http.server
import os
import re
import secrets
import urllib.parse

LEVEL_ID = re.compile(r"[A-Za-z0-9_-]{1,64}")
# The news page's files, by path, with their types.
NEWS_FILES = {"/news.html": "text/html; charset=utf-8", "/news_de.html": "text/html; charset=utf-8",
              "/news.png": "image/png"}


def make_handler(root):
    class Handler(http.server.BaseHTTPRequestHandler):
        def reply(self, status, body, content_type="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def serve_file(self, path, content_type):
            try:
                with open(path, "rb") as f:
                    self.reply(200, f.read(), content_type)
            except OSError:
                self.reply(404, b"not found")

        def level_reply(self, query):
            level = query.get("date", [""])[0]
            if not LEVEL_ID.fullmatch(level) or not os.path.isfile(os.path.join(root, "levels", level + ".lua")):
                return "error,1,error-message,There is no level " + re.sub(r"[^A-Za-z0-9_-]", "?", level)
            now = datetime.datetime.now()
            midnight = datetime.datetime.combine(now.date() + datetime.timedelta(days=1), datetime.time())
            host = self.headers.get("Host", "127.0.0.1:%d" % self.server.server_address[1])
            fields = ["url", "http://%s/levels/%s.lua" % (host, level), "today", now.date().isoformat(),
                      "seconds-to-next", str(int((midnight - now).total_seconds())), "error", "0"]
            if not query.get("uid", [""])[0]:
                fields += ["uid", secrets.token_hex(8)]
            return ",".join(fields)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            if url.path == "/level":
                self.reply(200, self.level_reply(urllib.parse.parse_qs(url.query)).encode())
            elif url.path in NEWS_FILES:
                self.serve_file(os.path.join(root, url.path.lstrip("/")), NEWS_FILES[url.path])
            elif url.path.startswith("/levels/") and url.path.endswith(".lua") and \
                    LEVEL_ID.fullmatch(url.path[len("/levels/"):-len(".lua")]):
                self.serve_file(os.path.join(root, url.path.lstrip("/")), "application/octet-stream")
            else:
                self.reply(404, b"not found")

    return Handler


def main():
    parser = argparse.ArgumentParser(description="The game's level server, on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=8480,
                        help="the port on 127.0.0.1 (8480, the game's default; 0 for any free one)")
    parser.add_argument("--root", default="build-run/bin/data/server",
                        help="the folder with news.html and levels/ (the build's bin/data/server)")
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error("--port must be from 0 to 65535")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args.root))
    print("Serving levels and news from %s on http://127.0.0.1:%d" % (args.root, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
