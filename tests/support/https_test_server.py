#!/usr/bin/env python3
"""A local HTTPS server for the recovery-drive tests: serves a folder over
TLS on 127.0.0.1, on a port it picks and prints ("port N"). /to-http/NAME
redirects to plain http, /to-https/NAME to this server's https address of
NAME.

Usage: https_test_server.py FOLDER CERT KEY"""
import http.server
import ssl
import sys

root, cert, key = sys.argv[1:4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)

    def log_message(self, *a):
        pass

    def do_GET(self):
        for prefix, scheme in (('/to-http/', 'http'), ('/to-https/', 'https')):
            if self.path.startswith(prefix):
                self.send_response(302)
                self.send_header('Location', '%s://127.0.0.1:%d/%s'
                                 % (scheme, self.server.server_port, self.path[len(prefix):]))
                self.send_header('Content-Length', '0')
                self.end_headers()
                return
        super().do_GET()


server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print('port', server.server_port, flush=True)
server.serve_forever()
