/*
 * Checks a client without any service: its state when new, the process-wide values it sets, and
 * its lifetime by reference count.
 */
#include "client/client_object.h"

#include <gtest/gtest.h>

#include "SDKKlyra.h"
#include "base/process_values.h"

namespace klyra {
namespace {

// The new client starts with one reference, which the test gives up with Release().
IdentificationClient* NewClient() { return new ClientObject; }

TEST(ClientTest, NewClientState) {
  IdentificationClient* client = NewClient();
  EXPECT_EQ(client->GetResultCount(), 0);
  EXPECT_STREQ(client->GetErrorMessage(), "");
  EXPECT_STREQ(client->GetVersion(), KLYRA_VERSION);
  EXPECT_EQ(client->GetResult(0), nullptr);
  EXPECT_EQ(client->GetResult(-1), nullptr);
  client->Release();
}

// One client sets the id and the other clears it, so a value kept per client would fail. Both
// values end as null, leaving nothing set for later tests.
TEST(ClientTest, RegisterIsProcessWide) {
  IdentificationClient* first = NewClient();
  IdentificationClient* second = NewClient();
  second->Register("CID-1");
  EXPECT_STREQ(ClientId(), "CID-1");
  first->Register(nullptr);
  EXPECT_EQ(ClientId(), nullptr);
  first->SetUserIdOverride("0123456789");
  EXPECT_STREQ(UserIdOverride(), "0123456789");
  first->SetUserIdOverride(nullptr);
  EXPECT_EQ(UserIdOverride(), nullptr);
  first->Release();
  second->Release();
}

TEST(ClientTest, AddRefKeepsClientAlive) {
  IdentificationClient* client = NewClient();
  client->AddRef();
  client->Release();
  EXPECT_STREQ(client->GetVersion(), KLYRA_VERSION);
  client->Release();
}

}  // namespace
}  // namespace klyra
