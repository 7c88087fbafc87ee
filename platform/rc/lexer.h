// Tokens of an RC script, with the small preprocessor RC scripts use:
// `#include "file"` (relative to the including file), `#define NAME value`
// for numbers, `#pragma` ignored; comments of both C++ forms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rc {

struct Token {
  enum Kind { End, Ident, Number, String, Comma, Pipe, Minus, Begin, Finish } kind = End;
  std::string text;        // identifier, or the string's UTF-8 bytes with escapes resolved
  std::int64_t value = 0;  // numbers
  std::string file;
  int line = 0;
};

class Lexer {
 public:
  explicit Lexer(const std::string& path);
  ~Lexer();

  Token Next();
  const Token& Peek();

  // Values of #define NAME.
  const std::map<std::string, std::int64_t>& defines() const { return defines_; }
  const std::vector<std::string>& files_read() const { return files_; }

  [[noreturn]] void Fail(const Token& at, const std::string& reason) const;

 private:
  struct Source;
  void Open(const std::string& path, const Token* from);
  Token Scan();
  void Directive(Source& src);
  bool SkipSpaceAndComments(Source& src);

  std::vector<std::unique_ptr<Source>> stack_;
  std::map<std::string, std::int64_t> defines_;
  std::vector<std::string> files_;
  bool peeked_ = false;
  Token peek_;
};

}  // namespace rc
