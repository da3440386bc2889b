"""Identifies an audio file (WAV, FLAC, Ogg, MP3 ...) and lists each match's
albums and their tracks. Usage: python3 identify.py HOST:PORT FILE"""
import logging
import sys

import klyra

logging.basicConfig(level=logging.WARNING)  # the SDK's diagnostic lines
address, path = sys.argv[1], sys.argv[2]

with klyra.Client("demo-client", redirector=address, server=address) as client:
    client.ping()
    try:
        matches = client.identify(path, progress=lambda stage: print("stage", stage.name))
    except klyra.KlyraError as error:
        sys.exit(f"identification failed with code {error.code}: {error.message}")
    for match in matches:
        name = " - ".join(text for text in (match.artist, match.title) if text)
        print(f"{name or '(untitled)'}: confidence {match.confidence}, at {match.position_ms} ms")
        for album in client.albums(match):
            tracks = [track.title for track in client.tracks(album)]
            print(f"  on {album.title}: {', '.join(map(str, tracks))}")
