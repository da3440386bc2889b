#include "net/connect.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "base/process_values.h"
#include "net/socket_connection.h"
#include "net/winsock_startup.h"
#include "support/loopback_server.h"
#include "support/raised.h"

namespace klyra {
namespace {

using test::LoopbackServer;
using test::RaisedMessage;
using test::Script;

// The lowest free descriptor number: unchanged when nothing was left open.
int NextDescriptor() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  ::close(fd);
  return fd;
}

TEST(ConnectTest, ConnectsToLoopbackUsingTheLowSixteenBitsOfThePort) {
  for (int32_t extra : {0, 65536}) {
    LoopbackServer server({Script().Send("hi")});
    {
      ScopedSocket socket(ConnectToHost("127.0.0.1", server.Port() + extra));
      SocketConnection connection(socket.get(), nullptr, 0);
      connection.WriteByte('\r');
      connection.WriteByte('\n');
      connection.WriteByte('\r');
      connection.WriteByte('\n');
      connection.Flush();
      EXPECT_EQ(connection.ReadByte(), 'h');
      EXPECT_EQ(connection.ReadByte(), 'i');
    }
    EXPECT_EQ(server.Requests(1), std::vector<std::string>{"\r\n\r\n"});
  }
}

TEST(ConnectTest, FailuresRaiseNetworkExceptionAndLeaveNoSocketOpen) {
  // Names that fail inside the resolver, so that no lookup leaves the host.
  const struct {
    std::string host;
    int32_t port;
    const char* message;
  } cases[] = {
      {"bad host", 80, "NetworkException:could not resolve host"},
      {"127.0.0.1\r", 80, "NetworkException:could not resolve host"},
      {std::string(70, 'x') + ".invalid", 80, "NetworkException:could not resolve host"},
      {"", 80, "NetworkException:could not resolve host"},
      {"127.0.0.1", LoopbackServer::UnusedPort(), "NetworkException:connect() failed"},
  };
  for (const auto& c : cases) {
    const int before = NextDescriptor();
    EXPECT_EQ(RaisedMessage([&] { ConnectToHost(c.host.c_str(), c.port); }), c.message) << c.host;
    EXPECT_EQ(NextDescriptor(), before) << c.host;
  }
}

TEST(ConnectTest, StartupClearsTheProcessValues) {
  SetClientId("id");
  SetUserIdOverride("user");
  WinsockStartup startup;
  EXPECT_EQ(ClientId(), nullptr);
  EXPECT_EQ(UserIdOverride(), nullptr);
}

}  // namespace
}  // namespace klyra
