// The compiled resource script of the program: every string as its exact
// Shift-JIS bytes, every dialog control with its id, place, size and style,
// the menu with its commands, the accelerators, the icons and cursors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/resource.h"
#include "res/resource.h"
#include "win16/user.h"

namespace {

// Loads a string into a buffer of the given size, NUL included, and checks the call's bounds on
// the way, so each test using it also tests termination and overrun.
std::string Load(UINT id, int size = 256) {
  // Eight spare bytes filled with '#' lie beyond the size passed to LoadString; the first of them
  // shows whether the call wrote too far.
  std::vector<char> buf(static_cast<std::size_t>(size) + 8, '#');
  const int n = LoadString(HINSTANCE(), id, buf.data(), size);
  // The returned count leaves out the NUL, so the NUL must stand exactly at that index. For an
  // absent id the count is 0 and the result is "".
  EXPECT_EQ(buf[static_cast<std::size_t>(n)], '\0');
  EXPECT_EQ(buf[static_cast<std::size_t>(size)], '#') << "wrote beyond the buffer";
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

// The literals below are compiled to Shift-JIS by the compiler itself, an
// independent conversion from the resource compiler's.
TEST(Resources, EveryStringHasTheTextOfTheDesign) {
  const struct {
    UINT id;
    const char* text;
  } strings[] = {
      {302, "関連ｱﾌﾟﾘｹｰｼｮﾝを選択してください."},
      {303, "全ﾌｧｲﾙ|*.*|ﾌﾟﾛｸﾞﾗﾑ|*.EXE;*.PIF;*.COM|"},
      {304, "ファイルの保存"},
      {305, "全ﾌｧｲﾙ(*.*)|*.*|ﾌｧｲﾙ(*.TMD)|*.TMD|"},
      {306, "ファイルを開く"},
      {307, "全ﾌｧｲﾙ(*.*)|*.*|ﾌｧｲﾙ(*.TMD)|*.TMD|"},
      {308, "クラス定義エラー"},
      {309, "ウィンドウ作成異常"},
      {310, "ドライブを指定して下さい。(複数可)"},
      {311, "検索ファイル名が異常です。"},
      {313, "関連アプリケイションを登録して下さい。"},
      {314, "アプリケイション起動異常"},
      {315, "選択したファイルを削除してよろしいですか？"},
      {316, "メモリが足りません。"},
      {317, "ファイルを選択して下さい。"},
      {318, "ファイルが指定されていません。"},
      {319, "ファイルがオープン出来ません。"},
      {320, "検索用ファイルではありません。"},
      {321, "データが変更されています\n保存しますか？"},
      {322, "ドライブが異常です。"},
      {323, "アイコンファイルを選択してください."},
      {324, "全ﾌｧｲﾙ|*.*|ｱｲｺﾝ|*.EXE;*.ICO;*.DLL|"},
      {325, "未入力の項目があります。"},
      {326, "アイコンがありません。"},
  };
  for (const auto& s : strings) EXPECT_EQ(Load(s.id), s.text) << s.id;
  // The %s marks must come through untouched, since LoadString does no formatting.
  EXPECT_EQ(Load(327), "検索用ファイル %s に\n登録されていたアプリケイションです。\n\n%s\n\n起動してよろしいですか？");
  // Ids just outside the table and in its gap at 312 must answer an empty string, not a
  // neighbour's text.
  for (UINT absent : {UINT{300}, UINT{301}, UINT{312}, UINT{328}}) EXPECT_EQ(Load(absent), "") << absent;
}

TEST(Resources, StringsAreShiftJisBytes) {
  // Ten characters of two bytes each, written as hex so that this check does not depend on how the
  // C++ compiler converts literals.
  EXPECT_EQ(Load(IDS_NOMEMORY), "\x83\x81\x83\x82\x83\x8A\x82\xAA\x91\xAB\x82\xE8\x82\xDC\x82\xB9\x82\xF1\x81\x42");
  const std::string changed = Load(IDS_SAVECHANGES);
  EXPECT_EQ(changed.substr(0, 4), "\x83\x66\x81\x5B");  // デー
  EXPECT_EQ(changed[24], '\n');                         // a real line break after 12 characters
}

TEST(Resources, LoadStringTruncatesOnCharacterBoundaries) {
  EXPECT_EQ(Load(IDS_NOMEMORY, 5), "\x83\x81\x83\x82");  // メモ and the NUL
  EXPECT_EQ(Load(IDS_NOMEMORY, 6), "\x83\x81\x83\x82");  // a fifth byte would be half of リ
  // Size 7 leaves 6 bytes beside the NUL, which is exactly three whole characters.
  EXPECT_EQ(Load(IDS_NOMEMORY, 7), "\x83\x81\x83\x82\x83\x8A");
  // Size 1 has room for the NUL alone.
  EXPECT_EQ(Load(IDS_NOMEMORY, 1), "");
}

// One expected control, with its fields in the order the tables below write them. The id is an int
// so that a table can say -1, which is narrowed only when compared.
struct Control {
  const char* class_name;
  const char* text;
  int id;
  int x, y, cx, cy;
  DWORD style;
};

// The styles a control of each kind has in these tables before its own additions. A row adds to
// them with |; a control that starts hidden cannot use them, because kChild brings in WS_VISIBLE.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLtext = kChild | SS_LEFT | WS_GROUP;
constexpr DWORD kPush = kChild | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kDefPush = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kFrame = kChild | SS_BLACKFRAME;
constexpr DWORD kEdit = kChild | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Compares the dialog's own values first and then its controls one by one in script order, so a
// control that is right but out of place fails as well. A null caption means the dialog must have
// no caption bar. The ASSERTs leave only this function, so a caller goes on to its next dialog.
void ExpectDialog(const char* name, DWORD style, int x, int y, int cx, int cy, const char* caption, const char* face,
                  const std::vector<Control>& controls) {
  SCOPED_TRACE(name);
  const rcdata::Dialog* d = plat::FindDialog(name);
  ASSERT_NE(d, nullptr);
  // Callers leave out DS_SETFONT, as each of these dialogs names a font and so must carry the
  // flag.
  EXPECT_EQ(d->style, style | DS_SETFONT);
  // WS_CAPTION is made of two bits, one of them WS_BORDER, so the whole mask is compared; a test
  // for nonzero would take a mere border for a caption.
  EXPECT_EQ((d->style & WS_CAPTION) == WS_CAPTION, caption != nullptr);
  // Comparing the four numbers as one vector makes a failure print the complete rectangle.
  EXPECT_EQ(std::vector<int>({d->x, d->y, d->cx, d->cy}), std::vector<int>({x, y, cx, cy}));
  EXPECT_STREQ(d->caption, caption ? caption : "");
  EXPECT_EQ(d->font_size, 12);
  EXPECT_STREQ(d->font_face, face);
  // Must stop here when the counts differ, because the loop indexes the dialog's items by the
  // length of the expected list.
  ASSERT_EQ(d->count, controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& want = controls[i];
    const rcdata::DialogItem& got = d->items[i];
    // Names position and id in a failure; the position is needed because many controls share the
    // id -1.
    SCOPED_TRACE("control " + std::to_string(i) + " id " + std::to_string(want.id));
    EXPECT_STREQ(got.class_name, want.class_name);
    EXPECT_STREQ(got.text, want.text);
    // The cast turns the table's -1 into 65535, the form in which a 16-bit id holds it.
    EXPECT_EQ(got.id, static_cast<std::uint16_t>(want.id));
    EXPECT_EQ(std::vector<int>({got.x, got.y, got.cx, got.cy}), std::vector<int>({want.x, want.y, want.cx, want.cy}));
    EXPECT_EQ(got.style, want.style) << std::hex << got.style << " vs " << want.style;
    EXPECT_EQ(got.ex_style, 0u);
  }
}

// Has no WS_VISIBLE: a dialog created with this style alone stays hidden until it is shown.
// Dialogs that carry the flag add it in their own test.
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP;

TEST(Resources, SearchDialogs) {
  // The two radio buttons form one group: WS_GROUP on the first starts it and WS_GROUP on the OK
  // button ends it. Only the first has WS_TABSTOP.
  ExpectDialog("D_KENSAKU", kModal | WS_CAPTION | WS_SYSMENU, 22, 24, 164, 142, "検索ファイル指定", "FixedSys",
               {
                   {"STATIC", "検索ﾌｧｲﾙ(&F)", -1, 7, 2, 60, 12, kLtext},
                   {"EDIT", "", 192, 5, 13, 75, 12, kEdit},
                   {"STATIC", "検索ﾄﾞﾗｲﾌﾞ(&D)", -1, 6, 32, 58, 10, kLtext},
                   {"LISTBOX", "", 193, 5, 43, 154, 54,
                    kChild | LBS_MULTIPLESEL | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
                   {"STATIC", "※ﾃﾞｨﾚｸﾄﾘの指定はﾄﾞﾗｲﾌﾞをﾀﾞﾌﾞﾙｸﾘｯｸする。    ", -1, 4, 97, 157, 8, kLtext},
                   {"BUTTON", "高速（検索中パス非表示）", 196, 5, 108, 113, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
                   {"BUTTON", "現在の内容", -1, 106, 3, 53, 36, kChild | BS_GROUPBOX},
                   {"BUTTON", "保存(&H)", 194, 111, 14, 39, 10, kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
                   {"BUTTON", "消去(&C)", 195, 111, 26, 39, 10, kChild | BS_AUTORADIOBUTTON},
                   {"BUTTON", "ＯＫ", 1, 27, 124, 40, 14, kDefPush | WS_GROUP},
                   {"BUTTON", "ｷｬﾝｾﾙ", 2, 93, 124, 40, 14, kPush},
               });
  // The run's dialog: no caption, and its OK button starts hidden.
  ExpectDialog("D_KENSAKUCYU", kModal, 35, 44, 307, 52, nullptr, "System",
               {
                   {"BUTTON", "ＯＫ", 1, 246, 32, 40, 14, WS_CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP},
                   {"STATIC", "検索中パス", 502, 18, 11, 47, 8, kLtext},
                   {"STATIC", "見つかったﾌｧｲﾙ数", -1, 6, 34, 69, 10, kLtext},
                   {"STATIC", "", -1, 82, 6, 220, 16, kFrame},
                   {"STATIC", "", 501, 86, 10, 212, 11, kLtext},
                   {"STATIC", "", -1, 82, 30, 67, 16, kFrame},
                   {"STATIC", "0", 503, 87, 34, 56, 8, kLtext},
               });
  // The chooser: no default push button among its controls.
  ExpectDialog(
      "D_DIRGET", kModal | WS_CAPTION | WS_SYSMENU, 40, 18, 165, 92, "ディレクトリ指定", "System",
      {
          {"STATIC", "", -1, 6, 6, 152, 12, kFrame},
          {"STATIC", "", 191, 7, 8, 150, 8, kLtext},
          {"LISTBOX", "", 190, 7, 23, 105, 64, kChild | LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
          {"BUTTON", "ＯＫ", 192, 119, 23, 40, 14, kPush},
          {"BUTTON", "ｷｬﾝｾﾙ", 2, 119, 41, 40, 14, kPush},
      });
}

TEST(Resources, SmallDialogs) {
  // Unlike the search dialogs, these carry WS_VISIBLE in the resource itself.
  const DWORD shown = kModal | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  ExpectDialog("D_OPTION", shown, 18, 27, 122, 68, "オプション", "System",
               {
                   {"BUTTON", "選択ﾃﾞｰﾀ消去(&C)", 178, 15, 8, 90, 14, kPush | WS_GROUP},
                   {"BUTTON", "選択ﾌｧｲﾙ削除(&D)", 179, 15, 27, 90, 14, kPush | WS_GROUP},
                   {"BUTTON", "終了(&X)", 2, 15, 46, 90, 14, kDefPush | WS_GROUP},
               });
  ExpectDialog("D_VERSION", shown, 51, 44, 190, 70, "Tamrodバージョン情報", "System",
               {
                   {"STATIC", "IconAbout", -1, 14, 5, 26, 20, kChild | SS_ICON},
                   {"STATIC", "Tamrod(Tamrod)", -1, 57, 5, 80, 11, kLtext},
                   {"STATIC", "Version 1.2", -1, 104, 17, 51, 11, kLtext},
                   {"BUTTON", "ＯＫ", 1, 75, 49, 40, 14, kPush},
                   {"STATIC", "ICONMASCOT", -1, 156, 44, 26, 20, kChild | SS_ICON},
               });
}

TEST(Resources, SlotRegistrationDialog) {
  // Only the first of the three radio buttons adds WS_TABSTOP. Their group starts at the group box
  // and ends at the next control with WS_GROUP, the first browse button, which keeps automatic
  // checking among the three.
  const DWORD radio = kChild | BS_AUTORADIOBUTTON;
  ExpectDialog("D_APP", kModal | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 6, 18, 248, 149, "アプリケーションの登録",
               "System",
               {
                   {"STATIC", "コマンドライン(&C):", -1, 6, 7, 113, 10, kLtext},
                   {"EDIT", "", 360, 8, 18, 168, 12, kEdit | WS_GROUP},
                   {"STATIC", "実行時のディレクトリ(&D):", -1, 6, 38, 125, 11, kLtext},
                   {"EDIT", "", 361, 8, 50, 168, 12, kEdit | WS_GROUP},
                   {"STATIC", "ｱｲｺﾝﾌｧｲﾙの指定(&I):", -1, 6, 70, 97, 11, kLtext},
                   {"EDIT", "", 362, 8, 82, 168, 12, kEdit | WS_GROUP},
                   {"BUTTON", "起動時ｻｲｽﾞ", -1, 7, 98, 76, 47, kChild | BS_GROUPBOX | WS_GROUP},
                   {"BUTTON", "最大化", 367, 20, 109, 39, 10, radio | WS_TABSTOP},
                   {"BUTTON", "標準", 369, 20, 120, 39, 10, radio},
                   {"BUTTON", "最小化", 368, 20, 132, 39, 10, radio},
                   {"BUTTON", "参照...", 364, 136, 2, 40, 14, kPush | WS_GROUP},
                   {"BUTTON", "参照...", 370, 135, 33, 40, 14, kPush | WS_GROUP},
                   {"BUTTON", "ｱｲｺﾝ参照...", 365, 115, 65, 61, 14, kPush | WS_GROUP},
                   {"STATIC", "ファイルが複数選択されたときその個数分起動する。", -1, 107, 104, 70, 36, kLtext},
                   {"BUTTON", "", 372, 95, 101, 10, 17, kChild | BS_AUTOCHECKBOX | WS_TABSTOP},
                   {"BUTTON", "ＯＫ", 1, 193, 4, 49, 14, kDefPush | WS_GROUP},
                   {"BUTTON", "ｷｬﾝｾﾙ", 2, 193, 24, 49, 14, kPush | WS_GROUP},
                   {"BUTTON", "クリア(&R)", 366, 193, 44, 49, 14, kPush | WS_GROUP},
                   {"STATIC", "ｱｲｺﾝ(&N)", -1, 189, 69, 57, 11, kLtext},
                   // Owner-drawn, fixed height, no strings: the items are icon positions.
                   {"COMBOBOX", "", 371, 192, 81, 48, 131,
                    kChild | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_VSCROLL | WS_TABSTOP},
               });
  const rcdata::Dialog* d = plat::FindDialog("d_app");  // names are found in any case
  ASSERT_NE(d, nullptr);
  // Index 19 is the combo box, the last of the 20 controls. Without CBS_HASSTRINGS an owner-drawn
  // list keeps the value given for each item instead of a copy of a text.
  EXPECT_EQ(d->items[19].style & CBS_HASSTRINGS, 0u);
}

TEST(Resources, MainMenuAndItsCommands) {
  const rcdata::Menu* menu = plat::FindMenu("Tamrod");
  ASSERT_NE(menu, nullptr);
  // The menu tree is stored flat: a popup entry is followed directly by its items, and kMenuEnd
  // marks the last entry of a level. The first popup owns the eight entries up to 114. The third
  // popup carries kMenuEnd itself, as the last title of the bar, and its own items end with 117.
  const struct {
    std::uint16_t flags;
    int id;
    const char* text;
  } want[] = {
      {rcdata::kMenuPopup, 0, "ﾌｧｲﾙ(&F)"},
      {0, 110, "新規検索(&N)..."},
      {0, 111, "開く(&O)..."},
      {0, 112, "上書き保存(&F)"},
      {0, 113, "名前をつけて保存(&H)..."},
      {rcdata::kMenuSeparator, 0, ""},
      {0, 115, "バージョン情報(&A)..."},
      {rcdata::kMenuSeparator, 0, ""},
      {rcdata::kMenuEnd, 114, "終了(&X)"},
      {rcdata::kMenuPopup, 0, "ｵﾌﾟｼｮﾝ(&P)"},
      {0, 178, "選択ﾃﾞｰﾀ消去(&C)"},
      {rcdata::kMenuSeparator, 0, ""},
      {rcdata::kMenuEnd, 179, "選択ﾌｧｲﾙ削除(&D)"},
      {rcdata::kMenuPopup | rcdata::kMenuEnd, 0, "ｿｰﾄ(&S)"},
      {0, 116, "ﾄﾞﾗｲﾌﾞ->ﾃﾞｨﾚｸﾄﾘ->ﾌｧｲﾙ   順(&D)"},
      {rcdata::kMenuEnd, 117, "ﾌｧｲﾙ  ->ﾄﾞﾗｲﾌﾞ ->ﾃﾞｨﾚｸﾄﾘ順(&F)"},
  };
  // The three popups with their 8, 3 and 2 entries make 16. The loop below reads the expected list
  // by the menu's count, so a difference has to end the test here.
  ASSERT_EQ(menu->count, std::size(want));
  for (std::size_t i = 0; i < menu->count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu->items[i].flags, want[i].flags);  // no item checked or greyed
    EXPECT_EQ(menu->items[i].id, want[i].id);
    EXPECT_STREQ(menu->items[i].text, want[i].text);
  }
}

TEST(Resources, AcceleratorsAreAltKeys) {
  const rcdata::AccelTable* t = plat::FindAccelerators("Tamrod");
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->count, 3u);
  // Compared for equality, so an extra Shift or Control flag on an entry fails too.
  const std::uint8_t alt_vk = rcdata::kAccelVirtKey | rcdata::kAccelAlt;
  // Pairs of key and command, in the order of the table. The keys are capital letters because
  // virtual key codes of letters are the capitals.
  const int want[3][2] = {{'O', 203}, {'K', 204}, {'X', 205}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t->entries[i].flags, alt_vk);
    EXPECT_EQ(t->entries[i].key, want[i][0]);
    EXPECT_EQ(t->entries[i].command, want[i][1]);
  }
}

TEST(Resources, IconsInScriptOrder) {
  // The whole compiled script, needed here because the lookup by name alone would not show the
  // order of the icons or an additional one.
  const rcdata::Script* s = plat::ModuleScript();
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->icon_count, 3u);
  const char* names[] = {"IconAbout", "DosIcon", "ICONMASCOT"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(s->icons[i].name, names[i]);
    // The addresses are compared: a lookup must give the entry inside the script's own array, not
    // a copy or another icon of the same look.
    EXPECT_EQ(plat::FindIcon(names[i]), &s->icons[i]);
    EXPECT_EQ(s->icons[i].width, 32);
    EXPECT_EQ(s->icons[i].height, 32);
  }
  EXPECT_EQ(plat::FindIcon("NoSuchIcon"), nullptr);
}

TEST(Resources, DropCursorsAreMonochromeWithTheirHotSpotAtTheCorner) {
  for (const char* name : {"DRPFIL_NOTALLOWED", "DRPFIL_SINGLE", "DRPFIL_MULTIPLE"}) {
    SCOPED_TRACE(name);
    const rcdata::Image* c = plat::FindCursor(name);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->width, 32);
    EXPECT_EQ(c->height, 32);
    EXPECT_EQ(c->hot_x, 0);
    EXPECT_EQ(c->hot_y, 0);
    // Every pixel is sorted into one of three counts that cannot overlap: black and white both
    // have alpha FF, while clear means alpha 0 with whatever colour bits. A sum of 1024 therefore
    // proves that no pixel has another colour or is partly transparent.
    int black = 0, white = 0, clear = 0;
    for (int i = 0; i < 32 * 32; ++i) {
      const std::uint32_t p = c->pixels[i];
      // A comparison adds 1 when true and 0 when false.
      black += p == 0xFF000000u;
      white += p == 0xFFFFFFFFu;
      clear += (p >> 24) == 0;
    }
    EXPECT_EQ(black + white + clear, 32 * 32) << "only black, white and transparent";
    // The sum alone would also accept a cursor that is entirely transparent or a solid square, so
    // each kind must occur at least once.
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
    EXPECT_GT(clear, 0);
  }
}

}  // namespace
