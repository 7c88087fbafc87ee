// A screen's integer scale: on a screen with many pixels to the inch each
// program pixel is shown as an N x N block (N = 1, 2 or 3), nearest
// neighbour, so that the bitmap fonts and the 1-bit faces stay sharp. Only
// the X11 display scales, once per presented rectangle; USER, GDI, the
// program and the inspection dump keep the program's coordinates.
// ChooseScale says where N comes from; ScaleBlock does the copying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/api.h"

namespace plat {

inline constexpr int kMostScale = 3;

// TAMROD_SCALE's value: 1, 2 or 3; nullopt for anything else.
TAMROD_API std::optional<int> ParseScale(const char* text);

// The first of these that is set: TAMROD_SCALE (when valid: the start
// refuses any other value before a display is opened), GDK_SCALE (the
// desktop's own; above 3 it is 3), the X resource Xft.dpi (from 168 dpi 2,
// from 264 dpi 3); else 1. Any argument may be null.
TAMROD_API int ChooseScale(const char* tamrod_scale, const char* gdk_scale, const char* xft_dpi);

// Copies `width` x `height` pixels from `src` (rows `src_stride` pixels
// apart) to `dst` with each pixel as an n x n block (`dst` rows
// `dst_stride` pixels apart, n * height of them written).
TAMROD_API void ScaleBlock(const std::uint32_t* src, std::size_t src_stride, int width, int height, int n,
                           std::uint32_t* dst, std::size_t dst_stride);

// A whole picture of width x height pixels at n times its size.
std::vector<std::uint32_t> Scaled(const std::vector<std::uint32_t>& pixels, int width, int height, int n);

}  // namespace plat
