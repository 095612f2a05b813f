// What the dashboard's drawing files share among themselves.
#pragma once

#include <cstdint>

#include "sim/state.h"
#include "view/canvas.h"
#include "view/draw.h"

namespace kravelo::draw {

constexpr uint32_t kBlack = Rgb(0, 0, 0);
constexpr uint32_t kWhite = Rgb(255, 255, 255);
constexpr uint32_t kMagenta = Rgb(255, 0, 255);
constexpr uint32_t kFuelGreen = Rgb(79, 241, 55);
constexpr uint32_t kBrakeOrange = Rgb(247, 120, 8);
constexpr uint32_t kCoGrey = Rgb(160, 160, 160);
constexpr uint32_t kNoxBrown = Rgb(191, 141, 13);
constexpr uint32_t kHcBrown = Rgb(143, 42, 10);
constexpr uint32_t kGrass = Rgb(0, 128, 0);
constexpr uint32_t kBlue = Rgb(0, 0, 255);
constexpr uint32_t kRed = Rgb(255, 0, 0);

// Where the efficiency-map picture stands on the window.
constexpr int kMapLeft = 180, kMapTop = 70;

}  // namespace kravelo::draw
