// The library's exception family and the two pointer-raised exceptions.
// In: a constant message text; out: objects the OperationGuard turns into a
// result code and an error-text message. Nothing here crosses the public boundary.
#pragma once

namespace qelvo_klyra {

// Base of the family: a plain value holding a copy of its message (at most
// 1023 characters). A longer text is refused by raising a plain string.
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

// Caught by every guard; the library produces codes 6 and 7 directly.
class HTTPException : public TEVRAException {
 public:
  using TEVRAException::TEVRAException;
};

class ServerError : public TEVRAException {
 public:
  using TEVRAException::TEVRAException;
};

// Raised as `new KRTimeoutException(...)`; the guard deletes it. The text must
// be a constant that outlives the object.
class KRTimeoutException {
 public:
  explicit KRTimeoutException(const char* text) : text_(text) {}
  const char* Message() const { return text_; }

 private:
  const char* text_;
};

// Raised as `new KRSerializationException(...)` by the connection's send and
// receive; the guard deletes it.
class KRSerializationException {
 public:
  explicit KRSerializationException(const char* text) : text_(text) {}
  const char* GetMessage() const { return text_; }

 private:
  const char* text_;
};

}  // namespace qelvo_klyra
