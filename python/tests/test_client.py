"""The Client against a klyra-server on loopback: identification from a file
and from every kind of samples, verify, upload then albums and tracks, ping,
progress and cancellation, and errors with the SDK's codes and messages."""

from __future__ import annotations

import array
import socket
import time
from dataclasses import fields

import numpy as np
import pytest
import soundfile

import klyra
from audio import RATE, melody, write_wav
from conftest import CLIENT_ID, EXCERPT, AnsweringServer, unused_port


def assert_harbour_lights(matches: list) -> klyra.Match:
    assert matches, "no match"
    first = matches[0]
    assert (first.title, first.artist) == ("Harbour Lights", "The Tideline")
    assert first.confidence > 0
    assert first.song_number > 0
    assert abs(first.position_ms - 10000) < 500
    assert (first.track_number, first.media_index) == (-1, -1)
    return first


def test_identify_a_wav_file(client, service):
    match = assert_harbour_lights(client.identify(service.excerpt_wav))
    assert isinstance(match, klyra.Match)
    assert [f.name for f in fields(match)][:8] == [
        "title", "artist", "genre", "isrc", "duration_ms", "confidence", "position_ms",
        "song_number"]
    assert client.identify(str(service.excerpt_wav))[0] == match


@pytest.mark.parametrize("kind", ["list", "array", "numpy", "numpy-int32", "memoryview"])
def test_identify_mono_samples_of_every_kind(client, service, kind):
    excerpt = service.song[EXCERPT]
    samples = {
        "list": lambda: excerpt.tolist(),
        "array": lambda: array.array("h", excerpt.tobytes()),
        "numpy": lambda: excerpt,
        "numpy-int32": lambda: excerpt.astype(np.int32),
        "memoryview": lambda: memoryview(array.array("h", excerpt.tobytes())),
    }[kind]()
    assert_harbour_lights(client.identify(samples, rate=RATE, offset_ms=10000))


def test_stereo_samples_are_identified_by_their_left_channel(client, service):
    left = service.song[EXCERPT]
    right = melody(99, len(left) / RATE)
    # The right channel alone is another song: only the left one can match.
    assert client.identify(right, rate=RATE) == []
    assert_harbour_lights(client.identify(np.stack([left, right], axis=1), rate=RATE))
    interleaved = np.stack([left, right], axis=1).reshape(-1).tolist()
    assert_harbour_lights(client.identify(interleaved, rate=RATE, channels=2))


@pytest.mark.parametrize(
    "samples, error",
    [
        (np.zeros(100, dtype=np.float32), TypeError),
        (np.array([0, 70000]), ValueError),
        ([0, 70000], OverflowError),
        (b"\x00\x01", TypeError),
        (np.zeros((4, 2, 2), dtype=np.int16), ValueError),
    ],
)
def test_what_cannot_be_16_bit_samples_is_refused_before_the_sdk(client, samples, error):
    with pytest.raises(error):
        client.identify(samples, rate=RATE)


def test_sdk_errors_carry_code_and_message(client, service):
    with pytest.raises(klyra.UsageError) as refused:
        client.identify(np.zeros((10, 3), dtype=np.int16), rate=RATE)
    assert refused.value.code == 9
    assert refused.value.message == (
        "usage error in klyra_client_identify_samples:channels must be 1 or 2")
    with pytest.raises(klyra.UsageError, match="unsupported sample rate"):
        client.identify(service.song[:100], rate=3)
    # A file that no reader takes gets the SDK's own code and message.
    junk = service.folder / "junk.wav"
    junk.write_bytes(b"not audio at all" * 64)
    with pytest.raises(klyra.KlyraError) as unreadable:
        client.identify(junk)
    assert unreadable.value.code == 1
    assert unreadable.value.message


@pytest.mark.parametrize("name", ["missing.wav", "missing.ogg", "missing"])
def test_a_missing_file_raises_the_file_error(client, service, name):
    with pytest.raises(FileNotFoundError) as missing:
        client.identify(service.folder / name)
    assert missing.value.filename == str(service.folder / name)


# Each format libsndfile writes, identified as the CLI does: decoded, then
# the SDK's excerpt of the samples. Lossless ones give exactly what the SDK's
# own reading of the WAV file gives.
@pytest.mark.parametrize(
    "extension, container, subtype, lossless",
    [
        ("ogg", "OGG", "VORBIS", False),
        ("flac", "FLAC", "PCM_16", True),
        ("mp3", "MP3", "MPEG_LAYER_III", False),
        ("float.wav", "WAV", "FLOAT", True),
        ("aiff", "AIFF", "PCM_16", True),
    ],
)
def test_identify_every_format(client, service, extension, container, subtype, lossless):
    song_wav = service.folder / "song.wav"
    if not song_wav.exists():
        write_wav(song_wav, service.song)
    expected = client.identify(song_wav)[0]
    path = service.folder / f"song.{extension}"
    soundfile.write(str(path), service.song, RATE, format=container, subtype=subtype)
    found = client.identify(path)
    assert found, "no match"
    assert (found[0].title, found[0].song_number) == (expected.title, expected.song_number)
    if lossless:
        assert found[0] == expected
    else:
        assert abs(found[0].position_ms - expected.position_ms) < 500


def test_a_server_alone_is_the_only_one_asked(service):
    # The redirector places are left empty (the SDK notes them as failed
    # redirects without connecting): the server answers.
    with klyra.Client(CLIENT_ID, server=service.address) as alone:
        assert_harbour_lights(alone.identify(service.excerpt_wav))


def test_ping_and_a_service_that_is_not_there(client, service):
    client.ping()
    port = unused_port()
    nowhere = f"127.0.0.1:{port}"
    with klyra.Client(CLIENT_ID, redirector=nowhere, server=nowhere) as lost:
        with pytest.raises(klyra.NetworkError) as failed:
            lost.ping()
    assert failed.value.code == 8
    # The SDK's text, then the address it tried.
    assert failed.value.message == f"network exception in Ping:connect() failed ({nowhere})"


def test_verify_a_match(client, service):
    match = assert_harbour_lights(client.identify(service.excerpt_wav))
    result = client.verify(match, service.song[EXCERPT], RATE, offset_ms=10000)
    assert result.matched
    assert abs(result.position_ms - 10000) < 500
    # A stereo buffer verifies by its left channel too.
    stereo = np.stack([service.song[EXCERPT], np.zeros(EXCERPT.stop - EXCERPT.start, np.int16)], 1)
    assert client.verify(match, stereo, RATE, offset_ms=10000).matched


def test_upload_then_albums_and_tracks(client):
    song = melody(2, 30)
    song_id = client.upload(song, RATE, title="Second Song", artist="Uploader", genre="Test",
                            album="Tides", release_date="2024-05-01", track_number=3,
                            media_index=1)
    match = client.identify(song[12 * RATE:20 * RATE], rate=RATE)[0]
    assert (match.title, match.artist, match.genre) == ("Second Song", "Uploader", "Test")
    # The id names the song the identification found.
    assert isinstance(song_id, str)
    assert int(song_id.split("-")[0]) == match.song_number
    albums = client.albums(match)
    assert [album.title for album in albums] == ["Tides"]
    assert isinstance(albums[0], klyra.Album)
    tracks = client.tracks(albums[0])
    assert [(track.title, track.track_number) for track in tracks] == [("Second Song", 3)]


def test_upload_answered_without_a_song_id_returns_none():
    answer = (b"<QELVOSDK><RESULT><RESULTCODE><CODE>0</CODE><TEXT>OK</TEXT></RESULTCODE>"
              b"</RESULT></QELVOSDK>")
    with AnsweringServer(answer) as server, klyra.Client(
            CLIENT_ID, redirector=f"127.0.0.1:{unused_port()}", server=server.address) as client:
        assert client.upload(melody(3, 5), RATE, title="T", artist="A") is None
    assert b"Upload" in server.requests[-1]


def test_a_refused_upload_carries_the_services_reason():
    answer = (b"<QELVOSDK><RESULT><RESULTCODE><CODE>20</CODE>"
              b"<TEXT>client id 0123 (hash) may not upload</TEXT></RESULTCODE></RESULT></QELVOSDK>")
    with AnsweringServer(answer) as server, klyra.Client(
            CLIENT_ID, redirector=f"127.0.0.1:{unused_port()}", server=server.address) as client:
        with pytest.raises(klyra.ServerError) as refused:
            client.upload(melody(3, 5), RATE, title="T", artist="A")
    assert refused.value.code == 7
    assert refused.value.message == "server returned error code 20"
    assert refused.value.service_text == "client id 0123 (hash) may not upload"
    assert str(refused.value).endswith(": client id 0123 (hash) may not upload")


def test_records_outlive_the_client(service):
    with klyra.Client(CLIENT_ID, redirector=service.address, server=service.address) as client:
        match = client.identify(service.excerpt_wav)[0]
    with klyra.Client(CLIENT_ID, redirector=service.address, server=service.address) as other:
        assert other.albums(match) == []
    with pytest.raises(ValueError):
        client.ping()


def test_progress_callable_sees_the_stages_and_can_stop(client, service):
    stages = []
    client.identify(service.excerpt_wav, progress=stages.append)
    assert stages[:3] == [klyra.Stage.BEGIN, klyra.Stage.FINGERPRINTED, klyra.Stage.CONNECTED]
    assert stages[-1] == klyra.Stage.ANSWERED

    # After an earlier failure too, the message is the stop's, never empty
    # nor the earlier text the SDK's handle kept.
    with pytest.raises(klyra.UsageError):
        client.identify(service.song[:100], rate=3)
    with pytest.raises(klyra.CancelledError) as cancelled:
        client.identify(service.excerpt_wav,
                        progress=lambda stage: stage != klyra.Stage.FINGERPRINTED)
    assert cancelled.value.code == 11
    assert cancelled.value.message == "stopped by the progress callable at stage FINGERPRINTED"

    def broken(stage):
        raise RuntimeError("listener failed")

    with pytest.raises(RuntimeError, match="listener failed"):
        client.identify(service.excerpt_wav, progress=broken)
    # The callable was for that call only.
    assert_harbour_lights(client.identify(service.excerpt_wav))


def test_version(client):
    assert client.version.count(".") == 2


# The lowest rate the fingerprint takes; four hours of it make a request of
# about 6.5 MB, more than the socket buffers of both ends hold.
LOW_RATE = 4001


@pytest.mark.parametrize(
    "call",
    [
        lambda client: client.identify(melody(3, 5), RATE),
        lambda client: client.ping(),
        lambda client: client.upload(melody(3, 5), RATE, title="T"),
        lambda client: client.upload(np.zeros(4 * 3600 * LOW_RATE, np.int16), LOW_RATE),
    ],
    ids=["identify", "ping", "upload", "upload-of-hours"],
)
def test_calls_against_a_silent_server_end_at_the_timeout(call):
    # The connection is taken (by the listening socket's queue) and the
    # request is never read nor answered.
    with socket.socket() as silent:
        silent.bind(("127.0.0.1", 0))
        silent.listen(4)
        address = f"127.0.0.1:{silent.getsockname()[1]}"
        with klyra.Client(CLIENT_ID, redirector=f"127.0.0.1:{unused_port()}", server=address,
                          timeout=0.5) as client:
            started = time.monotonic()
            with pytest.raises(klyra.AnswerTimeoutError) as timed_out:
                call(client)
            # Half a second of waiting; the rest is the fingerprint of hours
            # on a slow machine (without the bound the call never returns).
            assert time.monotonic() - started < 10
    assert (timed_out.value.code, timed_out.value.message) == (10, "timeout")


def test_timeout_values():
    with pytest.raises(ValueError, match="timeout"):
        klyra.Client(CLIENT_ID, timeout=float("nan"))
    with pytest.raises(ValueError, match="timeout"):
        klyra.Client(CLIENT_ID, timeout=-1)
    # Without bound, and beyond what the C interface's 32 bits hold.
    for timeout in (None, 0, 1e12):
        klyra.Client(CLIENT_ID, timeout=timeout).close()


@pytest.mark.parametrize(
    "tags, refused",
    [
        ({"title": "cut\0here"}, "NUL"),
        ({"artist": "\0"}, "NUL"),
        ({"track_number": 2**40}, "track_number"),
        ({"media_index": -2}, "media_index"),
    ],
)
def test_upload_arguments_the_sdk_would_cut_are_refused(tags, refused):
    with klyra.Client(CLIENT_ID, redirector=f"127.0.0.1:{unused_port()}",
                      server=f"127.0.0.1:{unused_port()}") as client:
        with pytest.raises(ValueError, match=refused):
            client.upload(melody(3, 5), RATE, **{"title": "T", "artist": "A", **tags})
