#include "client/operation_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "SDKKlyra.h"

namespace klyra {
namespace {

using namespace qelvo_klyra;

struct GuardCase {
  const char* name;
  std::function<void()> raise;
  int32_t code;
  const char* message;
};

class GuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTest, TurnsExceptionIntoCodeAndMessage) {
  const GuardCase& c = GetParam();
  ErrorText error;
  ::testing::internal::CaptureStdout();
  const int32_t code = RunGuarded(error, "Ping", [&]() -> int32_t {
    c.raise();
    return kSuccess;
  });
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, c.code);
  EXPECT_STREQ(error.Text(), c.message);
  EXPECT_EQ(out, c.code == kNetworkError && std::string(c.name) == "network"
                     ? "catch(NetworkException& e) \n"
                     : "");
}

INSTANTIATE_TEST_SUITE_P(
    CatchTable, GuardTest,
    ::testing::Values(
        GuardCase{"parse", [] { throw ParseError("<XML_ELEMENT_NOT_FOUND>"); }, 5,
                  "parse error in Ping:<XML_ELEMENT_NOT_FOUND>"},
        GuardCase{"network", [] { throw NetworkException("connect() failed"); }, 8,
                  "network exception in Ping:connect() failed"},
        GuardCase{"usage", [] { throw UsageError("client id not set"); }, 9,
                  "usage error in Ping:client id not set"},
        GuardCase{"timeout", [] { throw KRTimeoutException("read()"); }, 10, "timeout"},
        GuardCase{"serialization", [] { throw KRSerializationException("Socket read error"); }, 8,
                  "KRSerializationException in Ping:Socket read error"},
        GuardCase{"standard", [] { throw std::runtime_error("Could not open wav-file!"); }, 1,
                  "exception(XX284KR) in Ping:Could not open wav-file!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuardTest, BodyResultPassesAndKeepsEarlierMessage) {
  ErrorText error;
  RunGuarded(error, "Upload", []() -> int32_t { throw UsageError("client id not set"); });
  EXPECT_EQ(RunGuarded(error, "Upload", [] { return int32_t{7}; }), 7);
  EXPECT_STREQ(error.Text(), "usage error in Upload:client id not set");
}

TEST(GuardTest, AnythingElseIsFailure) {
  ErrorText error;
  EXPECT_EQ(RunGuarded(error, "Ping", []() -> int32_t { throw 42; }), 1);
  EXPECT_STREQ(error.Text(), "unknown exception in Ping");
  EXPECT_EQ(RunGuardedValue<UploadJob*>(error, "CreateUpload", nullptr,
                                        []() -> UploadJob* { throw std::bad_alloc(); }),
            nullptr);
  EXPECT_STREQ(error.Text(), "exception(XX284KR) in CreateUpload:std::bad_alloc");
}

TEST(ExceptionTest, MessageLengthLimit) {
  const std::string longest(1023, 'a');
  EXPECT_EQ(std::string(NetworkException(longest.c_str()).Message()), longest);
  const std::string tooLong(1024, 'b');
  EXPECT_EQ(std::string(ParseError(tooLong.c_str()).Message()), std::string(1023, 'b'));
}

TEST(ErrorTextTest, CutsLongMessagesAndStaysTerminated) {
  ErrorText error;
  const std::string huge(5000, 'x');
  error.Format("HTTP Error:%s Error Message:%s", huge.c_str(), "y");
  EXPECT_EQ(std::string(error.Text()).size(), ErrorText::kSize - 1);
}

}  // namespace
}  // namespace klyra
