#!/usr/bin/env python3
"""A relay of plain sockets between two tavik processes on 127.0.0.1.

    e2e_relay.py LISTEN_PORT TARGET_PORT LOG

Listens on 127.0.0.1:LISTEN_PORT; for every caller it accepts (one at a
time) it connects to 127.0.0.1:TARGET_PORT and passes the bytes both ways
unchanged.  Killing the relay cuts the link the way a broken network does:
neither program chose "Rozłącz".

What passes is also read as the programs frame it, and written to LOG one
line at a time (each line flushed, since the relay may be killed):

    listening PORT
    N linked
    N c>s record '<text>'        a 256-byte message record, client to server
    N s>c record '<text>'        the same, server to client
    N c>s transfer fast=1 snapshots=7 dots=0
    N closed

A transfer begins with a record "+..." from its sender.  After "~FAST n"
the sender streams n snapshots of 100 bytes and "="; otherwise it sends a
snapshot for each "." byte of the receiver, and "=" when none is left.
While a transfer runs, a "." at a record boundary of the receiver's
direction is counted as a lock-step "." (no record's length byte is 46 in
these tests), and the transfer's line says how many there were.
"""

import socket
import sys
import threading

RECORD = 256
SNAPSHOT = 100
NEXT = 0x2E  # "."
END = 0x3D  # "="


class Log:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8")
        self._lock = threading.Lock()

    def line(self, text):
        with self._lock:
            self._file.write(text + "\n")
            self._file.flush()


class Direction:
    """The bytes one program sends, cut into what they are."""

    def __init__(self, session, name, log):
        self.session = session
        self.name = name
        self.log = log
        self.other = None
        self.buffer = bytearray()
        self.mode = "records"  # records, stream, lockstep
        self.stream_left = 0
        self.pending_fast = None
        self.fast = False
        self.snapshots = 0
        self.receiving = False  # the other direction is sending a transfer
        self.dots = 0

    def feed(self, data):
        self.buffer += data
        while self._step():
            pass

    def _take(self, n):
        taken = bytes(self.buffer[:n])
        del self.buffer[:n]
        return taken

    def _step(self):
        b = self.buffer
        if not b:
            return False
        if self.mode == "stream":
            if self.stream_left > 0:
                n = min(self.stream_left, len(b))
                self._take(n)
                self.stream_left -= n
                return True
            if b[0] == END:
                self._take(1)
                self._end_transfer()
            else:
                self.log.line(f"{self.session} {self.name} unexpected byte {b[0]} after the stream")
                self._take(1)
            return True
        if self.mode == "lockstep":
            if b[0] == END:
                self._take(1)
                self._end_transfer()
                return True
            if len(b) < SNAPSHOT:
                return False
            self._take(SNAPSHOT)
            self.snapshots += 1
            return True
        if self.receiving and b[0] == NEXT:
            self._take(1)
            self.other.dots += 1
            return True
        if len(b) < RECORD:
            return False
        record = self._take(RECORD)
        text = record[1 : 1 + record[0]].decode("cp1250", errors="replace")
        self.log.line(f"{self.session} {self.name} record {text!r}")
        self._record(text)
        return True

    def _record(self, text):
        if text.startswith("~FAST "):
            try:
                self.pending_fast = int(text.split()[1])
            except (IndexError, ValueError):
                self.pending_fast = None
            return
        if text.startswith("+"):
            self.dots = 0
            self.snapshots = 0
            self.other.receiving = True
            if self.pending_fast is not None:
                self.fast = True
                self.mode = "stream"
                self.snapshots = self.pending_fast
                self.stream_left = self.pending_fast * SNAPSHOT
            else:
                self.fast = False
                self.mode = "lockstep"
        self.pending_fast = None

    def _end_transfer(self):
        self.mode = "records"
        self.other.receiving = False
        self.log.line(
            f"{self.session} {self.name} transfer fast={int(self.fast)} "
            f"snapshots={self.snapshots} dots={self.dots}"
        )


def pump(source, target, direction, lock, done):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            # Read before passing on: a "." is counted before its answer can
            # come back the other way.
            with lock:
                direction.feed(data)
            target.sendall(data)
    except OSError:
        pass
    done.set()


def serve(caller, target_port, session, log):
    try:
        server = socket.create_connection(("127.0.0.1", target_port))
    except OSError as e:
        log.line(f"{session} connect failed {e}")
        caller.close()
        return
    log.line(f"{session} linked")
    lock = threading.Lock()
    c2s = Direction(session, "c>s", log)
    s2c = Direction(session, "s>c", log)
    c2s.other, s2c.other = s2c, c2s
    done = threading.Event()
    threads = [
        threading.Thread(target=pump, args=(caller, server, c2s, lock, done), daemon=True),
        threading.Thread(target=pump, args=(server, caller, s2c, lock, done), daemon=True),
    ]
    for t in threads:
        t.start()
    done.wait()
    for s in (caller, server):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
    for t in threads:
        t.join()
    caller.close()
    server.close()
    log.line(f"{session} closed")


def main():
    if len(sys.argv) != 4:
        print("usage: e2e_relay.py LISTEN_PORT TARGET_PORT LOG", file=sys.stderr)
        return 2
    listen_port, target_port, log = int(sys.argv[1]), int(sys.argv[2]), Log(sys.argv[3])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", listen_port))
    listener.listen(1)
    log.line(f"listening {listen_port}")
    session = 0
    while True:
        caller, _ = listener.accept()
        session += 1
        serve(caller, target_port, session, log)


if __name__ == "__main__":
    sys.exit(main())
