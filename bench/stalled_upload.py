#!/usr/bin/env python3
"""An upload of hours of audio, through the C interface of a given
libSDKKlyra.so, to a server that takes the connection and never reads the
request (a listening socket that accepts nothing): the request, several MB,
outgrows both ends' socket buffers and the send blocks. Prints the send's
result code, its error text and how long it took; the client's wait is the
C interface's default unless --max-wait-ms is given (and the library has
klyra_client_set_max_wait).

Usage: python3 bench/stalled_upload.py LIBRARY [--hours 6.7] [--max-wait-ms MS]
(run it under `timeout` for a library whose send has no bound)
"""
import argparse
import ctypes
import socket
import time

# The lowest rate the fingerprint takes: the fewest samples per hour.
RATE = 4001


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--hours", type=float, default=6.7)
    parser.add_argument("--max-wait-ms", type=int)
    options = parser.parse_args()
    sdk = ctypes.CDLL(options.library)
    for name in ("klyra_client_create", "klyra_client_upload"):
        getattr(sdk, name).restype = ctypes.c_void_p
    sdk.klyra_upload_error_message.restype = ctypes.c_void_p
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen(4)
        refused = free_port()
        sdk.klyra_set_service_settings(b"127.0.0.1", refused, b"127.0.0.1", refused, b"127.0.0.1",
                                       silent.getsockname()[1], 0)
        client = ctypes.c_void_p(sdk.klyra_client_create())
        sdk.klyra_client_register(client, b"bench")
        if options.max_wait_ms is not None:
            sdk.klyra_client_set_max_wait(client, options.max_wait_ms)
        job = ctypes.c_void_p(sdk.klyra_client_upload(client))
        sdk.klyra_upload_start(job, RATE)
        minute = (ctypes.c_int16 * (60 * RATE))()
        for _ in range(round(options.hours * 60)):
            sdk.klyra_upload_feed(job, minute, 60 * RATE, 1)
        started = time.monotonic()
        code = sdk.klyra_upload_send(job)
        took = time.monotonic() - started
        text = sdk.klyra_upload_error_message(job)
        print(f"{options.hours} h upload: code {code}, "
              f"{ctypes.string_at(text).decode() if text else ''!r}, after {took:.1f} s")
        sdk.klyra_free(ctypes.c_void_p(text))
        sdk.klyra_upload_release(job)
        sdk.klyra_client_release(client)


if __name__ == "__main__":
    main()
