// The RC statement parser: see parser.h. Texts are converted from the
// script's UTF-8 to Shift-JIS where they are taken, so that an error names
// the line of the text.
#include "rc/parser.h"

#include <filesystem>
#include <map>

#include "rc/lexer.h"
#include "rc/rcdata.h"
#include "rc/xpm.h"
#include "text/sjis.h"

namespace rc {
namespace {

// Parses an RC script by recursive descent into a Script. Run calls Statement until the lexer
// reports End; Statement reads the resource's name and type and hands over to the method for that
// kind, which appends its result to script_. These methods build on small readers such as Expect,
// Number and Styles, which take tokens from lex_ and throw CompileError at one that does not fit,
// so the first error ends the compile. A Parser serves one run, as Run moves script_ out. Style
// names and bits come from win16/styles.inc, expanded here into a map built on first use.
const std::map<std::string, std::uint32_t>& StyleNames() {
  static const std::map<std::string, std::uint32_t> names = {
#define W16_STYLE(name, value) {#name, value},
#include "win16/styles.inc"
#undef W16_STYLE
  };
  return names;
}

// For the names the parser itself needs. A name missing from the table throws std::out_of_range,
// not CompileError, so each name passed here must be in styles.inc.
std::uint32_t Style(const char* name) { return StyleNames().at(name); }

// Memory options of the 16-bit RC, accepted after a resource type and ignored.
bool IsMemoryOption(const std::string& word) {
  return word == "DISCARDABLE" || word == "MOVEABLE" || word == "FIXED" || word == "PRELOAD" || word == "LOADONCALL" ||
         word == "PURE" || word == "IMPURE";
}

class Parser {
 public:
  explicit Parser(const std::string& path) : lex_(path), dir_(std::filesystem::path(path).parent_path()) {}

  Script Run() {
    while (lex_.Peek().kind != Token::End) Statement();
    script_.files_read = lex_.files_read();
    script_.files_read.insert(script_.files_read.end(), images_read_.begin(), images_read_.end());
    return std::move(script_);
  }

 private:
  [[noreturn]] void Fail(const Token& at, const std::string& why) { lex_.Fail(at, why); }

  bool IsWord(const Token& t, const char* word) { return t.kind == Token::Ident && t.text == word; }

  Token Expect(Token::Kind kind, const char* what) {
    Token t = lex_.Next();
    if (t.kind != kind) Fail(t, std::string("expected ") + what);
    return t;
  }
  void Comma() { Expect(Token::Comma, "','"); }
  bool OptionalComma() {
    if (lex_.Peek().kind != Token::Comma) return false;
    lex_.Next();
    return true;
  }

  std::string Text(const Token& t) {
    auto sjis = plat::sjis::FromUtf8(t.text);
    if (!sjis) Fail(t, "text has no Shift-JIS form: \"" + t.text + "\"");
    return *sjis;
  }
  std::string TextArg() { return Text(Expect(Token::String, "a text in quotes")); }

  // A number: digits or a #define'd name, with an optional minus.
  std::int64_t Number() {
    bool negative = false;
    if (lex_.Peek().kind == Token::Minus) {
      lex_.Next();
      negative = true;
    }
    Token t = lex_.Next();
    std::int64_t v;
    if (t.kind == Token::Number) {
      v = t.value;
    } else if (t.kind == Token::Ident && lex_.defines().count(t.text)) {
      v = lex_.defines().at(t.text);
    } else {
      Fail(t, "expected a number");
    }
    return negative ? -v : v;
  }
  // Takes -32768 to 65535, so a 16-bit value may be written signed or unsigned: -1 and 65535 both
  // give 0xFFFF.
  std::uint16_t Word() {
    const Token& at = lex_.Peek();
    // Copied since the reference is to the lexer's lookahead slot. The error then points at the
    // number's first token, the minus included.
    Token copy = at;
    const std::int64_t v = Number();
    if (v < -32768 || v > 65535) Fail(copy, "number does not fit 16 bits");
    return static_cast<std::uint16_t>(v);
  }
  std::int16_t Coord() {
    Token copy = lex_.Peek();
    const std::int64_t v = Number();
    if (v < -32768 || v > 32767) Fail(copy, "coordinate out of range");
    return static_cast<std::int16_t>(v);
  }

  // Style expression: terms joined by '|'; a term is a number or a style
  // name, and NOT before a term takes its bits away from what came before
  // (the statement's default bits included).
  std::uint32_t Styles(std::uint32_t start) {
    std::uint32_t style = start;
    for (;;) {
      bool negate = false;
      if (IsWord(lex_.Peek(), "NOT")) {
        lex_.Next();
        negate = true;
      }
      std::uint32_t bits;
      const Token& peek = lex_.Peek();
      // Style names are looked up first, so a #define of the same name has no effect within a
      // style expression.
      if (peek.kind == Token::Ident && StyleNames().count(peek.text)) {
        bits = StyleNames().at(lex_.Next().text);
      } else if (peek.kind == Token::Ident && !lex_.defines().count(peek.text)) {
        Fail(peek, "unknown style '" + peek.text + "'");
      } else {
        bits = static_cast<std::uint32_t>(Number());
      }
      // NOT holds for one term, and terms work from left to right: starting from WS_CHILD |
      // WS_VISIBLE, the text NOT WS_VISIBLE | WS_BORDER leaves WS_CHILD | WS_BORDER.
      style = negate ? style & ~bits : style | bits;
      if (lex_.Peek().kind != Token::Pipe) return style;
      lex_.Next();
    }
  }

  void SkipMemoryOptions() {
    while (lex_.Peek().kind == Token::Ident && IsMemoryOption(lex_.Peek().text)) lex_.Next();
  }

  // STRINGTABLE is tested first, as it has no name in front. For the rest a number or #define'd
  // name gives an id and another identifier a text, so a #define must come before its use or the
  // name is quietly kept as text.
  void Statement() {
    Token first = lex_.Next();
    if (IsWord(first, "STRINGTABLE")) return StringTable();
    Name name;
    if (first.kind == Token::Number) {
      name.id = static_cast<std::uint16_t>(first.value);
    } else if (first.kind == Token::Ident && lex_.defines().count(first.text)) {
      name.id = static_cast<std::uint16_t>(lex_.defines().at(first.text));
    } else if (first.kind == Token::Ident) {
      name.text = first.text;
    } else {
      Fail(first, "expected a statement");
    }
    Token type = lex_.Next();
    if (IsWord(type, "MENU")) return MenuStatement(name);
    if (IsWord(type, "ACCELERATORS")) return Accelerators(name);
    if (IsWord(type, "DIALOG")) return DialogStatement(name);
    if (IsWord(type, "ICON")) return ImageStatement(name, script_.icons);
    if (IsWord(type, "CURSOR")) return ImageStatement(name, script_.cursors);
    Fail(type.kind == Token::Ident ? type : first,
         "unknown statement '" + (type.kind == Token::Ident ? type.text : first.text) + "'");
  }

  void StringTable() {
    SkipMemoryOptions();
    Expect(Token::Begin, "BEGIN");
    // A missing END cannot loop for ever: the End token is no number, so Word fails on it.
    while (lex_.Peek().kind != Token::Finish) {
      Token at = lex_.Peek();
      const std::uint16_t id = Word();
      OptionalComma();
      std::string text = TextArg();
      // script_.strings holds the entries of the earlier STRINGTABLEs too, so an id must be unique
      // across the script, not just within its block.
      for (const auto& s : script_.strings) {
        if (s.id == id) Fail(at, "string " + std::to_string(id) + " given twice");
      }
      // Counted after the conversion, so a two-byte Shift-JIS character counts twice.
      if (text.size() > 255) Fail(at, "string longer than 255 bytes");
      script_.strings.push_back({id, std::move(text)});
    }
    lex_.Next();
  }

  void MenuStatement(const Name& name) {
    SkipMemoryOptions();
    Menu menu{name, {}};
    MenuBlock(menu.items);
    script_.menus.push_back(std::move(menu));
  }

  // Writes the menu tree as a flat list: a POPUP is followed at once by its children, which the
  // recursive call adds to the same vector, and kMenuEnd marks the last item of a level. A popup A
  // holding x and y, then an item B, gives A, x, y, B, with the mark on y from the inner call and
  // on B from the outer one.
  void MenuBlock(std::vector<MenuItem>& items) {
    Token begin = Expect(Token::Begin, "BEGIN");
    // Index of this level's latest item, SIZE_MAX while there is none. A pointer would not do,
    // since push_back may move the items.
    std::size_t last = SIZE_MAX;
    while (lex_.Peek().kind != Token::Finish) {
      Token t = lex_.Next();
      MenuItem item;
      if (IsWord(t, "MENUITEM")) {
        if (IsWord(lex_.Peek(), "SEPARATOR")) {
          lex_.Next();
          item.flags = rcdata::kMenuSeparator;
        } else {
          item.text = TextArg();
          Comma();
          item.id = Word();
          item.flags = MenuOptions();
        }
        last = items.size();
        items.push_back(std::move(item));
      } else if (IsWord(t, "POPUP")) {
        item.text = TextArg();
        item.flags = rcdata::kMenuPopup | MenuOptions();
        last = items.size();
        items.push_back(std::move(item));
        MenuBlock(items);
      } else {
        Fail(t, "expected MENUITEM or POPUP");
      }
    }
    lex_.Next();
    if (last == SIZE_MAX) Fail(begin, "empty menu");
    // Not items.back(): if the level ends in a popup, the last element lies inside that popup, and
    // the mark belongs on the popup itself.
    items[last].flags |= rcdata::kMenuEnd;
  }

  std::uint16_t MenuOptions() {
    std::uint16_t flags = 0;
    for (;;) {
      OptionalComma();
      if (IsWord(lex_.Peek(), "CHECKED")) flags |= rcdata::kMenuChecked;
      else if (IsWord(lex_.Peek(), "GRAYED")) flags |= rcdata::kMenuGrayed;
      else return flags;
      lex_.Next();
    }
  }

  void Accelerators(const Name& name) {
    SkipMemoryOptions();
    AccelTable table{name, {}};
    Expect(Token::Begin, "BEGIN");
    while (lex_.Peek().kind != Token::Finish) {
      Token event = lex_.Peek();
      Accel a{0, 0, 0};
      std::string key_text;
      if (event.kind == Token::String) {
        key_text = lex_.Next().text;
        // Counts UTF-8 bytes, as the key is taken without Text: a character outside ASCII fails,
        // and so does the two-character form ^C.
        if (key_text.size() != 1) Fail(event, "an accelerator key is one character");
      } else {
        a.key = Word();
      }
      Comma();
      a.command = Word();
      while (OptionalComma()) {
        Token opt = Expect(Token::Ident, "an accelerator option");
        if (opt.text == "VIRTKEY") a.flags |= rcdata::kAccelVirtKey;
        else if (opt.text == "ASCII") {
        } else if (opt.text == "ALT") a.flags |= rcdata::kAccelAlt;
        else if (opt.text == "SHIFT") a.flags |= rcdata::kAccelShift;
        else if (opt.text == "CONTROL") a.flags |= rcdata::kAccelControl;
        else Fail(opt, "unknown accelerator option '" + opt.text + "'");
      }
      // The key is set only now because VIRTKEY comes after it in the statement: "a" stays 0x61
      // without that option and becomes 0x61 - 0x20 = 0x41 with it.
      if (!key_text.empty()) {
        unsigned char k = static_cast<unsigned char>(key_text[0]);
        // A virtual key named by its character is the upper-case letter's code.
        if ((a.flags & rcdata::kAccelVirtKey) && k >= 'a' && k <= 'z') k -= 0x20;
        a.key = k;
      }
      table.entries.push_back(a);
    }
    lex_.Next();
    script_.accelerators.push_back(std::move(table));
  }

  void DialogStatement(const Name& name) {
    SkipMemoryOptions();
    Dialog d;
    d.name = name;
    d.x = Coord();
    Comma();
    d.y = Coord();
    Comma();
    d.cx = Coord();
    Comma();
    d.cy = Coord();
    bool has_style = false;
    // style is what STYLE gives, a second STYLE replacing the first; added gathers the bits that
    // CAPTION and FONT bring. Kept apart, they make the order of these statements irrelevant, and
    // a NOT in STYLE cannot undo the added bits.
    std::uint32_t style = 0, added = 0;
    for (;;) {
      const Token& t = lex_.Peek();
      if (IsWord(t, "STYLE")) {
        lex_.Next();
        style = Styles(0);
        has_style = true;
      } else if (IsWord(t, "CAPTION")) {
        lex_.Next();
        d.caption = TextArg();
        added |= Style("WS_CAPTION");
      } else if (IsWord(t, "FONT")) {
        lex_.Next();
        d.font_size = Word();
        Comma();
        d.font_face = TextArg();
        added |= Style("DS_SETFONT");
      } else if (t.kind == Token::Begin) {
        break;
      } else {
        Fail(t, t.kind == Token::Ident ? "unknown dialog statement '" + t.text + "'" : std::string("expected BEGIN"));
      }
    }
    // Without STYLE a dialog is a bordered popup with a system menu, as RC has it.
    if (!has_style) style = Style("WS_POPUP") | Style("WS_BORDER") | Style("WS_SYSMENU");
    d.style = style | added;
    lex_.Next();
    while (lex_.Peek().kind != Token::Finish) d.items.push_back(Control());
    lex_.Next();
    script_.dialogs.push_back(std::move(d));
  }

  // With size_optional the width and height may be left out and stay 0. A comma after y is still
  // read as the start of the size, so a style can only follow a full rectangle.
  void Rect(DialogItem& item, bool size_optional = false) {
    item.x = Coord();
    Comma();
    item.y = Coord();
    if (size_optional && lex_.Peek().kind != Token::Comma) return;
    Comma();
    item.cx = Coord();
    Comma();
    item.cy = Coord();
  }

  // The optional ", style [, exstyle]" tail of a control statement.
  void StyleTail(DialogItem& item) {
    if (OptionalComma()) {
      // item.style must already hold the keyword's default bits, as the expression starts from
      // them: NOT WS_TABSTOP on an EDITTEXT takes that default away.
      item.style = Styles(item.style);
      if (OptionalComma()) item.ex_style = Styles(0);
    }
  }

  // The keyword picks the class, the default style and the argument order: edit, list and combo
  // boxes have no text, while CONTROL names its class and has a required style before the
  // rectangle.
  DialogItem Control() {
    Token kw = Expect(Token::Ident, "a control statement");
    const std::uint32_t base = Style("WS_CHILD") | Style("WS_VISIBLE");
    DialogItem item;
    const std::string& k = kw.text;
    if (k == "LTEXT" || k == "CTEXT" || k == "PUSHBUTTON" || k == "DEFPUSHBUTTON" || k == "GROUPBOX") {
      item.class_name = k == "LTEXT" || k == "CTEXT" ? "STATIC" : "BUTTON";
      item.style = base | (k == "LTEXT"           ? Style("SS_LEFT") | Style("WS_GROUP")
                           : k == "CTEXT"         ? Style("SS_CENTER") | Style("WS_GROUP")
                           : k == "PUSHBUTTON"    ? Style("BS_PUSHBUTTON") | Style("WS_TABSTOP")
                           : k == "DEFPUSHBUTTON" ? Style("BS_DEFPUSHBUTTON") | Style("WS_TABSTOP")
                                                  : Style("BS_GROUPBOX"));
      item.text = TextArg();
      Comma();
      item.id = Word();
      Comma();
      Rect(item);
      StyleTail(item);
    } else if (k == "EDITTEXT" || k == "LISTBOX" || k == "COMBOBOX") {
      item.class_name = k == "EDITTEXT" ? "EDIT" : k;
      item.style = base | (k == "EDITTEXT"  ? Style("ES_LEFT") | Style("WS_BORDER") | Style("WS_TABSTOP")
                           : k == "LISTBOX" ? Style("LBS_NOTIFY") | Style("WS_BORDER")
                                            : Style("CBS_SIMPLE") | Style("WS_TABSTOP"));
      item.id = Word();
      Comma();
      Rect(item);
      StyleTail(item);
    } else if (k == "ICON") {
      item.class_name = "STATIC";
      item.style = base | Style("SS_ICON");
      item.text = TextArg();
      Comma();
      item.id = Word();
      Comma();
      Rect(item, true);
      StyleTail(item);
    } else if (k == "CONTROL") {
      item.text = TextArg();
      Comma();
      item.id = Word();
      Comma();
      Token cls = Expect(Token::String, "a class name in quotes");
      item.class_name = ClassName(Text(cls));
      Comma();
      item.style = Styles(base);
      Comma();
      Rect(item);
      if (OptionalComma()) item.ex_style = Styles(0);
    } else {
      Fail(kw, "unknown control statement '" + k + "'");
    }
    return item;
  }

  // The platform's own classes are named in upper case, whatever the script wrote.
  static std::string ClassName(std::string name) {
    std::string upper = name;
    for (auto& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    // The upper-case copy is returned only if it equals one of these, so Button becomes BUTTON and
    // other names keep their spelling. The copy must not serve for those: raising single bytes can
    // change the second half of a Shift-JIS character.
    for (const char* own : {"BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR"}) {
      if (upper == own) return upper;
    }
    return name;
  }

  void ImageStatement(const Name& name, std::vector<Image>& into) {
    SkipMemoryOptions();
    Token file = Expect(Token::String, "a file name in quotes");
    Image image;
    image.name = name;
    // Joined to the main script's folder, even for a statement in an included file, whereas
    // #include goes by the including file.
    const std::string path = (dir_ / file.text).string();
    try {
      ReadXpm(path, image);
    } catch (const CompileError& e) {
      // Wraps the reader's message, so the error shows both the script's line and what ReadXpm
      // reported.
      Fail(file, e.what());
    }
    images_read_.push_back(path);
    into.push_back(std::move(image));
  }

  Lexer lex_;
  std::filesystem::path dir_;
  Script script_;
  std::vector<std::string> images_read_;
};

}  // namespace

Script CompileScript(const std::string& path) { return Parser(path).Run(); }

}  // namespace rc
