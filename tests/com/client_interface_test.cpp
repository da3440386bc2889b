/*
 * Drives the client COM object through raw table slots and checks both what reaches the FakeClient
 * beneath it and what comes back to the caller. The fixture gives its tests a fresh pair: core_ is
 * scripted with results, codes and errors and read for recorded arguments, while object_ starts
 * with one reference. Song wrappers from GetResult are borrowed, so a test that needs one past the
 * next identification takes its own reference and gives it back before TearDown counts what is
 * left. The reference count test builds and releases its own pair.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <thread>
#include <vector>

#include "base/progress.h"
#include "com/progress_adapter.h"
#include "com_fixture.h"

namespace klyra::test {
namespace {

using ClientInterfaceTest = ComClientFixture;

// call runs first and check then reads the core. The rows share one client, so recorded values
// carry over: the null Register row follows a row that stored an id, and an ignored null would
// leave that id to be seen.
struct ForwardCase {
  const char* name;
  std::function<KlyraHResult(void* object)> call;
  KlyraHResult expected;
  std::function<void(const FakeClient& core)> check;
};

TEST_F(ClientInterfaceTest, SlotsForwardToTheCore) {
  const std::vector<ForwardCase> cases = {
      {"Register",
       [](void* o) {
         TestBstr id(u"CID-\u00dcber");
         return Call(o, KLYRA_COM_CLIENT_REGISTER, id.Get());
       },
       KLYRA_S_OK,
       [](const FakeClient& c) {
         // The literal is split because a hex escape takes as many hex digits as follow, and the b
         // and e of "ber" are hex digits.
         EXPECT_EQ(c.registered,
                   "CID-\xdc"
                   "ber");
       }},
      {"Register null", [](void* o) { return Call(o, KLYRA_COM_CLIENT_REGISTER, KlyraBstr{}); },
       KLYRA_S_OK, [](const FakeClient& c) { EXPECT_FALSE(c.registered.has_value()); }},
      {"SetUserIdOverride",
       [](void* o) {
         TestBstr text(u"0123456789");
         return Call(o, KLYRA_COM_CLIENT_SET_USER_ID_OVERRIDE, text.Get());
       },
       KLYRA_S_OK, [](const FakeClient& c) { EXPECT_EQ(c.userOverride, "0123456789"); }},
      {"IdentifyAudio",
       [](void* o) {
         const int16_t samples[4] = {1, 2, 3, 4};
         // The values all differ, so two swapped arguments would show in identifyArgs.
         return Call(o, KLYRA_COM_CLIENT_IDENTIFY_AUDIO, samples, int32_t{4}, int32_t{8000},
                     int32_t{65000}, int32_t{215000}, int32_t{17});
       },
       KLYRA_S_OK,
       [](const FakeClient& c) {
         EXPECT_EQ(c.identifyArgs, (std::vector<int32_t>{4, 8000, 65000, 215000, 17}));
       }},
      {"IdentifyAudioFile",
       [](void* o) {
         TestBstr path(u"C:\\Musik\\Caf\u00e9.wav");
         return Call(o, KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE, path.Get(), int32_t{4097});
       },
       KLYRA_S_OK,
       [](const FakeClient& c) {
         EXPECT_EQ(c.lastPath, "C:\\Musik\\Caf\xe9.wav");
         EXPECT_EQ(c.identifyArgs, std::vector<int32_t>{4097});
       }},
  };
  for (const ForwardCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(object_), c.expected);
    c.check(*core_);
  }
}

TEST_F(ClientInterfaceTest, TextsComeBackAsBstrs) {
  KlyraHResult result;
  EXPECT_EQ(TextFromSlot(object_, KLYRA_COM_CLIENT_GET_VERSION, &result).chars, u"" KLYRA_VERSION);
  EXPECT_EQ(result, KLYRA_S_OK);
  core_->error = "usage error in IdentifyAudio:\xe9t\xe9";
  EXPECT_EQ(TextFromSlot(object_, KLYRA_COM_CLIENT_GET_ERROR_MESSAGE, &result).chars,
            u"usage error in IdentifyAudio:\u00e9t\u00e9");
  EXPECT_EQ(result, KLYRA_S_OK);
  // The cast gives the slot's signature a KlyraBstr* parameter; a bare nullptr would be deduced as
  // std::nullptr_t.
  EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_GET_VERSION, static_cast<KlyraBstr*>(nullptr)),
            KLYRA_E_POINTER);
}

TEST_F(ClientInterfaceTest, ResultsAreWrappedAfterEveryIdentification) {
  NextResults(3);
  ASSERT_EQ(IdentifyFile(u"a.wav", 1), 0);
  ASSERT_EQ(ResultCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    ISong* song = Result(i);
    ASSERT_NE(song, nullptr);
    KlyraHResult result;
    EXPECT_EQ(NumberFromSlot(song, KLYRA_COM_SONG_GET_SONG_NUMBER, &result), 100 + i);
  }
  // A failing identification keeps the core's records, in new wrappers.
  ISong* kept = Result(1);
  // Without this reference the wrapper would go with the old list, and a new one could get the
  // same address. GetResult added none, so once the client drops its own, the release below goes
  // from 1 to 0.
  AddRefSlot(kept);
  core_->identifyCode = 8;
  EXPECT_EQ(IdentifyFile(u"a.wav", 1), 8);
  EXPECT_EQ(ResultCount(), 3);
  EXPECT_NE(Result(1), kept);
  EXPECT_EQ(ReleaseSlot(kept), 0u);
}

TEST_F(ClientInterfaceTest, GetResultOutsideTheListLeavesTheOutValue) {
  NextResults(2);
  ASSERT_EQ(IdentifyFile(u"a.wav", 1), 0);
  // With two results the valid indices are 0 and 1, so -1 and 2 are the nearest misses. The marker
  // is only compared, never followed.
  for (int32_t index : {-1, 2, INT_MAX, INT_MIN}) {
    auto* marker = reinterpret_cast<ISong*>(0x1234);
    ISong* out = marker;
    EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_GET_RESULT, index, &out), KLYRA_S_FALSE) << index;
    EXPECT_EQ(out, marker);
  }
  EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_GET_RESULT, int32_t{0}, static_cast<ISong**>(nullptr)),
            KLYRA_E_POINTER);
}

TEST_F(ClientInterfaceTest, KeptSongOutlivesTheNextIdentification) {
  ISong* song = OneSong();
  ASSERT_NE(song, nullptr);
  AddRefSlot(song);
  NextResults(1);
  ASSERT_EQ(IdentifyFile(u"b.wav", 1), 0);  // the core lets the first record go
  EXPECT_EQ(FakeLiveCount(), 3);            // client, new song, kept song
  KlyraHResult result;
  EXPECT_EQ(TextFromSlot(song, KLYRA_COM_SONG_GET_TITLE, &result).chars, u"Title");
  EXPECT_EQ(ReleaseSlot(song), 0u);
  EXPECT_EQ(FakeLiveCount(), 2);
}

TEST_F(ClientInterfaceTest, OnlyAdmittedActionsReachTheCore) {
  for (int32_t action : {-1, 1, 2, 3, 17, 18, 4097}) {
    NextResults(1);
    EXPECT_EQ(IdentifyFile(u"a.wav", action), 0) << action;
    EXPECT_EQ(core_->identifyArgs, std::vector<int32_t>{action});
  }
  ISong* before = Result(0);
  const int identifications = core_->identifications;
  const int16_t samples[2] = {0, 0};
  // These are the neighbours of the admitted values: 0 and 4 beside 1 to 3, 16 and 19 beside 17
  // and 18, 4096 and 4098 beside 4097, and -2 below -1.
  for (int32_t action : {0, 4, 16, 19, 4096, 4098, -2, INT_MIN, INT_MAX}) {
    EXPECT_EQ(IdentifyFile(u"a.wav", action), KLYRA_E_INVALIDARG) << action;
    EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_IDENTIFY_AUDIO, samples, int32_t{2}, int32_t{8000},
                   int32_t{0}, int32_t{0}, action),
              KLYRA_E_INVALIDARG);
  }
  EXPECT_EQ(core_->identifications, identifications);
  EXPECT_EQ(Result(0), before);
  EXPECT_EQ(ResultCount(), 1);
}

TEST_F(ClientInterfaceTest, ResultCodesAreMappedNineBecomingEight) {
  const std::vector<std::pair<int32_t, KlyraHResult>> codes = {
      {0, 0}, {1, 1}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 8}, {10, 10}, {11, 11}};
  const int16_t samples[2] = {0, 0};
  // The code stays set for both calls of a round, so the file and the sample path must map it
  // alike. A caller sees 8 for both 8 and 9.
  for (const auto& [code, mapped] : codes) {
    core_->identifyCode = code;
    EXPECT_EQ(IdentifyFile(u"a.wav", 1), mapped) << code;
    EXPECT_EQ(Call(object_, KLYRA_COM_CLIENT_IDENTIFY_AUDIO, samples, int32_t{2}, int32_t{8000},
                   int32_t{0}, int32_t{0}, int32_t{1}),
              mapped)
        << code;
  }
}

TEST_F(ClientInterfaceTest, ListenerForwardsToTheCallback) {
  RecordingCallback callback;
  ASSERT_EQ(Call(object_, KLYRA_COM_CLIENT_SET_LISTENER, &callback), KLYRA_S_OK);
  ProgressListener* listener = core_->listener;
  ASSERT_NE(listener, nullptr);
  ASSERT_NE(listener, DefaultListener());
  callback.stopAt = 3;
  EXPECT_TRUE(AskToProceed(listener, 1));
  EXPECT_FALSE(AskToProceed(listener, 3));
  callback.leaveProceed = true;  // proceed left alone: the operation goes on
  // stopAt is still 3, so only a proceed value preset to nonzero before the callback runs can make
  // this stage answer true.
  EXPECT_TRUE(AskToProceed(listener, 3));
  EXPECT_EQ(callback.stages, (std::vector<int32_t>{1, 3, 3}));
  // Setting the listener takes no reference on the callback, so whoever sets it must keep it alive
  // while it is in use.
  EXPECT_EQ(callback.unknownCalls, 0);

  // The same callback again reuses its adapter; null restores the default.
  ASSERT_EQ(Call(object_, KLYRA_COM_CLIENT_SET_LISTENER, &callback), KLYRA_S_OK);
  EXPECT_EQ(core_->listener, listener);
  ASSERT_EQ(Call(object_, KLYRA_COM_CLIENT_SET_LISTENER, static_cast<IProgressCallback*>(nullptr)),
            KLYRA_S_OK);
  EXPECT_EQ(core_->listener, DefaultListener());
}

TEST_F(ClientInterfaceTest, QueryInterfaceAnswersOnlyItsOwnIdentifiers) {
  void* out = nullptr;
  EXPECT_EQ(Call(object_, KLYRA_COM_QUERY_INTERFACE, &IID_IIdentificationClient, &out), KLYRA_S_OK);
  EXPECT_EQ(out, object_);
  EXPECT_EQ(Call(object_, KLYRA_COM_QUERY_INTERFACE, &KLYRA_IID_IUnknown, &out), KLYRA_S_OK);
  EXPECT_EQ(out, object_);
  EXPECT_EQ(AddRefSlot(object_), 4u);  // 1 + two answers + this one
  // Gives back the two answers and the extra reference, 4 to 1, so that TearDown's release reaches
  // 0.
  for (int i = 0; i < 3; ++i) ReleaseSlot(object_);
  for (const KlyraGuid* refused : {&IID_ISong, &IID_ITrack, &IID_IAlbum, &IID_IUploadJob,
                                   &KLYRA_IID_IClassFactory, &CLSID_KlyraIdentificationClient}) {
    // Set again in each round, since the last refusal left null and would hide one that does not
    // write.
    out = object_;
    EXPECT_EQ(Call(object_, KLYRA_COM_QUERY_INTERFACE, refused, &out), KLYRA_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(
      Call(object_, KLYRA_COM_QUERY_INTERFACE, &KLYRA_IID_IUnknown, static_cast<void**>(nullptr)),
      KLYRA_E_POINTER);
}

TEST_F(ClientInterfaceTest, ReleaseFreesSongsUploadAndCore) {
  NextResults(2);
  ASSERT_EQ(IdentifyFile(u"a.wav", 1), 0);
  IUploadJob* upload = nullptr;
  ASSERT_EQ(Call(object_, KLYRA_COM_CLIENT_CREATE_UPLOAD, &upload), KLYRA_S_OK);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);
  EXPECT_EQ(ReleaseSlot(object_), 0u);
  // Keeps TearDown from releasing the freed object; core_ went with it and must not be read
  // either.
  object_ = nullptr;
  EXPECT_EQ(FakeLiveCount(), 0);
}

TEST(ComReferenceCountTest, CountsChangeAtomically) {
  auto* core = new FakeClient;
  // The cast to the interface comes before the one to void*, because the slot calls read the table
  // at exactly that address.
  void* object = static_cast<IIdentificationClient*>(new com::ComIdentificationClient(core));
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread releases only what it added, so the starting reference keeps the count at 1 or
    // more throughout. After 80000 additions and 80000 releases it must be 1 again, and a lost
    // update would show in the 2 expected below.
    threads.emplace_back([object] {
      for (int i = 0; i < kRounds; ++i) AddRefSlot(object);
      for (int i = 0; i < kRounds; ++i) ReleaseSlot(object);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(AddRefSlot(object), 2u);
  EXPECT_EQ(ReleaseSlot(object), 1u);
  EXPECT_EQ(ReleaseSlot(object), 0u);
  EXPECT_EQ(FakeLiveCount(), 0);
}

}  // namespace
}  // namespace klyra::test
