// Text: drawing Shift-JIS with the bitmap fonts (a character the fonts lack
// is an empty box of its width, never skipped), measuring, DrawText with its
// formats (mnemonic underlines, word breaks that never split a double-byte
// character, tabs), TabbedTextOut and the text metrics.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "text/sjis.h"

namespace plat {

int DrawTextRun(Surface& surface, const RECT& clip, const FontSet& font, int x, int y, std::string_view text,
                std::uint32_t ink) {
  FontLibrary& fonts = TheGdi().fonts();
  const RECT c = Intersect(clip, surface.bounds());
  const int start = x;
  for (std::size_t pos = 0; pos < text.size();) {
    const CharInfo ch = fonts.Char(font, text, pos);
    if (ch.glyph) {
      const Glyph& g = *ch.glyph;
      const int gx = x + g.left, gy = y + font.ascent - g.top;
      // The glyph cut to the clip once, so the inner loop only copies ink.
      const int first_row = std::max(0, c.top - gy), last_row = std::min(g.rows, c.bottom - gy);
      const int first_col = std::max(0, c.left - gx), last_col = std::min(g.width, c.right - gx);
      if (!g.masks.empty() && first_col < last_col) {
        // A row's ink as a bit mask, visited set bit by set bit.
        const std::uint32_t keep = (last_col >= 32 ? ~0u : (1u << last_col) - 1) & ~((1u << first_col) - 1);
        for (int row = first_row; row < last_row; ++row) {
          std::uint32_t* dst = surface.row(gy + row) + gx;
          for (std::uint32_t m = g.masks[static_cast<std::size_t>(row)] & keep; m; m &= m - 1)
            dst[__builtin_ctz(m)] = ink;
        }
      } else {
        for (int row = first_row; row < last_row; ++row) {
          std::uint32_t* dst = surface.row(gy + row) + gx;
          const std::uint8_t* bits = g.bits.data() + static_cast<std::size_t>(row) * g.width;
          for (int col = first_col; col < last_col; ++col) {
            if (bits[col]) dst[col] = ink;
          }
        }
      }
    } else {
      // Not in the fonts: an empty box from two rows under the top to the baseline.
      const RECT box{x + 1, y + 2, x + ch.width - 1, y + font.ascent};
      surface.Fill({box.left, box.top, box.right, box.top + 1}, c, ink);
      surface.Fill({box.left, box.bottom - 1, box.right, box.bottom}, c, ink);
      surface.Fill({box.left, box.top, box.left + 1, box.bottom}, c, ink);
      surface.Fill({box.right - 1, box.top, box.right, box.bottom}, c, ink);
    }
    if (font.underline) surface.Fill({x, y + font.ascent + 1, x + ch.width, y + font.ascent + 2}, c, ink);
    x += ch.width;
    pos += static_cast<std::size_t>(ch.bytes);
  }
  return x - start;
}

int TextWidth(FontLibrary& fonts, const FontSet& font, std::string_view text) {
  int w = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const CharInfo ch = fonts.Char(font, text, pos);
    w += ch.width;
    pos += static_cast<std::size_t>(ch.bytes);
  }
  return w;
}

}  // namespace plat

namespace {

using plat::DeviceContext;
using plat::TheGdi;

std::string_view Text(LPCSTR text, int count) {
  if (!text) return {};
  return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
}

// Draws one run at logical (x, y) with the DC's colours and mode.
int Run(DeviceContext& dc, const RECT& clip, int x, int y, std::string_view text) {
  const plat::FontSet& font = TheGdi().FontOf(dc);
  const int sx = x + dc.origin.x, sy = y + dc.origin.y;
  if (dc.state.bk_mode == OPAQUE) {
    const int w = plat::TextWidth(TheGdi().fonts(), font, text);
    dc.surface->Fill({sx, sy, sx + w, sy + font.height}, clip, plat::ToPixel(dc.state.background));
  }
  return plat::DrawTextRun(*dc.surface, clip, font, sx, sy, text, plat::ToPixel(dc.state.text));
}

// A line of DrawText with its mnemonic: the text without the '&' markers and
// the byte offset of the character to underline (-1 for none).
struct Line {
  std::string text;
  int underline = -1;
};

Line StripPrefix(std::string_view text, bool prefix) {
  Line line;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = plat::sjis::CharLength(text, pos);
    if (prefix && text[pos] == '&' && pos + 1 < text.size()) {
      ++pos;  // "&&" is one ampersand; "&X" underlines X
      if (text[pos] != '&') line.underline = static_cast<int>(line.text.size());
      const std::size_t m = plat::sjis::CharLength(text, pos);
      line.text.append(text.substr(pos, m));
      pos += m;
      continue;
    }
    line.text.append(text.substr(pos, n));
    pos += n;
  }
  return line;
}

std::string ExpandTabs(std::string_view text, int tab_width, plat::FontLibrary& fonts, const plat::FontSet& font) {
  std::string out;
  int x = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (text[pos] == '\t') {
      const int next = (x / tab_width + 1) * tab_width;
      while (x < next) {
        out += ' ';
        x += font.half_width;
      }
      ++pos;
      continue;
    }
    const std::size_t n = plat::sjis::CharLength(text, pos);
    out.append(text.substr(pos, n));
    x += fonts.Char(font, text, pos).width;
    pos += n;
  }
  return out;
}

// Breaks `text` into lines at line ends and, with `width` > 0, where a line
// would pass the width: after the last blank before that point, else between
// two characters. A double-byte character is never split.
// Closing punctuation never starts a line: as Japanese text is set, it hangs
// at the end of the line before (。、，．」』）and the half-width ｡､｣).
bool HangsAtLineEnd(std::string_view text, std::size_t pos) {
  const auto c = static_cast<unsigned char>(text[pos]);
  if (c == 0xA1 || c == 0xA3 || c == 0xA4) return true;
  if (c != 0x81 || pos + 1 >= text.size()) return false;
  switch (static_cast<unsigned char>(text[pos + 1])) {
    case 0x41:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x6A:
    case 0x76:
    case 0x78: return true;
  }
  return false;
}

std::vector<std::string> BreakLines(std::string_view text, bool single, int width, plat::FontLibrary& fonts,
                                    const plat::FontSet& font) {
  std::vector<std::string> lines;
  std::string current;
  int current_w = 0;
  int last_blank = -1;
  for (std::size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
      ++pos;
      if (single) continue;
      lines.push_back(current);
      current.clear();
      current_w = 0;
      last_blank = -1;
      continue;
    }
    const plat::CharInfo ch = fonts.Char(font, text, pos);
    if (width > 0 && !current.empty() && current_w + ch.width > width && c != ' ' && !HangsAtLineEnd(text, pos)) {
      if (last_blank >= 0) {
        std::string rest = current.substr(static_cast<std::size_t>(last_blank) + 1);
        current.resize(static_cast<std::size_t>(last_blank));
        lines.push_back(current);
        current = rest;
      } else {
        lines.push_back(current);
        current.clear();
      }
      current_w = plat::TextWidth(fonts, font, current);
      last_blank = -1;
    }
    if (c == ' ') last_blank = static_cast<int>(current.size());
    current.append(text.substr(pos, static_cast<std::size_t>(ch.bytes)));
    current_w += ch.width;
    pos += static_cast<std::size_t>(ch.bytes);
  }
  lines.push_back(current);
  return lines;
}

}  // namespace

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc || !tm) return FALSE;
  const plat::FontSet& f = TheGdi().FontOf(*dc);
  std::memset(tm, 0, sizeof *tm);
  tm->tmHeight = f.height;
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.height - f.ascent;
  tm->tmAveCharWidth = f.half_width;
  tm->tmMaxCharWidth = f.full_width;
  tm->tmWeight = FW_NORMAL;
  tm->tmUnderlined = f.underline;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFC;
  tm->tmDefaultChar = 0x81;
  tm->tmBreakChar = 0x20;
  tm->tmPitchAndFamily = 0x30;  // modern family; the low bit clear: fixed pitch
  tm->tmCharSet = SHIFTJIS_CHARSET;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  return TRUE;
}

DWORD GetTextExtent(HDC hdc, LPCSTR text, int count) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  const plat::FontSet& f = TheGdi().FontOf(*dc);
  const int w = plat::TextWidth(TheGdi().fonts(), f, Text(text, count));
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(w), static_cast<WORD>(f.height)));
}

BOOL TextOut(HDC hdc, int x, int y, LPCSTR text, int count) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return FALSE;
  Run(*dc, dc->clip, x, y, Text(text, count));
  return TRUE;
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const int*) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return FALSE;
  RECT clip = dc->clip;
  if (rect) {
    const RECT r = dc->ToSurface(*rect);
    if (options & ETO_OPAQUE) dc->surface->Fill(r, dc->clip, plat::ToPixel(dc->state.background));
    if (options & ETO_CLIPPED) clip = plat::Intersect(clip, r);
  }
  if (text) Run(*dc, clip, x, y, std::string_view(text, count));
  return TRUE;
}

int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc || !rect) return 0;
  plat::FontLibrary& fonts = TheGdi().fonts();
  const plat::FontSet& font = TheGdi().FontOf(*dc);
  std::string source(Text(text, count));
  if (format & DT_EXPANDTABS) source = ExpandTabs(source, 8 * font.half_width, fonts, font);
  const bool single = format & DT_SINGLELINE;
  const int wrap = (format & DT_WORDBREAK) && !single ? rect->right - rect->left : 0;
  std::vector<Line> lines;
  // Mnemonics are taken out before breaking, so that widths are those shown.
  for (const std::string& raw : BreakLines(source, single, 0, fonts, font)) {
    Line stripped = StripPrefix(raw, !(format & DT_NOPREFIX));
    if (wrap <= 0) {
      lines.push_back(std::move(stripped));
      continue;
    }
    std::size_t offset = 0;
    for (std::string& piece : BreakLines(stripped.text, false, wrap, fonts, font)) {
      const std::size_t at = stripped.text.find(piece, offset);
      Line l{piece, -1};
      if (at != std::string::npos && stripped.underline >= static_cast<int>(at) &&
          stripped.underline < static_cast<int>(at + piece.size())) {
        l.underline = stripped.underline - static_cast<int>(at);
      }
      if (at != std::string::npos) offset = at + piece.size();
      lines.push_back(std::move(l));
    }
  }
  const int height = font.height * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, plat::TextWidth(fonts, font, l.text));
    // One line (wrapped or not) gets its own width; several keep the rectangle's.
    if (!wrap || lines.size() == 1) rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  if (single && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - font.height) / 2;
  else if (single && (format & DT_BOTTOM)) y = rect->bottom - font.height;
  const RECT clip = (format & DT_NOCLIP) ? dc->clip : plat::Intersect(dc->clip, dc->ToSurface(*rect));
  for (const Line& l : lines) {
    // Lines wholly outside the clip draw nothing (a one-line static showing a long path).
    const int sy = y + dc->origin.y;
    if (sy >= clip.bottom) break;
    if (sy + font.height <= clip.top) {
      y += font.height;
      continue;
    }
    const int w = plat::TextWidth(fonts, font, l.text);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    Run(*dc, clip, x, y, l.text);
    if (l.underline >= 0) {
      const int ux =
          x + plat::TextWidth(fonts, font, std::string_view(l.text).substr(0, static_cast<std::size_t>(l.underline)));
      const int uw = fonts.Char(font, l.text, static_cast<std::size_t>(l.underline)).width;
      const int uy = sy + font.ascent + 1;
      dc->surface->Fill({ux + dc->origin.x, uy, ux + dc->origin.x + uw, uy + 1}, clip, plat::ToPixel(dc->state.text));
    }
    y += font.height;
  }
  return height;
}

LONG TabbedTextOut(HDC hdc, int x, int y, LPCSTR text, int count, int tab_count, const int* tabs, int origin) {
  DeviceContext* dc = TheGdi().FindDC(hdc);
  if (!dc) return 0;
  const plat::FontSet& font = TheGdi().FontOf(*dc);
  const std::string_view s = Text(text, count);
  const int every = (tab_count >= 1 && tabs && tabs[0] > 0) ? tabs[0] : 8 * font.half_width;
  int pen = x;
  int stop_index = 0;
  std::size_t start = 0;
  for (std::size_t pos = 0; pos <= s.size();) {
    if (pos == s.size() || s[pos] == '\t') {
      pen += Run(*dc, dc->clip, pen, y, s.substr(start, pos - start));
      if (pos == s.size()) break;
      // The next stop after the pen: from the list, then every `every` pixels.
      int next;
      if (tab_count > 1 && tabs) {
        while (stop_index < tab_count && origin + tabs[stop_index] <= pen) ++stop_index;
        next = stop_index < tab_count ? origin + tabs[stop_index] : pen;
      } else {
        next = origin + ((pen - origin) / every + 1) * every;
      }
      if (dc->state.bk_mode == OPAQUE) {
        const int sx = dc->origin.x, sy = dc->origin.y;
        dc->surface->Fill({pen + sx, y + sy, next + sx, y + sy + font.height}, dc->clip,
                          plat::ToPixel(dc->state.background));
      }
      pen = next;
      start = ++pos;
      continue;
    }
    pos += plat::sjis::CharLength(s, pos);
  }
  return MAKELONG(static_cast<WORD>(pen - x), static_cast<WORD>(font.height));
}
