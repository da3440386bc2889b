// Process-wide start-up of the socket layer, run once while the library loads
// (the one instance lives in connect.cpp, beside the code that needs it). No
// data and no clean-up: sockets stay started for the life of the process.
#pragma once

namespace klyra {

class WinsockStartup {
 public:
  // Starts sockets (version 1.1 on Windows) and sets the process-wide client
  // id and user-id override to none. A failed start-up raises NetworkException
  // "WSAStartup()" inside and is reported on standard output instead of
  // escaping the load; every later connection then fails as "could not create
  // socket".
  WinsockStartup();
};

}  // namespace klyra
