// GDI pixels as the program draws them: rectangles, the slot buttons'
// bevels from polylines whose end points stay uncoloured, the inverting
// focus frame, and Shift-JIS text in the bitmap fonts.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "gdi/gdi.h"

namespace {

using plat::Surface;

constexpr COLORREF kFace = RGB(192, 192, 192), kShadow = RGB(128, 128, 128), kLight = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A DC on a small framebuffer of its own.
struct Canvas {
  Surface surface;
  HDC hdc;
  explicit Canvas(int w, int h, std::uint32_t fill = 0x123456) : surface(w, h, fill) {
    hdc = plat::TheGdi().CreateDC(&surface, {0, 0}, surface.bounds(), nullptr);
  }
  ~Canvas() { plat::TheGdi().DeleteDC(hdc); }
  COLORREF at(int x, int y) { return GetPixel(hdc, x, y); }
};

// The slot button's face: a black-bordered grey square and its bevel lines.
void DrawFace(HDC hdc, bool pressed) {
  const int s = 38;
  HBRUSH face = CreateSolidBrush(kFace);
  HPEN light = CreatePen(PS_SOLID, 1, kLight), shadow = CreatePen(PS_SOLID, 1, kShadow);
  HGDIOBJ old_brush = SelectObject(hdc, face);
  Rectangle(hdc, 0, 0, s, s);
  SelectObject(hdc, old_brush);
  HGDIOBJ old_pen = SelectObject(hdc, shadow);
  if (pressed) {
    const POINT p[] = {{1, s - 2}, {1, 1}, {s - 1, 1}};
    Polyline(hdc, p, 3);
  } else {
    for (int k = 0; k < 2; ++k) {
      const POINT p[] = {{1 + k, s - 2 - k}, {s - 2 - k, s - 2 - k}, {s - 2 - k, k}};
      Polyline(hdc, p, 3);
    }
    SelectObject(hdc, light);
    for (int k = 0; k < 2; ++k) {
      const POINT p[] = {{1 + k, s - 3 - k}, {1 + k, 1 + k}, {s - 2 - k, 1 + k}};
      Polyline(hdc, p, 3);
    }
  }
  SelectObject(hdc, old_pen);
  DeleteObject(face);
  DeleteObject(light);
  DeleteObject(shadow);
}

TEST(Gdi, RectangleHasAOnePixelPenBorderAndABrushInside) {
  Canvas c(40, 40);
  HBRUSH grey = CreateSolidBrush(kFace);
  SelectObject(c.hdc, grey);
  Rectangle(c.hdc, 0, 0, 38, 38);
  for (int i = 0; i < 38; ++i) {
    for (const POINT p : {POINT{i, 0}, POINT{i, 37}, POINT{0, i}, POINT{37, i}}) {
      ASSERT_EQ(c.at(p.x, p.y), kBlack) << p.x << "," << p.y;
    }
  }
  for (int y = 1; y < 37; ++y)
    for (int x = 1; x < 37; ++x) ASSERT_EQ(c.at(x, y), kFace) << x << "," << y;
  EXPECT_NE(c.at(38, 5), kBlack);  // nothing at right = 38
  EXPECT_NE(c.at(5, 38), kBlack);
  DeleteObject(grey);
}

TEST(Gdi, RaisedFacePolylinesLeaveTheirEndPointsOut) {
  Canvas c(38, 38);
  DrawFace(c.hdc, false);
  const struct {
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {1, 36, kShadow}, {35, 36, kShadow}, {36, 36, kShadow}, {36, 2, kShadow}, {36, 1, kShadow},
      {36, 0, kBlack},  // end of (36,36)->(36,0): left out, the border shows
      {2, 35, kShadow}, {34, 35, kShadow}, {35, 35, kShadow}, {35, 2, kShadow}, {1, 35, kLight},
      {1, 2, kLight},   {1, 1, kLight},    {35, 1, kLight},                     // (1,1)->(36,1) stops at 35
      {2, 34, kLight},  {2, 3, kLight},    {2, 2, kLight},    {34, 2, kLight},  // (2,2)->(35,2) stops at 34
      {3, 3, kFace},    {34, 34, kFace},   {3, 33, kFace},    {37, 37, kBlack}, {0, 36, kBlack},
  };
  for (const auto& p : pixels) EXPECT_EQ(c.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(Gdi, PressedFaceHasOneShadowLineAtLeftAndTop) {
  Canvas c(38, 38);
  DrawFace(c.hdc, true);
  const struct {
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {1, 36, kShadow}, {1, 2, kShadow}, {1, 1, kShadow}, {36, 1, kShadow},
      {37, 1, kBlack},  // the end point (37,1) is the border's, not the shadow's
      {2, 2, kFace},    {36, 36, kFace}, {2, 35, kFace},  {35, 2, kFace},
  };
  for (const auto& p : pixels) EXPECT_EQ(c.at(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(Gdi, FocusRectInvertsAndDrawnTwiceRestoresEveryPixel) {
  Canvas c(38, 38);
  DrawFace(c.hdc, false);
  const Surface before = c.surface;
  const RECT r{2, 2, 36, 36};
  DrawFocusRect(c.hdc, &r);
  int changed = 0;
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 38; ++x) changed += before.at(x, y) != c.surface.at(x, y);
  EXPECT_GT(changed, 40);  // a dotted frame: about every other pixel of the 132 on it
  EXPECT_LT(changed, 100);
  EXPECT_NE(c.surface.at(2, 2), before.at(2, 2));
  EXPECT_EQ(c.surface.at(10, 10), before.at(10, 10));  // the inside is untouched
  DrawFocusRect(c.hdc, &r);
  for (int y = 0; y < 38; ++y)
    for (int x = 0; x < 38; ++x) ASSERT_EQ(before.at(x, y), c.surface.at(x, y)) << x << "," << y;
}

TEST(Gdi, FontsMapFacesAndHeights) {
  Canvas c(10, 10);
  const struct {
    int height;
    const char* face;
    int tm_height, half, full;
  } cases[] = {
      {0, "System", 16, 8, 16},        {14, "標準ゴシック", 14, 7, 14}, {0, "FixedSys", 16, 8, 16},
      {12, "標準ゴシック", 12, 6, 12}, {-14, "Courier", 14, 7, 14},     {0, "標準明朝", 16, 8, 16},
  };
  for (const auto& f : cases) {
    HFONT font = CreateFont(f.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, FIXED_PITCH, f.face);
    HGDIOBJ old = SelectObject(c.hdc, font);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(c.hdc, &tm));
    EXPECT_EQ(tm.tmHeight, f.tm_height) << f.face << " " << f.height;
    EXPECT_EQ(tm.tmAveCharWidth, f.half);
    EXPECT_EQ(LOWORD(GetTextExtent(c.hdc, "A\x95\x5C", 3)), f.half + f.full);
    SelectObject(c.hdc, old);
    DeleteObject(font);
  }
}

TEST(Gdi, TextWidthsFollowHalfAndFullWidth) {
  Canvas c(10, 10);
  // Four kanji, a blank and four half-width katakana at 16 pixels.
  const DWORD extent = GetTextExtent(c.hdc, "検索終了 ｻｲｽﾞ", -1);
  EXPECT_EQ(LOWORD(extent), 4 * 16 + 8 + 4 * 8);
  EXPECT_EQ(HIWORD(extent), 16);
}

// The JIS codes the fonts are indexed by, checked against iconv's EUC-JP.
TEST(Gdi, ShiftJisToJisAgreesWithEucJp) {
  iconv_t cd = iconv_open("EUC-JP", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  int checked = 0;
  for (int lead : {0x81, 0x82, 0x88, 0x89, 0x95, 0x9F, 0xE0, 0xEA}) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      char in[2] = {static_cast<char>(lead), static_cast<char>(trail)}, out[4];
      char* src = in;
      char* dst = out;
      std::size_t in_left = 2, out_left = 4;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (iconv(cd, &src, &in_left, &dst, &out_left) == static_cast<std::size_t>(-1) || 4 - out_left != 2) continue;
      const int jis = ((static_cast<unsigned char>(out[0]) & 0x7F) << 8) | (static_cast<unsigned char>(out[1]) & 0x7F);
      ASSERT_EQ(plat::FontLibrary::ShiftJisToJis(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail)),
                jis)
          << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  iconv_close(cd);
  EXPECT_GT(checked, 1000);
}

// Ink of a text drawn at (0, 0), and of the font's own glyph of a code.
std::vector<bool> Ink(const char* text, int w) {
  Canvas c(w, 16, 0xFFFFFF);
  SetBkMode(c.hdc, TRANSPARENT);
  TextOut(c.hdc, 0, 0, text, -1);
  std::vector<bool> ink;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < w; ++x) ink.push_back(c.surface.at(x, y) == 0);
  return ink;
}

TEST(Gdi, DoubleByteCharactersDrawOneFullWidthGlyph) {
  // 表's trail byte is a backslash: it must draw as one kanji, the same ink
  // as the kanji font's glyph for JIS 0x493D, and not as a yen sign.
  const std::vector<bool> hyo = Ink("\x95\x5C", 16);
  plat::FontLibrary& fonts = plat::TheGdi().fonts();
  const plat::FontSet& set = fonts.Get(16, false, false, false);
  const plat::CharInfo ch = fonts.Char(set, "\x95\x5C", 0);
  ASSERT_EQ(ch.bytes, 2);
  ASSERT_NE(ch.glyph, nullptr);
  std::vector<bool> glyph(16 * 16, false);
  for (int y = 0; y < ch.glyph->rows; ++y)
    for (int x = 0; x < ch.glyph->width; ++x)
      glyph[static_cast<std::size_t>(y + set.ascent - ch.glyph->top) * 16 + x + ch.glyph->left] =
          ch.glyph->bits[static_cast<std::size_t>(y) * ch.glyph->width + x];
  EXPECT_EQ(hyo, glyph);
  EXPECT_NE(hyo, Ink("\x5C\x5C", 16));  // two half-width yen signs look otherwise
  const int inked = static_cast<int>(std::count(hyo.begin(), hyo.end(), true));
  EXPECT_GT(inked, 30);
}

TEST(Gdi, CharactersTheFontsLackAreEmptyBoxes) {
  // Row 9 of code page 932 (lead 0x85) has nothing in JIS X 0208.
  Canvas c(16, 16, 0xFFFFFF);
  SetBkMode(c.hdc, TRANSPARENT);
  EXPECT_EQ(LOWORD(GetTextExtent(c.hdc, "\x85\x40", 2)), 16);
  TextOut(c.hdc, 0, 0, "\x85\x40", 2);
  EXPECT_EQ(c.at(1, 2), kBlack);
  EXPECT_EQ(c.at(14, 2), kBlack);
  EXPECT_EQ(c.at(1, 13), kBlack);
  EXPECT_EQ(c.at(8, 8), RGB(255, 255, 255));
}

TEST(Gdi, DrawTextBreaksWordsAndNeverSplitsACharacter) {
  Canvas c(64, 64);
  RECT r{0, 0, 40, 0};
  // Six kanji in 40 pixels: two to a line.
  EXPECT_EQ(DrawText(c.hdc, "検索終了検索", -1, &r, DT_WORDBREAK | DT_CALCRECT), 48);
  RECT words{0, 0, 36, 0};  // "AB CD" is 40 wide: it breaks at the blank
  EXPECT_EQ(DrawText(c.hdc, "AB CD EF", -1, &words, DT_WORDBREAK | DT_CALCRECT), 48);
  RECT one{0, 0, 0, 0};
  DrawText(c.hdc, "&Kensaku", -1, &one, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(one.right, 7 * 8);  // the ampersand is not shown
  RECT lines{0, 0, 0, 0};
  EXPECT_EQ(DrawText(c.hdc, "one\ntwo", -1, &lines, DT_CALCRECT), 32);
  // Closing punctuation hangs at the end of the line rather than start the next.
  for (const char* text : {"検索\x81\x42", "ABCD\x81\x41", "ABCD\xA1", "検索\x81\x76"}) {
    RECT hang{0, 0, 32, 0};  // room for the text before the mark only
    EXPECT_EQ(DrawText(c.hdc, text, -1, &hang, DT_WORDBREAK | DT_CALCRECT), 16) << text;
  }
  RECT other{0, 0, 32, 0};
  EXPECT_EQ(DrawText(c.hdc, "検索検", -1, &other, DT_WORDBREAK | DT_CALCRECT), 32) << "any other character goes on";
}

TEST(Gdi, MnemonicIsUnderlined) {
  Canvas c(64, 20, 0xFFFFFF);
  RECT r{0, 0, 64, 20};
  SetBkMode(c.hdc, TRANSPARENT);
  DrawText(c.hdc, "A&K", -1, &r, DT_SINGLELINE);
  // The underline runs under K (x 8..15), one row below the baseline.
  for (int x = 8; x < 16; ++x) EXPECT_EQ(c.at(x, 15), kBlack) << x;
  EXPECT_EQ(c.at(3, 15), RGB(255, 255, 255));
}

TEST(Gdi, TabbedTextOutPlacesTextAtTheStops) {
  Canvas c(200, 16, 0xFFFFFF);
  SetBkMode(c.hdc, TRANSPARENT);
  const int stops[] = {40};
  const LONG extent = TabbedTextOut(c.hdc, 0, 0, "A\tB\tC", -1, 1, stops, 0);
  EXPECT_EQ(LOWORD(static_cast<DWORD>(extent)), 80 + 8);  // C at the second stop
  auto column_has_ink = [&](int x0) {
    for (int y = 0; y < 16; ++y)
      for (int x = x0; x < x0 + 8; ++x)
        if (c.at(x, y) == kBlack) return true;
    return false;
  };
  EXPECT_TRUE(column_has_ink(0));
  EXPECT_FALSE(column_has_ink(8));
  EXPECT_TRUE(column_has_ink(40));
  EXPECT_TRUE(column_has_ink(80));
  // Without stops: every eight average characters.
  EXPECT_EQ(LOWORD(static_cast<DWORD>(TabbedTextOut(c.hdc, 0, 0, "A\tB", -1, 0, nullptr, 0))), 64 + 8);
}

TEST(Gdi, StockIconsAndResourceFreeCursorsExist) {
  for (WORD id : {IDI_ASTERISK, IDI_QUESTION, IDI_EXCLAMATION, IDI_HAND, IDI_APPLICATION}) {
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(id));
    ASSERT_TRUE(icon) << id;
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(id)), icon);  // shared
    EXPECT_FALSE(DestroyIcon(icon));                          // and never destroyed
    Canvas c(32, 32, 0x00FF00);
    DrawIcon(c.hdc, 0, 0, icon);
    EXPECT_EQ(c.at(0, 0), RGB(0, 255, 0)) << "the corner is transparent";
    EXPECT_NE(c.at(16, 16), RGB(0, 255, 0));
  }
  for (WORD id : {IDC_ARROW, IDC_WAIT, IDC_IBEAM}) EXPECT_TRUE(LoadCursor(nullptr, MAKEINTRESOURCE(id)));
  EXPECT_FALSE(LoadIcon(nullptr, "NoSuchIcon"));
}

}  // namespace
