// The resource compiler: what it makes of the statements, and how it stops
// the build on a statement it does not understand or a text that has no
// Shift-JIS form, naming file and line.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "rc/parser.h"
#include "rc/rcdata.h"
#include "tests/helpers/fixture.h"
#include "win16/user.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own directory, in which scripts, headers and images lie side by side so that
// a script can name the others without a path.
class RcCompiler : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testhelpers::FreshTestDirectory("rc_test"); }
  void TearDown() override { fs::remove_all(dir_); }

  // Scripts are UTF-8 files; texts written here as u8 literals stay UTF-8.
  std::string Write(const std::string& name, std::u8string_view text) {
    const fs::path p = dir_ / name;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler opens it. Binary mode keeps the bytes exactly as given.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(text.data()), static_cast<std::streamsize>(text.size()));
    return p.string();
  }
  // For texts with hex escapes: the bytes are taken as UTF-8 already and pass unchanged to the
  // overload above.
  std::string Write(const std::string& name, const std::string& bytes) {
    return Write(name, std::u8string_view(reinterpret_cast<const char8_t*>(bytes.data()), bytes.size()));
  }

  // The error the compiler stops with, or "" when it compiles.
  std::string ErrorOf(const std::string& script) {
    // Only CompileError is turned into text; another exception type would fail the test. A script
    // that compiles gives "", in which no expected message can be found, so the checks fail then
    // too.
    try {
      rc::CompileScript(Write("t.rc", script));
    } catch (const rc::CompileError& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
};

TEST_F(RcCompiler, RefusesAnUnknownStatementNamingItsLine) {
  const std::string err = ErrorOf("STRINGTABLE\nBEGIN\n  1, \"a\"\nEND\nMyTable RCDATA\nBEGIN\nEND\n");
  EXPECT_NE(err.find("t.rc:5: unknown statement 'RCDATA'"), std::string::npos) << err;
  EXPECT_NE(ErrorOf("D DIALOG 0, 0, 10, 10\nBEGIN\n  SLIDER 1, 0, 0, 5, 5\nEND\n")
                .find("t.rc:3: unknown control statement 'SLIDER'"),
            std::string::npos);
  EXPECT_NE(ErrorOf("D DIALOG 0, 0, 10, 10\nSTYLE WS_POPUP | WS_WOBBLY\nBEGIN\nEND\n")
                .find("t.rc:2: unknown style 'WS_WOBBLY'"),
            std::string::npos);
  // Only the place is checked here, not the wording of the message.
  EXPECT_NE(ErrorOf("M MENU\nBEGIN\n  MENUITEM \"x\", 1, SHINY\nEND\n").find("t.rc:3:"), std::string::npos);
}

TEST_F(RcCompiler, RefusesTextWithoutAShiftJisFormNamingItsLine) {
  // Both texts are valid UTF-8, a two-byte and a four-byte sequence, so what is refused is the
  // conversion and not the encoding of the script.
  for (const char* text : {"caf\xC3\xA9", "smile \xF0\x9F\x98\x80"}) {
    const std::string err = ErrorOf(std::string("STRINGTABLE\nBEGIN\n  1, \"ok\"\n  2, \"") + text + "\"\nEND\n");
    EXPECT_NE(err.find("t.rc:4: text has no Shift-JIS form"), std::string::npos) << err;
  }
  const std::string err = ErrorOf("D DIALOG 0, 0, 10, 10\nCAPTION \"\xC3\xA9\"\nBEGIN\nEND\n");
  EXPECT_NE(err.find("t.rc:2: text has no Shift-JIS form"), std::string::npos) << err;
}

TEST_F(RcCompiler, StatementsAndTheirDefaults) {
  // The header covers a trailing comment and a value in parentheses; the script below must see
  // plain 192 and 7.
  Write("ids.h", "#pragma once\n#define IDC_NAME 192 // the name\n#define IDS_HELLO (7)\n");
  // In the raw literal \n reaches the compiler as a backslash and an n, and a doubled quote stands
  // for one quote, so both are undone by the resource compiler and not by C++.
  const rc::Script s = rc::CompileScript(Write("t.rc",
                                               u8R"(#include "ids.h"
/* a comment
   over lines */
STRINGTABLE DISCARDABLE
BEGIN
    IDS_HELLO "表\n""quoted"""
END
D DIALOG 1, 2, 30, 40
CAPTION "題"
BEGIN
    DEFPUSHBUTTON "OK", 1, 0, 0, 10, 10, NOT WS_VISIBLE | WS_GROUP
    EDITTEXT IDC_NAME, 0, 0, 10, 10, NOT WS_TABSTOP
    CONTROL "", -1, "static", SS_BLACKFRAME, 1, 2, 3, 4, WS_EX_ACCEPTFILES
END
A ACCELERATORS { "k", 204, VIRTKEY, ALT, SHIFT
 "x", 5 }
)"));
  ASSERT_EQ(s.strings.size(), 1u);
  EXPECT_EQ(s.strings[0].id, 7);
  // The second byte of 表 is 5C, the code of the backslash. It must survive as part of the
  // character and not start an escape with what follows.
  EXPECT_EQ(s.strings[0].text, "\x95\x5C\n\"quoted\"");

  ASSERT_EQ(s.dialogs.size(), 1u);
  const rc::Dialog& d = s.dialogs[0];
  // Without STYLE: a bordered popup with a system menu; CAPTION adds the caption.
  EXPECT_EQ(d.style, WS_POPUP | WS_BORDER | WS_SYSMENU | WS_CAPTION);
  EXPECT_EQ(d.caption, "\x91\xE8");
  ASSERT_EQ(d.items.size(), 3u);
  // NOT takes away the default WS_VISIBLE, while the default WS_TABSTOP stays and WS_GROUP is
  // added.
  EXPECT_EQ(d.items[0].style, WS_CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
  EXPECT_EQ(d.items[1].class_name, "EDIT");
  EXPECT_EQ(d.items[1].id, 192);
  EXPECT_EQ(d.items[1].style, WS_CHILD | WS_VISIBLE | WS_BORDER);
  EXPECT_EQ(d.items[2].class_name, "STATIC");
  // The id -1 is kept in 16 bits, which gives 0xFFFF.
  EXPECT_EQ(d.items[2].id, 0xFFFF);
  // The number after the control's size is the extended style; it must not end up in the ordinary
  // style.
  EXPECT_EQ(d.items[2].ex_style, WS_EX_ACCEPTFILES);

  ASSERT_EQ(s.accelerators.size(), 1u);
  const auto& a = s.accelerators[0].entries;
  ASSERT_EQ(a.size(), 2u);
  // VIRTKEY turns the letter "k" into the key code 'K'; the second entry has no VIRTKEY and is
  // compared as a character.
  EXPECT_EQ(a[0].key, 'K');
  EXPECT_EQ(a[0].flags, rcdata::kAccelVirtKey | rcdata::kAccelAlt | rcdata::kAccelShift);
  EXPECT_EQ(a[1].key, 'x');  // an ASCII key keeps its case
  EXPECT_EQ(a[1].flags, 0);
}

TEST_F(RcCompiler, ReadsXpmImagesWithTheirHotSpot) {
  // The header line reads width 3, height 2, 3 colours, 1 character per pixel, hot spot at 2,1.
  Write("c.xpm",
        "/* XPM */\nstatic char *c[] = {\n\"3 2 3 1 2 1\",\n\". c None\",\n\"k c #000\",\n\"w c #FFFFFF\",\n"
        "\"k.w\",\n\"wwk\"};\n");
  const rc::Script s = rc::CompileScript(Write("t.rc", "Arrow CURSOR \"c.xpm\"\n"));
  ASSERT_EQ(s.cursors.size(), 1u);
  const rc::Image& c = s.cursors[0];
  EXPECT_EQ(c.name.text, "Arrow");
  EXPECT_EQ(c.width, 3);
  EXPECT_EQ(c.hot_x, 2);
  EXPECT_EQ(c.hot_y, 1);
  // Pixels run row by row as alpha, red, green, blue: "k.w" gives black, transparent, white and
  // "wwk" gives white, white, black. The colour None becomes 0, with no alpha.
  EXPECT_EQ(c.pixels, (std::vector<std::uint32_t>{0xFF000000u, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u}));
  EXPECT_EQ(s.files_read.size(), 2u);  // the script and the image, for the depfile

  // The header promises a width of 2 but the row has 3 characters. The error names the script line
  // that uses the image.
  Write("bad.xpm", "static char *c[] = {\"2 1 1 1\", \". c None\", \"...\"};\n");
  EXPECT_NE(ErrorOf("X ICON \"bad.xpm\"\n").find("t.rc:1:"), std::string::npos);
}

TEST_F(RcCompiler, CommandLineStopsWithStatusAndMessage) {
  const std::string script = Write("bad.rc", "STRINGTABLE\nBEGIN\n 1, \"\xC3\xA9\"\nEND\n");
  const std::string out = (dir_ / "out.cpp").string(), err = (dir_ / "err.txt").string();
  const std::string cmd = std::string(TAMROD_RC) + " " + script + " -o " + out + " 2>" + err;
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, so the exit code can be read only after a normal exit is
  // confirmed.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(err);
  std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find(script + ":3: text has no Shift-JIS form"), std::string::npos) << message;
  // A failed run must leave no output behind, or a build could take it for a finished file.
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
