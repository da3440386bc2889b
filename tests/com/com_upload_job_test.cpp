/*
 * Drives the upload wrapper that the client object hands out and checks what reaches the
 * FakeUpload behind it. The first successful CreateUpload makes the wrapper and the core's job, so
 * a test calls Upload() before it reads core_->upload. The client owns the wrapper and lends it
 * without adding a reference; a test that wants it past the client's end must call AddRefSlot.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "com_fixture.h"

namespace klyra::test {
namespace {

class UploadInterfaceTest : public ComClientFixture {
 protected:
  IUploadJob* Upload() {
    IUploadJob* upload = nullptr;
    EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_CREATE_UPLOAD, &upload), KLYRA_S_OK);
    return upload;
  }
};

TEST_F(UploadInterfaceTest, OneWrapperMadeOnFirstUse) {
  IUploadJob* first = Upload();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Upload(), first);
  EXPECT_EQ(core_->uploadCreations, 1);
  void* out = nullptr;
  EXPECT_EQ(Call(first, KLYRA_COM_QUERY_INTERFACE, &IID_IUploadJob, &out), KLYRA_S_OK);
  EXPECT_EQ(out, first);
  // The client holds one reference and QueryInterface added the second, so 2 goes to 1; the two
  // Upload() calls added none.
  EXPECT_EQ(ReleaseSlot(first), 1u);
  EXPECT_EQ(Call(first, KLYRA_COM_QUERY_INTERFACE, &IID_ISong, &out), KLYRA_E_NOINTERFACE);
  EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_CREATE_UPLOAD, static_cast<IUploadJob**>(nullptr)),
            KLYRA_E_POINTER);
}

TEST_F(UploadInterfaceTest, JobTheCoreCannotMakeIsTriedAgain) {
  core_->uploadFails = true;
  auto* marker = reinterpret_cast<IUploadJob*>(0x10);
  // Starts non-null so that the null written on failure can be seen.
  IUploadJob* upload = marker;
  EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_CREATE_UPLOAD, &upload), KLYRA_E_OUTOFMEMORY);
  EXPECT_EQ(upload, nullptr);
  core_->uploadFails = false;
  EXPECT_NE(Upload(), nullptr);
  // The failed attempt is counted too, so 2 shows that the core was asked again and the failure
  // was not remembered.
  EXPECT_EQ(core_->uploadCreations, 2);
}

struct TagCase {
  int slot;
  // The lambdas given here spell out their reference return type; without it they would return a
  // copy, and the reference handed on would dangle.
  std::function<const FakeText&(const FakeUpload&)> field;
};

TEST_F(UploadInterfaceTest, TagsCrossAsEightBitTexts) {
  IUploadJob* upload = Upload();
  const FakeUpload& job = *core_->upload;
  const std::vector<TagCase> cases = {
      {KLYRA_COM_UPLOAD_SET_TITLE, [](const FakeUpload& u) -> const FakeText& { return u.title; }},
      {KLYRA_COM_UPLOAD_SET_ARTIST,
       [](const FakeUpload& u) -> const FakeText& { return u.artist; }},
      {KLYRA_COM_UPLOAD_SET_GENRE, [](const FakeUpload& u) -> const FakeText& { return u.genre; }},
      {KLYRA_COM_UPLOAD_SET_ALBUM, [](const FakeUpload& u) -> const FakeText& { return u.album; }},
      {KLYRA_COM_UPLOAD_SET_RELEASE_DATE,
       [](const FakeUpload& u) -> const FakeText& { return u.releaseDate; }},
  };
  for (const TagCase& c : cases) {
    SCOPED_TRACE(c.slot);
    TestBstr text(u"Bj\u00f6rk \u2013 J\u00f3ga");
    EXPECT_EQ(Call(upload, c.slot, text.Get()), KLYRA_S_OK);
    EXPECT_EQ(c.field(job), "Bj\xf6rk \x96 J\xf3ga");
    // Sent after a text so that null is seen to clear the tag to no value, which is not the same
    // as an empty text.
    EXPECT_EQ(Call(upload, c.slot, KlyraBstr{}), KLYRA_S_OK);
    EXPECT_FALSE(c.field(job).has_value());
  }
}

TEST_F(UploadInterfaceTest, NumbersSamplesAndUploadForward) {
  IUploadJob* upload = Upload();
  const FakeUpload& job = *core_->upload;
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_START_FINGERPRINT, int32_t{44100}), KLYRA_S_OK);
  EXPECT_EQ(job.rate, 44100);
  const int16_t samples[5] = {};
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_FEED_SAMPLES, samples, int32_t{5}), KLYRA_S_OK);
  EXPECT_EQ(job.fed, 5);
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_SET_TRACK_NUMBER, int32_t{0}), KLYRA_S_OK);
  EXPECT_EQ(job.trackNumber, 0);
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_SET_MEDIA_INDEX, int32_t{-1}), KLYRA_S_OK);
  EXPECT_EQ(job.mediaIndex, -1);
  for (const auto& [code, mapped] :
       std::vector<std::pair<int32_t, KlyraHResult>>{{0, 0}, {7, 7}, {8, 8}, {9, 8}, {5, 5}}) {
    // Only 9 changes on the way, to 8, as with the client's identification calls.
    core_->upload->uploadCode = code;
    EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_UPLOAD), mapped) << code;
  }
  core_->upload->error = "server returned error code 2";
  KlyraHResult result;
  EXPECT_EQ(TextFromSlot(upload, KLYRA_COM_UPLOAD_GET_ERROR_MESSAGE, &result).chars,
            u"server returned error code 2");
  EXPECT_EQ(result, KLYRA_S_OK);
}

TEST_F(UploadInterfaceTest, ReleasingTheClientReleasesWrapperAndJob) {
  IUploadJob* upload = Upload();
  AddRefSlot(upload);  // the host keeps the wrapper beyond the client
  EXPECT_EQ(ReleaseSlot(object_), 0u);
  // TearDown must not release it again, and core_ is gone as well.
  object_ = nullptr;
  EXPECT_EQ(FakeLiveCount(), 1);  // the job, held by the wrapper
  // The job still takes calls after its client is gone, and the living wrapper alone keeps the
  // module from unloading.
  EXPECT_EQ(Call(upload, KLYRA_COM_UPLOAD_START_FINGERPRINT, int32_t{8000}), KLYRA_S_OK);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);
  EXPECT_EQ(ReleaseSlot(upload), 0u);
  EXPECT_EQ(FakeLiveCount(), 0);
}

}  // namespace
}  // namespace klyra::test
