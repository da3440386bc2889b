#!/usr/bin/env python3
"""What a sharded cluster's fan-out adds over its shards' own searches.

Usage: bench/fan_out_probe.py REQUESTS SECRET_FILE FRONT_PORT SHARD_PORT...

REQUESTS is a request file of klyra_load_catalogue; the nodes run on
127.0.0.1, FRONT_PORT one of them, SHARD_PORT one node of each shard (the
front's own among them), all sharing the secret of SECRET_FILE. One query at
a time, each request on a new connection, three passes over the first 200
requests; prints the p50 and p99 in ms of
  - the identification through the front (POST /klyra: fan-out and merge),
  - each shard's own search (POST /internal/candidates to its node alone),
  - every shard's search at once (the internal requests sent together by
    this script, timed until the last answer): the slowest shard as the
    fan-out meets it.
"""
import base64
import hashlib
import hmac
import os
import re
import socket
import sys
import threading
import time
import urllib.parse


def read_requests(path):
    data = open(path, "rb").read()
    documents = []
    at = 0
    # Per request: "<title>\n<byte count>\n<document>\n".
    while at < len(data):
        title_end = data.index(b"\n", at)
        count_end = data.index(b"\n", title_end + 1)
        count = int(data[title_end + 1:count_end])
        documents.append(data[count_end + 1:count_end + 1 + count])
        at = count_end + 1 + count + 1
    return documents


def post(port, path, body, headers=b""):
    connection = socket.create_connection(("127.0.0.1", port), timeout=10)
    connection.sendall(b"POST " + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                       b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    answer = b""
    while True:
        piece = connection.recv(65536)
        if not piece:
            break
        answer += piece
    connection.close()
    if not answer.startswith(b"HTTP/1.1 200"):
        raise RuntimeError("port %d answered %r" % (port, answer[:80]))
    return answer


def signed(secret, path, body):
    """The headers of an internal request signed as the nodes sign theirs
    (server/cluster/request_signature.h): HMAC-SHA256 of method, path, body
    digest, time and nonce."""
    moment = str(int(time.time() * 1000)).encode()
    nonce = os.urandom(16).hex().encode()
    text = b"\n".join([b"POST", path, hashlib.sha256(body).hexdigest().encode(), moment, nonce])
    mac = hmac.new(secret, text, hashlib.sha256).hexdigest().encode()
    return (b"X-Klyra-Cluster-Time: " + moment + b"\r\nX-Klyra-Cluster-Nonce: " + nonce +
            b"\r\nX-Klyra-Cluster-Signature: " + mac + b"\r\n")


def internal(secret, port, body):
    path = b"/internal/candidates"
    return post(port, path, body, signed(secret, path, body))


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def timed(call, passes, items):
    times = []
    for _ in range(passes):
        for item in items:
            started = time.perf_counter()
            call(item)
            times.append((time.perf_counter() - started) * 1000)
    return "p50 %.2f ms, p99 %.2f ms" % (percentile(times, 0.5), percentile(times, 0.99))


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    documents = read_requests(sys.argv[1])[:200]
    secret = open(sys.argv[2], "rb").readline().strip()
    front = int(sys.argv[3])
    shards = [int(port) for port in sys.argv[4:]]
    rows = [base64.b64decode(re.search(rb"<ASEBUFFER>(.*?)</ASEBUFFER>", document, re.S).group(1))
            for document in documents]
    passes = 3

    print("through the front %d: %s" % (front, timed(
        lambda document: post(front, b"/klyra",
                              b"request=" + urllib.parse.quote_from_bytes(document).encode()),
        passes, documents)))
    for port in shards:
        print("shard node %d alone: %s" % (port, timed(
            lambda row, port=port: internal(secret, port, b"identify 18\n" + row),
            passes, rows)))

    def all_at_once(row):
        threads = [threading.Thread(target=internal, args=(secret, port, b"identify 18\n" + row))
                   for port in shards]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    print("every shard at once: %s" % timed(all_at_once, passes, rows))


if __name__ == "__main__":
    main()
