#!/usr/bin/env python3
"""The stalled-bodies attack at full size against a running klyra-server:
N connections from one peer (127.0.0.2), each a body one byte short of its
Content-Length, together filling the in-flight budget (64 MiB by default)
but for less than one identification; then M identifications from another
peer (127.0.0.1), one after the other. Prints how many were answered (HTTP
200, CODE 0) and how many got 503.

Usage: python3 bench/stalled_bodies.py PORT [--connections 29] [--ids 21]
    [--budget-mib 64]
(a server started with: klyra-server serve --db C.db --create --listen 127.0.0.1:0)
"""
import argparse
import re
import socket
import time
import urllib.parse


def ping_body(size: int) -> bytes:
    document = "<QELVOSDK><METHOD>Ping</METHOD><Q7CID>attacker</Q7CID></QELVOSDK>"
    body = "request=" + urllib.parse.quote(document) + "&pad="
    return (body + "p" * (size - len(body))).encode()


def identify_document() -> bytes:
    # 333 frames of ten band energies: a ten-second query.
    import base64
    frames = bytes((i * 7 + b * 13) % 200 for i in range(333) for b in range(10))
    document = ("<QELVOSDK><METHOD>Klyra</METHOD><Q7CID>listener</Q7CID><Q7UID>u</Q7UID>"
                "<INPUT><AFPTAGS><TLEN>10000</TLEN><TOFFS>0</TOFFS><MAXRESULTS>1</MAXRESULTS>"
                "<ASEBUFFER>" + base64.b64encode(frames).decode() + "</ASEBUFFER>"
                "</AFPTAGS></INPUT></QELVOSDK>")
    return ("request=" + urllib.parse.quote(document)).encode()


def post(port: int, body: bytes, source: str = "127.0.0.1") -> bytes:
    with socket.create_connection(("127.0.0.1", port), timeout=30,
                                  source_address=(source, 0)) as s:
        s.sendall(b"POST /klyra HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
        return answer


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("--connections", type=int, default=29)
    parser.add_argument("--ids", type=int, default=21)
    parser.add_argument("--budget-mib", type=int, default=64)
    args = parser.parse_args()
    budget = args.budget_mib << 20
    size = (budget - 2000) // args.connections
    body = ping_body(size)
    held = []
    started = time.monotonic()
    for _ in range(args.connections):
        s = socket.create_connection(("127.0.0.1", args.port), source_address=("127.0.0.2", 0))
        s.sendall(b"POST /klyra HTTP/1.0\r\nContent-Length: %d\r\n\r\n" % len(body) + body[:-1])
        held.append(s)
    print(f"{args.connections} stalled bodies of {size} bytes sent in "
          f"{time.monotonic() - started:.1f} s")
    time.sleep(0.5)
    answered = busy = other = 0
    document = identify_document()
    for _ in range(args.ids):
        answer = post(args.port, document)
        code = re.search(rb"<CODE>(\d+)</CODE>", answer)
        if answer[9:12] == b"200" and code and code.group(1) == b"0":
            answered += 1
        elif answer[9:12] == b"503":
            busy += 1
        else:
            other += 1
    print(f"identifications: {answered} of {args.ids} answered, {busy} got 503, {other} other")
    for s in held:
        s.close()


if __name__ == "__main__":
    main()
