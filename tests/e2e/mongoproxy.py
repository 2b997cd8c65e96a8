"""A wire-protocol proxy in front of the test FerretDB that changes what the server answers to
chosen commands: it answers a command itself instead of passing it on (a drop the server refuses),
or passes it on and rewrites the reply (an insert whose documents were stored but whose write
concern was not met). Everything else goes through unchanged, byte for byte. FerretDB cannot be
made to refuse a drop it would run, nor to miss a write concern, so these faults are produced here,
at a known command, while the documents still land in the real server. With a certificate it
speaks TLS to the program (and plain text to the server), and it can close the program's connection
at a chosen command, as a server does that goes away."""

import socket
import ssl
import struct
import threading
import time

import bson

OP_MSG = 2013


def _read_exactly(sock, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return bytes(data)


def _read_message(sock):
    header = _read_exactly(sock, 16)
    length, request_id, response_to, op_code = struct.unpack("<iiii", header)
    return header + _read_exactly(sock, length - 16), request_id, op_code


def _msg_body(message):
    """The body document (section kind 0) of an OP_MSG message."""
    flags = struct.unpack_from("<I", message, 16)[0]
    end = len(message) - (4 if flags & 1 else 0)
    pos = 20
    while pos < end:
        kind = message[pos]
        pos += 1
        size = struct.unpack_from("<i", message, pos)[0]
        if kind == 0:
            return bson.decode(message[pos:pos + size])
        pos += size
    return {}


def _msg_reply(request_id, response_to, document):
    payload = struct.pack("<I", 0) + b"\x00" + bson.encode(document)
    return struct.pack("<iiii", 16 + len(payload), request_id, response_to, OP_MSG) + payload


class MongoProxy:
    """Listens on a free loopback port and forwards to upstream (host, port).

    answer(command, body) -> a reply document to send instead of forwarding, MongoProxy.CLOSE to
    close the program's connection without a reply, or None;
    rewrite(command, body, reply) -> the reply document to send back (after forwarding), or
    MongoProxy.CLOSE to send the server's reply and then close the program's connection, as a
    server does that goes away between two requests;
    crash(command, count) -> after the server answered the count-th command of that name: None to
    pass the answer on, else the answer is lost and the proxy goes away as a killed server does
    (see cut) for that many seconds (a negative number: for good);
    tls: (certificate file, key file) to speak TLS to the program.
    calls counts the OP_MSG commands by name."""

    CLOSE = object()

    def __init__(self, upstream, answer=None, rewrite=None, crash=None, tls=None):
        self.upstream = upstream
        self._tls = None
        if tls:
            self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self._tls.load_cert_chain(*tls)
        self.answer = answer or (lambda command, body: None)
        self.rewrite = rewrite or (lambda command, body, reply: reply)
        self.crash = crash or (lambda command, count: None)
        self.calls = {}
        self.cuts = 0
        self._closing = False
        self._threads = []
        self._sockets = []
        self._lock = threading.Lock()
        self.port = 0
        self._listen()

    def _listen(self):
        self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._listener.bind(("127.0.0.1", self.port))
        self._listener.listen(8)
        self.port = self._listener.getsockname()[1]
        thread = threading.Thread(target=self._accept, args=(self._listener,), daemon=True)
        thread.start()
        self._threads.append(thread)

    def _drop_connections(self):
        with self._lock:
            sockets, self._sockets = self._sockets, []
        for s in sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()

    def cut(self, pause):
        """Breaks every connection and stops listening; after pause seconds listens on the same
        port again (a server restarted), or never when pause is negative (a server gone)."""
        with self._lock:
            self.cuts += 1
        self._stop_listening()
        self._drop_connections()
        if pause < 0:
            self._closing = True
            return
        time.sleep(pause)
        if not self._closing:
            self._listen()

    def _stop_listening(self):
        # A shutdown wakes the thread that waits in accept; a close alone would leave the socket
        # listening until that accept returns.
        try:
            self._listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._listener.close()

    def close(self):
        self._closing = True
        self._stop_listening()
        self._drop_connections()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _accept(self, listener):
        while not self._closing:
            try:
                client, _ = listener.accept()
                if self._tls:
                    client = self._tls.wrap_socket(client, server_side=True)
            except OSError:
                # A listener that was closed (the proxy going away) accepts no more.
                if self._closing or listener.fileno() == -1:
                    return
                continue
            server = socket.create_connection(self.upstream)
            with self._lock:
                self._sockets += [client, server]
            thread = threading.Thread(target=self._serve, args=(client, server), daemon=True)
            thread.start()
            self._threads.append(thread)

    def _serve(self, client, server):
        try:
            while True:
                message, request_id, op_code = _read_message(client)
                if op_code != OP_MSG:
                    server.sendall(message)
                    client.sendall(_read_message(server)[0])
                    continue
                body = _msg_body(message)
                command = next(iter(body), "")
                with self._lock:
                    self.calls[command] = self.calls.get(command, 0) + 1
                    count = self.calls[command]
                reply = self.answer(command, body)
                if reply is MongoProxy.CLOSE:
                    return
                if reply is not None:
                    client.sendall(_msg_reply(900000 + request_id, request_id, reply))
                    continue
                server.sendall(message)
                answer, answer_id, answer_op = _read_message(server)
                close_after = False
                pause = self.crash(command, count)
                if pause is not None:
                    threading.Thread(target=self.cut, args=(pause,), daemon=True).start()
                    return
                if answer_op == OP_MSG:
                    original = _msg_body(answer)
                    changed = self.rewrite(command, body, dict(original))
                    if changed is MongoProxy.CLOSE:
                        close_after = True
                    elif changed != original:
                        answer = _msg_reply(answer_id, request_id, changed)
                client.sendall(answer)
                if close_after:
                    return
        except (EOFError, OSError):
            pass
        finally:
            for s in (client, server):
                try:
                    s.close()
                except OSError:
                    pass
