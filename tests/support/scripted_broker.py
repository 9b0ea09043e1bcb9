#!/usr/bin/env python3
"""A scripted MQTT 3.1.1 broker for what no real broker does on request.

scripted_broker.py MODE RECORD listens on 127.0.0.1 on a free port, prints "port N" once it
listens, and serves every connection by MODE:

  accept          answers as a broker does: CONNACK, PUBACK, SUBACK, PINGRESP;
  slow-connack:MS as accept, but each CONNACK goes MS milliseconds after its CONNECT;
  refuse:RC       answers CONNECT with CONNACK return code RC and closes;
  withhold-puback accepts, answers PINGREQ and SUBSCRIBE, but never acknowledges a PUBLISH;
  half-open       accepts the first CONNECT, answers its CONNACK and then never reads or
                  writes on it again nor closes it; serves every later connection normally.

Each CONNECT, PUBLISH and PINGREQ it read is appended to RECORD as a line of JSON. It ends on
SIGTERM.
"""

import json
import signal
import socket
import sys
import threading
import time

lock = threading.Lock()
held = []  # half-open connections, kept so that they are never closed
connects = [0]  # CONNECTs read so far (the client probes the port first, without one)


def record(path, event):
    with lock, open(path, "a", encoding="utf-8") as out:
        out.write(json.dumps(event) + "\n")


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


def read_packet(conn):
    first = read_exact(conn, 1)[0]
    length, shift = 0, 0
    while True:
        byte = read_exact(conn, 1)[0]
        length |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            break
    return first, read_exact(conn, length)


class Reader:
    def __init__(self, body):
        self.body, self.at = body, 0

    def take(self, n):
        part = self.body[self.at:self.at + n]
        self.at += n
        return part

    def short(self):
        return int.from_bytes(self.take(2), "big")

    def field(self):
        return self.take(self.short())


def parse_connect(body):
    r = Reader(body)
    connect = {"protocol": r.field().decode(), "level": r.take(1)[0]}
    flags = r.take(1)[0]
    connect["keepalive"] = r.short()
    connect["client_id"] = r.field().decode()
    if flags & 0x04:
        connect["will_topic"] = r.field().decode()
        connect["will_payload"] = r.field().decode("utf-8", "replace")
    if flags & 0x80:
        connect["username"] = r.field().decode()
    if flags & 0x40:
        connect["password"] = r.field().decode("utf-8", "replace")
    return connect


def serve(conn, mode, path):
    try:
        kind, body = read_packet(conn)
        if kind >> 4 != 1:
            return
        record(path, {"connect": parse_connect(body)})
        with lock:
            connects[0] += 1
            first = connects[0] == 1
        if mode.startswith("refuse:"):
            conn.sendall(bytes([0x20, 2, 0, int(mode.split(":")[1])]))
            return
        if mode.startswith("slow-connack:"):
            time.sleep(int(mode.split(":")[1]) / 1000)
        conn.sendall(bytes([0x20, 2, 0, 0]))
        if mode == "half-open" and first:
            held.append(conn)
            return
        while True:
            kind, body = read_packet(conn)
            packet = kind >> 4
            if packet == 3:  # PUBLISH
                qos = (kind >> 1) & 3
                r = Reader(body)
                topic = r.field().decode()
                mid = r.short() if qos else 0
                record(path, {"publish": {"topic": topic, "qos": qos, "dup": bool(kind & 8),
                                          "mid": mid,
                                          "payload": body[r.at:].decode("utf-8", "replace")}})
                if qos == 1 and mode != "withhold-puback":
                    conn.sendall(bytes([0x40, 2]) + mid.to_bytes(2, "big"))
            elif packet == 8:  # SUBSCRIBE: granted QoS 1 for each filter
                r = Reader(body)
                mid = r.short()
                granted = b""
                while r.at < len(body):
                    r.field()
                    r.take(1)
                    granted += b"\x01"
                conn.sendall(bytes([0x90, 2 + len(granted)]) + mid.to_bytes(2, "big") + granted)
            elif packet == 12:  # PINGREQ
                record(path, {"pingreq": {}})
                conn.sendall(bytes([0xD0, 0]))
            elif packet == 14:  # DISCONNECT
                return
    except (EOFError, OSError):
        pass
    finally:
        if conn not in held:
            conn.close()


def main():
    mode, path = sys.argv[1], sys.argv[2]
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print("port", listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, mode, path), daemon=True).start()


if __name__ == "__main__":
    main()
