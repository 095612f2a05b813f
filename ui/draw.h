// Drawing the dashboard and the road view.
//
// Every function also makes the state changes that belong to the drawing
// (AverageConsumption, the texts of the value boxes, TimeMode upper-cased,
// the road view's values, OncomingArmed, RoadsideMarks). With a null canvas
// only those state changes are made and nothing is drawn, which is what the
// headless mode does when nobody looks at the pixels.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "sim/state.h"
#include "ui/canvas.h"

namespace kravelo {

// START, steps 3 to 5: black instrument area, map picture, blue band.
void DrawStartBackground(Model& m, Canvas* c);

// Static dashboard, steps 2 to 10: background, map picture loaded anew from
// Mussfil (throws IoError), Edit5, CarModelName, title, band, scale, labels.
void DrawStaticParts(Model& m, Canvas* c);

// After another map picture was loaded during a run: the whole area black,
// the map picture, the band, the scale and some of the labels.
void DrawMapRedraw(Model& m, Canvas* c);

// The instruments of one frame.
void DrawInstruments(Model& m, Canvas* c);

// The colours (0xRRGGBB) of the three collision pixels (370, 500), (450, 500)
// and (490, 500), as the road view puts them there.
struct RoadSamples {
    std::array<uint32_t, 3> rgb{};
};

// Decides the three pixels without a canvas, from the geometry and the
// oncoming-car pictures; its cache may keep work between frames.
struct CollisionCache;
struct CollisionCacheDeleter {
    void operator()(CollisionCache*) const;
};
using CollisionCachePtr = std::unique_ptr<CollisionCache, CollisionCacheDeleter>;
CollisionCachePtr MakeCollisionCache();

// The road view of one frame. With a canvas it draws everything, samples the
// three pixels after the oncoming car and before the bonnet. With a null
// canvas it makes the state changes and decides the three pixels with the
// cache, exactly as the drawing would put them.
RoadSamples DrawRoadView(Model& m, Canvas* c, CollisionCache* cache);

// Part of the window title that follows the car model name.
extern const char* const kMakerLine;  // without the date
extern const char* const kMakerDate;

}  // namespace kravelo
