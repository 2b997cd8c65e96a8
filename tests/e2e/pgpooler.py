"""A stand-in for a connection pooler in front of the test PostgreSQL that refuses the "options"
start-up parameter, as PgBouncer and others do ("unsupported startup parameter: options"). A
start-up message without it is passed on, and from then on every byte goes through unchanged in
both directions."""

import socket
import struct
import threading

from mongoproxy import _read_exactly

SSL_REQUEST = 80877103
GSSENC_REQUEST = 80877104
PROTOCOL_3 = 196608


def _startup_parameters(body):
    """The name/value pairs of a start-up message body (after length and protocol)."""
    parts = body.split(b"\0")
    names = parts[0:-2:2]
    values = parts[1:-1:2]
    return dict(zip((n.decode() for n in names), (v.decode() for v in values)))


def _error_response(message):
    fields = b"".join(code + text.encode() + b"\0" for code, text in
                      ((b"S", "FATAL"), (b"V", "FATAL"), (b"C", "08P01"), (b"M", message)))
    body = fields + b"\0"
    return b"E" + struct.pack("!i", len(body) + 4) + body


class RefusingPooler:
    """Listens on a free loopback port (port) and forwards to host:upstream_port."""

    def __init__(self, host, upstream_port):
        self.host = host
        self.upstream_port = upstream_port
        self.refused = 0  # start-up messages refused for their "options"
        self.passed = 0   # start-up messages passed on
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", 0))
        self._listener.listen(16)
        self.port = self._listener.getsockname()[1]
        self._lock = threading.Lock()
        self._closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def close(self):
        self._closed = True
        self._listener.close()

    def _accept(self):
        while not self._closed:
            try:
                client, _ = self._listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(client,), daemon=True).start()

    def _serve(self, client):
        try:
            while True:
                length = struct.unpack("!i", _read_exactly(client, 4))[0]
                body = _read_exactly(client, length - 4)
                code = struct.unpack("!i", body[:4])[0]
                if code in (SSL_REQUEST, GSSENC_REQUEST):
                    client.sendall(b"N")  # no encryption here: the start-up message follows
                    continue
                break
            if code != PROTOCOL_3:
                client.close()
                return
            if "options" in _startup_parameters(body[4:]):
                with self._lock:
                    self.refused += 1
                client.sendall(_error_response("unsupported startup parameter: options"))
                client.close()
                return
            with self._lock:
                self.passed += 1
            upstream = socket.create_connection((self.host, self.upstream_port))
            upstream.sendall(struct.pack("!i", length) + body)
        except (EOFError, OSError):
            client.close()
            return
        for source, target in ((client, upstream), (upstream, client)):
            threading.Thread(target=self._pipe, args=(source, target), daemon=True).start()

    @staticmethod
    def _pipe(source, target):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                target.sendall(data)
        except OSError:
            pass
        finally:
            for sock in (source, target):
                try:
                    sock.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                sock.close()
