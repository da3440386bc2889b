// The library's exceptions, all thrown by value and caught by reference.
// In: a constant message text; out: objects the operation guard turns into a
// result code and an error-text message. Nothing here crosses the public boundary.
//
// The class names are not ours to tidy: they are the names the service's
// diagnostics and the guard's messages carry ("KRSerializationException in
// Ping:Socket read error", "catch(NetworkException& e)"), which hosts and the
// service's logs match on.
#pragma once

namespace qelvo_klyra {

// Base of the family: a plain value holding a copy of its message, cut to
// 1023 characters.
class TEVRAException {
 public:
  explicit TEVRAException(const char* text);
  const char* Message() const { return message_; }

 private:
  char message_[1024];
};

class ParseError : public TEVRAException {
 public:
  using TEVRAException::TEVRAException;
};

class NetworkException : public TEVRAException {
 public:
  using TEVRAException::TEVRAException;
};

class UsageError : public TEVRAException {
 public:
  using TEVRAException::TEVRAException;
};

// A wait the listener ended. The text must be a constant that outlives the
// object.
class KRTimeoutException {
 public:
  explicit KRTimeoutException(const char* text) : text_(text) {}
  const char* Message() const { return text_; }

 private:
  const char* text_;
};

// A failed send or receive of the connection. The text must be a constant
// that outlives the object.
class KRSerializationException {
 public:
  explicit KRSerializationException(const char* text) : text_(text) {}
  const char* Message() const { return text_; }

 private:
  const char* text_;
};

}  // namespace qelvo_klyra
