/* Group "service": a ping (client slot 9), then the client's upload job
 * (slot 10) with tags, a fingerprint fed in blocks and the upload, and the
 * job's own reference slots, whose order is Release 12 before AddRef 13.
 * Args: session arguments, then optionally "create-upload": only CreateUpload,
 * reported with the client's error text (a redirector that fails it). */
#include <stdlib.h>
#include <string.h>

#include "host_groups.h"
#include "host_report.h"
#include "host_session.h"
#include "raw_calls.h"
#include "wine_signal.h"

typedef struct TagCase {
  int slot;
  const char* text;
} TagCase;

/* The genre is set and then cleared again, so it must not be sent. */
static const TagCase kTags[] = {
    {KLYRA_UPLOAD_SET_TITLE, "first title"},
    {KLYRA_UPLOAD_SET_TITLE, "Fish & <Chips>"},
    {KLYRA_UPLOAD_SET_ARTIST, "The Testers"},
    {KLYRA_UPLOAD_SET_GENRE, "Noise"},
    {KLYRA_UPLOAD_SET_GENRE, NULL},
    {KLYRA_UPLOAD_SET_ALBUM, "Loopback"},
    {KLYRA_UPLOAD_SET_RELEASE_DATE, "2024-05-01"},
};

static void feed_in_blocks(void* job, const int16_t* samples, int32_t count) {
  /* Blocks of uneven sizes, the last one short. */
  for (int32_t done = 0, block = 1000; done < count; done += block, block += 337) {
    const int32_t size = count - done < block ? count - done : block;
    raw_feed(job, KLYRA_UPLOAD_FEED_SAMPLES, samples + done, size);
  }
}

static void upload(void* job) {
  for (size_t i = 0; i < sizeof(kTags) / sizeof(kTags[0]); ++i) {
    raw_void_text(job, kTags[i].slot, kTags[i].text);
  }
  raw_void_int(job, KLYRA_UPLOAD_SET_TRACK_NUMBER, 7);
  raw_void_int(job, KLYRA_UPLOAD_SET_MEDIA_INDEX, 2);
  raw_void_int(job, KLYRA_UPLOAD_SET_MEDIA_INDEX, -1);

  /* 3.5 seconds fed: the length sent is 3000 ms, whole seconds only. */
  const int32_t count = KLYRA_TEST_RATE * 7 / 2;
  int16_t* samples = make_test_samples(0, count);
  raw_void_int(job, KLYRA_UPLOAD_START_FINGERPRINT, KLYRA_TEST_RATE);
  feed_in_blocks(job, samples, count);
  free(samples);
  /* Twice: the job keeps its fingerprint and tags, so the same request goes
   * out again. */
  report_value_int("upload.result", raw_int(job, KLYRA_UPLOAD_UPLOAD));
  report_value("upload.error", raw_text(job, KLYRA_UPLOAD_GET_ERROR_MESSAGE));
  report_value_int("upload_again.result", raw_int(job, KLYRA_UPLOAD_UPLOAD));
  report_value("upload_again.error", raw_text(job, KLYRA_UPLOAD_GET_ERROR_MESSAGE));
}

void group_service(const KlyraApi* api, int argc, char** argv) {
  void* client = open_session(api, argc, argv);
  if (client == NULL) return;
  if (argc > SESSION_ARGUMENTS && strcmp(argv[SESSION_ARGUMENTS], "create-upload") == 0) {
    void* job = raw_object(client, KLYRA_CLIENT_CREATE_UPLOAD);
    report_value_int("create_upload.null", job == NULL);
    report_value("create_upload.error", raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));
    raw_void(client, KLYRA_CLIENT_RELEASE);
    return;
  }
  report_value_int("ping.result", raw_int(client, KLYRA_CLIENT_PING));
  report_value("ping.error", raw_text(client, KLYRA_CLIENT_GET_ERROR_MESSAGE));

  void* job = raw_object(client, KLYRA_CLIENT_CREATE_UPLOAD);
  report_check("upload.job", job != NULL, "CreateUpload returned null");
  if (job != NULL) {
    report_check("upload.same-job", raw_object(client, KLYRA_CLIENT_CREATE_UPLOAD) == job,
                 "a second CreateUpload made another job");
    upload(job);
    /* A host reference taken and given back leaves the client's own. */
    const char* text = raw_text(job, KLYRA_UPLOAD_GET_ERROR_MESSAGE);
    raw_void(job, KLYRA_UPLOAD_ADD_REF);
    raw_void(job, KLYRA_UPLOAD_RELEASE);
    report_check("upload.job-survives-host-release",
                 raw_text(job, KLYRA_UPLOAD_GET_ERROR_MESSAGE) == text &&
                     raw_object(client, KLYRA_CLIENT_CREATE_UPLOAD) == job,
                 "the job changed after AddRef and Release");
  }
  raw_void(client, KLYRA_CLIENT_RELEASE);
}
