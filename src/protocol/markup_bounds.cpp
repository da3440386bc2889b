#include "protocol/markup_bounds.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/exceptions.h"

namespace klyra {
namespace {

// White space, letters and name characters as the parser tells them apart:
// every byte from 127 on counts as a letter.
bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '\n' || c == '\r';
}
bool IsNameStart(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return b >= 127 || std::isalpha(b) != 0 || c == '_';
}
bool IsNameCharacter(char c) {
  const unsigned char b = static_cast<unsigned char>(c);
  return b >= 127 || std::isalnum(b) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
}
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The length the parser gives a multi-byte sequence by its first byte when
// it reads UTF-8, 1 for every other byte.
size_t Utf8Span(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

// Bytes that end a run of character data or an attribute value, or start a
// character reference: a multi-byte sequence must not cover them.
bool EndsCharacterData(char c) { return c == '<' || c == '&' || c == '"' || c == '\''; }

// The byte order mark and the two sequences the parser skips like white space
// when it reads UTF-8.
bool IsSkippedSequence(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] == 0xEF &&
         ((b[1] == 0xBB && b[2] == 0xBF) || (b[1] == 0xBF && (b[2] == 0xBE || b[2] == 0xBF)));
}

bool EqualIgnoringCase(const char* text, size_t length, const char* name) {
  if (std::strlen(name) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != name[i]) return false;
  }
  return true;
}

// One pass over the text, reading markup the way the parser does. Every step
// that returns false stands where the parser gives up with a syntax error, so
// nothing after it is ever parsed and the scan may stop there.
class MarkupScan {
 public:
  MarkupScan(const char* text, size_t length, const MarkupBounds& bounds)
      : text_(text), p_(text), end_(text + length), bounds_(bounds) {}

  void Run() {
    if (IsSkippedSequence(p_)) {
      byteOrderMark_ = true;
      p_ += 3;
    }
    ScanNodes();
    if (byteOrderMark_ || declaredUtf8_) CheckUtf8();
  }

 private:
  struct OpenElement {
    const char* name;
    size_t length;
  };
  struct Range {
    const char* begin = nullptr;
    const char* end = nullptr;
  };

  bool AtEnd() const { return p_ == end_; }
  bool StartsWith(const char* literal) const {
    return std::strncmp(p_, literal, std::strlen(literal)) == 0;
  }
  bool StartsWithIgnoringCase(const char* literal) const {
    for (size_t i = 0; literal[i] != '\0'; ++i) {
      if (p_[i] == '\0' || std::tolower(static_cast<unsigned char>(p_[i])) != literal[i])
        return false;
    }
    return true;
  }
  void SkipSpace() {
    while (!AtEnd() && IsSpace(*p_)) ++p_;
  }
  // Moves past the first terminator at or after offset, or to the end.
  bool SkipPast(size_t offset, const char* terminator) {
    const char* found = std::strstr(p_ + offset, terminator);
    p_ = found != nullptr ? found + std::strlen(terminator) : end_;
    return true;
  }

  // The document's top level, then the content of each open element.
  void ScanNodes() {
    for (;;) {
      SkipSpace();
      if (AtEnd()) return;
      if (open_.empty()) {
        // Character data at the top level ends the document.
        if (*p_ != '<') return;
      } else if (*p_ != '<') {
        if (!CharacterData('<')) return;
        continue;
      } else if (p_[1] == '/') {
        if (!EndTag()) return;
        continue;
      }
      if (!Node()) return;
    }
  }

  // p_ is at a '<' that opens markup.
  bool Node() {
    if (++nodes_ > bounds_.nodes) Fail("holds more than %zu markup nodes", bounds_.nodes);
    if (StartsWithIgnoringCase("<?xml")) return Declaration();
    if (StartsWith("<!--")) return SkipPast(4, "-->");
    if (StartsWith("<![CDATA[")) return SkipPast(9, "]]>");
    if (IsNameStart(p_[1])) return StartTag();
    // Doctype and everything else the parser keeps as unknown markup.
    return SkipPast(1, ">");
  }

  bool StartTag() {
    if (open_.size() + 1 > bounds_.depth) {
      Fail("nests elements deeper than %zu levels", bounds_.depth);
    }
    ++p_;
    const OpenElement element{p_, NameLength()};
    p_ += element.length;
    size_t attributes = 0;
    for (;;) {
      SkipSpace();
      if (AtEnd()) return false;
      if (*p_ == '/') {
        ++p_;
        if (*p_ != '>') return false;
        ++p_;
        return true;
      }
      if (*p_ == '>') {
        ++p_;
        open_.push_back(element);
        return true;
      }
      if (++attributes > bounds_.attributesPerElement) {
        Fail("holds more than %zu attributes in one element", bounds_.attributesPerElement);
      }
      if (++attributes_ > bounds_.attributes) {
        Fail("holds more than %zu attributes", bounds_.attributes);
      }
      Range value;
      if (!Attribute(value)) return false;
    }
  }

  // "</", the open element's name exactly, white space, ">".
  bool EndTag() {
    const OpenElement& element = open_.back();
    if (std::strncmp(p_ + 2, element.name, element.length) != 0) return false;
    p_ += 2 + element.length;
    SkipSpace();
    if (*p_ != '>') return false;
    ++p_;
    open_.pop_back();
    return true;
  }

  size_t NameLength() const {
    const char* q = p_;
    while (IsNameCharacter(*q)) ++q;
    return static_cast<size_t>(q - p_);
  }

  // name, "=", then a value in quotes (with character references) or a run
  // up to white space, "/" or ">" that holds no quote.
  bool Attribute(Range& value) {
    if (!IsNameStart(*p_)) return false;
    p_ += NameLength();
    SkipSpace();
    if (*p_ != '=') return false;
    ++p_;
    SkipSpace();
    if (AtEnd()) return false;
    if (*p_ == '"' || *p_ == '\'') {
      const char quote = *p_++;
      value.begin = p_;
      if (!CharacterData(quote)) return false;
      value.end = p_++;
      return !AtEnd();
    }
    value.begin = p_;
    while (!AtEnd() && !IsSpace(*p_) && *p_ != '/' && *p_ != '>') {
      if (*p_ == '"' || *p_ == '\'') return false;
      ++p_;
    }
    value.end = p_;
    return true;
  }

  // Character data up to stop (left unread); false when the text ends first
  // or a character reference cannot be read.
  bool CharacterData(char stop) {
    while (!AtEnd() && *p_ != stop) {
      if (*p_ == '&') {
        if (!CharacterReference()) return false;
      } else {
        ++p_;
      }
    }
    return !AtEnd();
  }

  // "&#x" or "&#" runs to the next ";", and only the characters between it
  // and the last "x" or "#" before it must be digits: such a reference may
  // cover markup, which the parser then never sees.
  bool CharacterReference() {
    if (p_[1] != '#' || p_[2] == '\0') {
      ++p_;  // a named reference or a lone "&" covers no markup
      return true;
    }
    const bool hex = p_[2] == 'x';
    if (hex && p_[3] == '\0') return false;
    const char* semicolon = std::strchr(p_ + (hex ? 3 : 2), ';');
    if (semicolon == nullptr) return false;
    const char mark = hex ? 'x' : '#';
    for (const char* q = semicolon - 1; *q != mark; --q) {
      if (!(hex ? IsHexDigit(*q) : IsDecimalDigit(*q))) return false;
    }
    p_ = semicolon + 1;
    return true;
  }

  // "<?xml", then version, encoding and standalone values and other words up
  // to a ">" outside the values.
  bool Declaration() {
    const bool topLevel = open_.empty();
    p_ += 5;
    Range encoding;
    while (!AtEnd()) {
      if (*p_ == '>') {
        ++p_;
        // The first declaration of the top level sets how the parser reads
        // what follows: UTF-8 unless it names another encoding.
        if (topLevel && !declarationSeen_) {
          declarationSeen_ = true;
          declaredUtf8_ = NamesUtf8(encoding);
        }
        return true;
      }
      SkipSpace();
      if (AtEnd()) break;
      if (StartsWithIgnoringCase("encoding")) {
        if (!Attribute(encoding)) return false;
      } else if (StartsWithIgnoringCase("version") || StartsWithIgnoringCase("standalone")) {
        Range ignored;
        if (!Attribute(ignored)) return false;
      } else {
        while (!AtEnd() && *p_ != '>' && !IsSpace(*p_)) ++p_;
      }
    }
    return false;
  }

  // An encoding with a reference in it is decoded by the parser; it counts
  // as UTF-8 here, the reading that is checked more strictly.
  static bool NamesUtf8(const Range& encoding) {
    const size_t length = static_cast<size_t>(encoding.end - encoding.begin);
    return length == 0 || std::memchr(encoding.begin, '&', length) != nullptr ||
           EqualIgnoringCase(encoding.begin, length, "utf-8") ||
           EqualIgnoringCase(encoding.begin, length, "utf8");
  }

  // Read as UTF-8, a sequence covers the bytes after its first one and the
  // parser skips three more sequences like white space. The scan above reads
  // byte by byte, which is the same reading only when no sequence covers a
  // byte that ends character data and none of the skipped ones occurs.
  void CheckUtf8() {
    for (const char* q = byteOrderMark_ ? text_ + 3 : text_; q != end_; ++q) {
      const size_t span = Utf8Span(static_cast<unsigned char>(*q));
      bool broken = IsSkippedSequence(q);
      for (size_t k = 1; k < span && !broken; ++k) {
        broken = q + k >= end_ || EndsCharacterData(q[k]);
      }
      if (broken) {
        Fail("holds a broken UTF-8 sequence at byte %zu", static_cast<size_t>(q - text_));
      }
    }
  }

  [[noreturn]] void Fail(const char* what, size_t value) const {
    char format[128];
    std::snprintf(format, sizeof(format), "answer of %%zu bytes %s", what);
    char message[256];
    std::snprintf(message, sizeof(message), format, static_cast<size_t>(end_ - text_), value);
    throw qelvo_klyra::ParseError(message);
  }

  const char* const text_;
  const char* p_;
  const char* const end_;
  const MarkupBounds& bounds_;
  std::vector<OpenElement> open_;
  size_t nodes_ = 0;
  size_t attributes_ = 0;
  bool byteOrderMark_ = false;
  bool declarationSeen_ = false;
  bool declaredUtf8_ = false;
};

}  // namespace

void CheckMarkupBounds(const std::string& text, const MarkupBounds& bounds) {
  // The parser reads the text up to its first zero byte.
  const char* begin = text.c_str();
  MarkupScan(begin, std::strlen(begin), bounds).Run();
}

}  // namespace klyra
