#include <gtest/gtest.h>

#include "SDKKlyraCom.h"
#include "com/com_identification_client.h"
#include "com_helpers.h"
#include "fake_core.h"

namespace klyra::test {
namespace {

// The registered identifier as a GUID: not the one the library serves.
const KlyraGuid kRegisteredClsid = {
    0x2A9C4E71, 0x6D3B, 0x4F85, {0xB2, 0xA6, 0x7E, 0x1C, 0x9D, 0x0F, 0x3B, 0x48}};

class ClassFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(DllCanUnloadNow(), KLYRA_S_OK); }
  void TearDown() override { EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_OK); }

  void* Factory() {
    void* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_KlyraIdentificationClient, KLYRA_IID_IClassFactory, &factory),
              KLYRA_S_OK);
    return factory;
  }

  KlyraHResult Create(void* factory, KlyraUnknown* outer, const KlyraGuid& riid, void** out) {
    return Call(factory, KLYRA_COM_FACTORY_CREATE_INSTANCE, outer, &riid, out);
  }
};

TEST_F(ClassFactoryTest, OnlyTheServedClassIdentifierGivesAFactory) {
  void* factory = Factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(AddRefSlot(factory), 2u);  // one reference for the caller
  EXPECT_EQ(ReleaseSlot(factory), 1u);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);
  EXPECT_EQ(ReleaseSlot(factory), 0u);

  void* unknown = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_KlyraIdentificationClient, KLYRA_IID_IUnknown, &unknown),
            KLYRA_S_OK);
  EXPECT_EQ(ReleaseSlot(unknown), 0u);

  const struct {
    const KlyraGuid* clsid;
    const KlyraGuid* iid;
    KlyraHResult expected;
  } refused[] = {
      {&kRegisteredClsid, &KLYRA_IID_IClassFactory, KLYRA_CLASS_E_CLASSNOTAVAILABLE},
      {&IID_IIdentificationClient, &KLYRA_IID_IClassFactory, KLYRA_CLASS_E_CLASSNOTAVAILABLE},
      {&CLSID_KlyraIdentificationClient, &IID_IIdentificationClient, KLYRA_E_NOINTERFACE},
  };
  for (const auto& c : refused) {
    void* out = &unknown;
    EXPECT_EQ(DllGetClassObject(*c.clsid, *c.iid, &out), c.expected);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(DllGetClassObject(CLSID_KlyraIdentificationClient, KLYRA_IID_IClassFactory, nullptr),
            KLYRA_E_POINTER);
}

TEST_F(ClassFactoryTest, FactoryAnswersItsOwnIdentifiers) {
  void* factory = Factory();
  void* out = nullptr;
  EXPECT_EQ(Call(factory, KLYRA_COM_QUERY_INTERFACE, &KLYRA_IID_IUnknown, &out), KLYRA_S_OK);
  EXPECT_EQ(out, factory);
  EXPECT_EQ(Call(factory, KLYRA_COM_QUERY_INTERFACE, &KLYRA_IID_IClassFactory, &out), KLYRA_S_OK);
  EXPECT_EQ(ReleaseSlot(factory), 2u);
  EXPECT_EQ(ReleaseSlot(factory), 1u);
  EXPECT_EQ(Call(factory, KLYRA_COM_QUERY_INTERFACE, &IID_IIdentificationClient, &out),
            KLYRA_E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(ReleaseSlot(factory), 0u);
}

TEST_F(ClassFactoryTest, CreateInstanceMakesTheClientOnly) {
  void* factory = Factory();
  KlyraUnknown* outer = reinterpret_cast<KlyraUnknown*>(factory);
  void* out = &out;
  EXPECT_EQ(Create(factory, outer, IID_IIdentificationClient, &out), KLYRA_CLASS_E_NOAGGREGATION);
  for (const KlyraGuid* refused : {&KLYRA_IID_IUnknown, &IID_ISong, &KLYRA_IID_IClassFactory}) {
    out = &out;
    EXPECT_EQ(Create(factory, nullptr, *refused, &out), KLYRA_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(Create(factory, nullptr, IID_IIdentificationClient, nullptr), KLYRA_E_POINTER);

  void* client = nullptr;
  ASSERT_EQ(Create(factory, nullptr, IID_IIdentificationClient, &client), KLYRA_S_OK);
  EXPECT_EQ(ReleaseSlot(factory), 0u);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);  // the client lives on
  KlyraHResult result;
  EXPECT_EQ(TextFromSlot(client, KLYRA_COM_CLIENT_GET_VERSION, &result).chars, u"" KLYRA_VERSION);
  EXPECT_EQ(AddRefSlot(client), 2u);  // the caller held exactly one
  EXPECT_EQ(ReleaseSlot(client), 1u);
  EXPECT_EQ(ReleaseSlot(client), 0u);
}

TEST_F(ClassFactoryTest, LocksKeepTheModuleLoaded) {
  void* factory = Factory();
  EXPECT_EQ(Call(factory, KLYRA_COM_FACTORY_LOCK_SERVER, KlyraBool{1}), KLYRA_S_OK);
  EXPECT_EQ(Call(factory, KLYRA_COM_FACTORY_LOCK_SERVER, KlyraBool{7}), KLYRA_S_OK);
  EXPECT_EQ(ReleaseSlot(factory), 0u);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);  // no object, two locks
  factory = Factory();
  EXPECT_EQ(Call(factory, KLYRA_COM_FACTORY_LOCK_SERVER, KlyraBool{0}), KLYRA_S_OK);
  EXPECT_EQ(Call(factory, KLYRA_COM_FACTORY_LOCK_SERVER, KlyraBool{0}), KLYRA_S_OK);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);  // the factory itself
  EXPECT_EQ(ReleaseSlot(factory), 0u);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_OK);
}

TEST_F(ClassFactoryTest, WrapperHeldByTheHostKeepsTheModuleLoaded) {
  auto* core = new FakeClient;
  core->nextResults.push_back(new FakeSong);
  void* client = static_cast<IIdentificationClient*>(new com::ComIdentificationClient(core));
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);
  TestBstr path(u"a.wav");
  ASSERT_EQ(Call(client, KLYRA_COM_CLIENT_IDENTIFY_AUDIO_FILE, path.Get(), int32_t{1}), 0);
  ISong* song = nullptr;
  ASSERT_EQ(Call(client, KLYRA_COM_CLIENT_GET_RESULT, int32_t{0}, &song), KLYRA_S_OK);
  AddRefSlot(song);
  EXPECT_EQ(ReleaseSlot(client), 0u);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_FALSE);
  EXPECT_EQ(ReleaseSlot(song), 0u);
  EXPECT_EQ(DllCanUnloadNow(), KLYRA_S_OK);
  EXPECT_EQ(FakeLiveCount(), 0);
}

}  // namespace
}  // namespace klyra::test
