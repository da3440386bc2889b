// A ComIdentificationClient around a FakeClient, driven through raw slots.
// Each test ends by releasing the object and checking that every fake record
// and every COM object of the module is gone.
#pragma once

#include <gtest/gtest.h>

#include "SDKKlyraCom.h"
#include "com/com_identification_client.h"
#include "com_helpers.h"
#include "fake_core.h"

namespace klyra::test {

class ComClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    core_ = new FakeClient;
    object_ = static_cast<IIdentificationClient*>(new com::ComIdentificationClient(core_));
  }

  void TearDown() override {
    if (object_ != nullptr) {
      EXPECT_EQ(ReleaseSlot(object_), 0u);
    }
    EXPECT_EQ(FakeLiveCount(), 0);
    EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_OK);
  }

  // Makes the next identification answer these songs; returns the first.
  FakeSong* NextResults(int count) {
    for (int i = 0; i < count; ++i) {
      auto* song = new FakeSong;
      song->songNumber = 100 + i;
      core_->nextResults.push_back(song);
    }
    return core_->nextResults.front();
  }

  KlyraHResult IdentifyFile(const std::u16string& path, int32_t action) {
    TestBstr file(path);
    return Call(object_, KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE, file.Get(), action);
  }

  // The song wrapper at index, or null when GetResult answers S_FALSE.
  ISong* Result(int32_t index) {
    ISong* song = nullptr;
    return Call(object_, KLYRA_COM_CLIENT_GET_RESULT, index, &song) == KLYRA_S_OK ? song : nullptr;
  }

  int32_t ResultCount() {
    KlyraHResult result;
    return NumberFromSlot(object_, KLYRA_COM_CLIENT_GET_RESULT_COUNT, &result);
  }

  // Identifies one song and gives its wrapper.
  ISong* OneSong() {
    NextResults(1);
    EXPECT_EQ(IdentifyFile(u"a.wav", 1), 0);
    return Result(0);
  }

  FakeClient* core_ = nullptr;
  IIdentificationClient* object_ = nullptr;
};

}  // namespace klyra::test
