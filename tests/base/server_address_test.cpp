/*
 * Tests the bounded host storage of ServerAddress: which hosts fit, that a refused host leaves the
 * old one in place, and how the room is fitted or capped. The room counts the terminator, so a
 * host may have at most one character less.
 */
#include "base/server_address.h"

#include <gtest/gtest.h>

#include <string>

#include "base/exceptions.h"

namespace klyra {
namespace {

TEST(ServerAddressTest, HostMustStayBelowTheRoom) {
  ServerAddress address("old", 80);
  const std::string widest(ServerAddress::kHostSize - 1, 'h');
  EXPECT_TRUE(address.SetHost(widest.c_str(), widest.size()));
  EXPECT_EQ(address.Host(), widest);
  const std::string tooWide(ServerAddress::kHostSize, 'h');
  EXPECT_FALSE(address.SetHost(tooWide.c_str(), tooWide.size()));
  EXPECT_EQ(address.Host(), widest);
  EXPECT_TRUE(ServerAddress::Fits(widest.c_str()));
  EXPECT_FALSE(ServerAddress::Fits(tooWide.c_str()));
}

TEST(ServerAddressTest, SetHostTakesOnlyTheGivenCharacters) {
  ServerAddress address("old", 80);
  // The length 11 ends the host before the line break.
  ASSERT_TRUE(address.SetHost("id2.example\n81", 11));
  EXPECT_STREQ(address.Host(), "id2.example");
  EXPECT_EQ(address.Port(), 80);
}

TEST(ServerAddressTest, FittedRoomIsTheHostsLengthPlusTerminator) {
  const ServerAddress fitted = ServerAddress("abc", 81).Fitted();
  EXPECT_EQ(fitted.Room(), 4u);
  EXPECT_EQ(fitted.Port(), 81);
  ServerAddress copy = fitted;
  // The copy keeps the fitted room of 4, so four characters plus terminator are refused.
  EXPECT_FALSE(copy.SetHost("abcd", 4));
  EXPECT_TRUE(copy.SetHost("xyz", 3));
  EXPECT_STREQ(copy.Host(), "xyz");
  EXPECT_STREQ(fitted.Host(), "abc");
}

TEST(ServerAddressTest, RoomIsCappedAndAHostThatDoesNotFitIsRefused) {
  EXPECT_EQ(ServerAddress("h", 1, 4096).Room(), ServerAddress::kHostSize);
  // "abcd" needs 5 bytes with its terminator.
  EXPECT_THROW(ServerAddress("abcd", 1, 4), qelvo_klyra::UsageError);
}

}  // namespace
}  // namespace klyra
