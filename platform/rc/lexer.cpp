// Tokens and the preprocessor of an RC script: see lexer.h.
#include "rc/lexer.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "rc/model.h"

namespace rc {

// Turns an RC script and the files it includes into one stream of tokens. Open reads a whole file
// into a Source and pushes it on stack_; Scan reads from the top one and pops it when it runs out,
// so an include's tokens come in the middle of the including file's. Directives are carried out
// inside Scan, so a #define is in force for the tokens that follow it. Next and Peek share a
// single slot of lookahead, and errors leave as CompileError.
struct Lexer::Source {
  std::string path;
  std::string text;
  std::size_t pos = 0;
  int line = 1;
  bool line_start = true;  // nothing but blanks since the last line break

  // Bytes come back as 0 to 255 and the end of the text as -1, so a byte of 0x80 or more cannot be
  // taken for the end.
  int peek(std::size_t ahead = 0) const {
    return pos + ahead < text.size() ? static_cast<unsigned char>(text[pos + ahead]) : -1;
  }
};

Lexer::Lexer(const std::string& path) { Open(path, nullptr); }
Lexer::~Lexer() = default;

void Lexer::Fail(const Token& at, const std::string& reason) const { throw CompileError(at.file, at.line, reason); }

void Lexer::Open(const std::string& path, const Token* from) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (from) Fail(*from, "cannot open '" + path + "'");
    throw CompileError(path, 0, "cannot open the script");
  }
  std::ostringstream all;
  all << in.rdbuf();
  auto src = std::make_unique<Source>();
  src->path = path;
  src->text = all.str();
  files_.push_back(path);
  stack_.push_back(std::move(src));
}

// The reference is to the one lookahead slot, which a later Peek overwrites, so a caller copies
// the token if it is needed past further reading.
const Token& Lexer::Peek() {
  if (!peeked_) {
    peek_ = Scan();
    peeked_ = true;
  }
  return peek_;
}

Token Lexer::Next() {
  if (peeked_) {
    peeked_ = false;
    return peek_;
  }
  return Scan();
}

// Skips blanks, line breaks and comments. Answers false at the end of the source.
bool Lexer::SkipSpaceAndComments(Source& s) {
  for (;;) {
    const int c = s.peek();
    if (c < 0) return false;
    if (c == '\n') {
      ++s.line;
      ++s.pos;
      s.line_start = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++s.pos;
    } else if (c == '/' && s.peek(1) == '/') {
      while (s.peek() >= 0 && s.peek() != '\n') ++s.pos;
    } else if (c == '/' && s.peek(1) == '*') {
      const int start = s.line;
      s.pos += 2;
      while (!(s.peek() == '*' && s.peek(1) == '/')) {
        if (s.peek() < 0) throw CompileError(s.path, start, "unterminated comment");
        if (s.peek() == '\n') ++s.line;
        ++s.pos;
      }
      s.pos += 2;
    } else {
      return true;
    }
  }
}

Token Lexer::Scan() {
  while (!stack_.empty()) {
    Source& s = *stack_.back();
    if (!SkipSpaceAndComments(s)) {
      // The script itself stays on the stack, so the End token has a file and line, and asking
      // again gives End again.
      if (stack_.size() == 1) break;
      stack_.pop_back();
      continue;
    }
    Token t;
    t.file = s.path;
    t.line = s.line;
    const int c = s.peek();
    if (c == '#' && s.line_start) {
      // May push an included file on the stack. s stays valid because the stack holds pointers,
      // and the next round reads from the new top.
      Directive(s);
      continue;
    }
    s.line_start = false;
    if (std::isalpha(c) || c == '_') {
      const std::size_t start = s.pos;
      while (std::isalnum(s.peek()) || s.peek() == '_') ++s.pos;
      t.text = s.text.substr(start, s.pos - start);
      t.kind = t.text == "BEGIN" ? Token::Begin : t.text == "END" ? Token::Finish : Token::Ident;
      return t;
    }
    if (std::isdigit(c)) {
      const std::size_t start = s.pos;
      int base = 10;
      if (c == '0' && (s.peek(1) == 'x' || s.peek(1) == 'X')) {
        base = 16;
        s.pos += 2;
      }
      std::int64_t v = 0;
      bool any = false;
      for (;;) {
        const int d = s.peek();
        int digit;
        if (std::isdigit(d)) digit = d - '0';
        else if (base == 16 && std::isxdigit(d)) digit = std::tolower(d) - 'a' + 10;
        else break;
        v = v * base + digit;
        // Checked after each digit, so v stays far below the limit of its 64 bits: 0xFFFFFFFF
        // passes, and 0x100000000 fails at its ninth digit.
        if (v > 0xFFFFFFFFLL) Fail(t, "number out of range");
        any = true;
        ++s.pos;
      }
      while (s.peek() == 'L' || s.peek() == 'l' || s.peek() == 'U' || s.peek() == 'u') ++s.pos;
      // Catches 0x without digits and letters stuck to a number: 12ab stops at the a and is
      // reported as '12a'.
      if (!any || std::isalnum(s.peek())) {
        t.text = s.text.substr(start, s.pos - start + 1);
        Fail(t, "malformed number '" + t.text + "'");
      }
      t.kind = Token::Number;
      t.value = v;
      return t;
    }
    if (c == '"') {
      ++s.pos;
      for (;;) {
        const int d = s.peek();
        if (d < 0 || d == '\n') Fail(t, "unterminated string");
        ++s.pos;
        if (d == '"') {
          if (s.peek() != '"') break;
          t.text += '"';  // "" stands for one quote
          ++s.pos;
        } else if (d == '\\') {
          const int e = s.peek();
          ++s.pos;
          switch (e) {
            case 'n': t.text += '\n'; break;
            case 't': t.text += '\t'; break;
            case '\\': t.text += '\\'; break;
            case '"': t.text += '"'; break;
            default: Fail(t, std::string("unknown escape '\\") + static_cast<char>(e) + "'");
          }
        } else {
          t.text += static_cast<char>(d);
        }
      }
      t.kind = Token::String;
      return t;
    }
    ++s.pos;
    switch (c) {
      case ',': t.kind = Token::Comma; return t;
      case '|': t.kind = Token::Pipe; return t;
      case '-': t.kind = Token::Minus; return t;
      case '{': t.kind = Token::Begin; return t;
      case '}': t.kind = Token::Finish; return t;
      default: Fail(t, std::string("unexpected character '") + static_cast<char>(c) + "'");
    }
  }
  Token end;
  end.kind = Token::End;
  if (!stack_.empty()) {
    end.file = stack_.back()->path;
    end.line = stack_.back()->line;
  }
  return end;
}

// One preprocessor line, from its '#' to its end.
void Lexer::Directive(Source& s) {
  Token at;
  at.file = s.path;
  at.line = s.line;
  const std::size_t eol = std::min(s.text.find('\n', s.pos), s.text.size());
  std::string line = s.text.substr(s.pos + 1, eol - s.pos - 1);
  // Moved to the line's end before the directive is carried out, so that after an include the
  // including file goes on behind it.
  s.pos = eol;
  if (const auto cpp = line.find("//"); cpp != std::string::npos) line.erase(cpp);
  std::istringstream words(line);
  std::string word;
  words >> word;
  if (word == "pragma") return;
  if (word == "include") {
    std::string file;
    words >> file;
    if (file.size() < 3 ||
        !((file.front() == '"' && file.back() == '"') || (file.front() == '<' && file.back() == '>'))) {
      Fail(at, "malformed #include");
    }
    file = file.substr(1, file.size() - 2);
    const auto dir = std::filesystem::path(s.path).parent_path();
    Open((dir / file).string(), &at);
    return;
  }
  if (word == "define") {
    std::string name, value, rest;
    words >> name >> value;
    if (name.empty() || value.empty() || (words >> rest)) Fail(at, "malformed #define");
    // Peels outer brackets before the sign is looked at, so ((5)) becomes 5 and (-5) becomes -5. A
    // value with blanks inside has already failed, as it leaves a further word.
    while (value.size() > 2 && value.front() == '(' && value.back() == ')') {
      value = value.substr(1, value.size() - 2);
    }
    bool negative = false;
    if (value[0] == '-') {
      negative = true;
      value.erase(0, 1);
    }
    std::int64_t v = 0;
    // An earlier #define may stand as the value. Its number is copied now, so redefining that name
    // later changes nothing here.
    if (auto known = defines_.find(value); known != defines_.end()) {
      v = known->second;
    } else {
      std::size_t used = 0;
      try {
        // Base 0 lets the prefix choose the base, so 0x10 is 16. used receives the count of
        // characters read, and the suffix loop goes on from there: 100L gives 3, then 4.
        v = std::stoll(value, &used, 0);
      } catch (const std::exception&) {
        used = 0;
      }
      while (used < value.size() && std::toupper(static_cast<unsigned char>(value[used])) == 'L') ++used;
      if (used == 0 || used != value.size()) Fail(at, "#define " + name + " is not a number");
    }
    defines_[name] = negative ? -v : v;
    return;
  }
  Fail(at, "unknown directive #" + word);
}

}  // namespace rc
