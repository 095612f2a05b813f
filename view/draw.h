// The dashboard and the road view: for each part, the update of the display
// state and the painting of it on the canvas, which only reads the model.
// The update writes the values the drawing derives and keeps in the model
// (AverageConsumption, TimeMode upper-cased, the road view's values,
// OncomingArmed, RoadsideMarks, CarModelName and the map picture) and the
// texts of the boxes and the title in the DisplayTexts it is given
// (view/display_texts.h), which the painting never reads. The headless mode
// without a picture updates and does not paint.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "sim/state.h"
#include "view/canvas.h"
#include "view/display_texts.h"

namespace kravelo {

// ------------------------------------------------------------- the titles

// The window title the start-up sequence sets, and the one every static
// dashboard sets.
std::string StartupTitle(const Model& m);
std::string DashboardTitle(const Model& m);

// -------------------------------------------------------------- dashboard

// START, steps 3 to 5: black instrument area, map picture, blue band.
void PaintStartBackground(const Model& m, Canvas& c);

// Static dashboard: the black instrument area (painted before the map
// picture is read, so a picture that cannot be read leaves it black); the map
// picture loaded anew from Mussfil (throws IoError), Edit5, CarModelName and
// the title; then the picture, band, scale and labels.
void PaintStaticBackground(Canvas& c);
void UpdateStaticParts(Model& m, DisplayTexts& t);
void PaintStaticParts(const Model& m, Canvas& c);

// After another map picture was loaded during a run: the whole area black,
// the map picture, the band, the scale and some of the labels.
void PaintMapRedraw(const Model& m, Canvas& c);

// The instruments of one frame; without `texts`, the texts of the boxes
// (speed and emission factors) are left as they are.
void UpdateInstruments(Model& m, DisplayTexts& t, bool texts = true);
void PaintInstruments(const Model& m, Canvas& c);

// -------------------------------------------------------------- road view

using RoadPoint = std::pair<int, int>;
struct RoadGeometry {
    std::array<RoadPoint, 6> leftVerge, rightVerge, road;
};

// What the road view of one frame shows.
struct RoadScene {
    int32_t headingError = 0, lateralOffset = 0;  // the geometry's HeadingError, LateralOffset
    int32_t bandLeft = 0;                         // the band strip from bandLeft + 265
    RoadGeometry road;
    std::array<std::array<RoadPoint, 4>, 4> dashes{};
    int car = -1;  // the oncoming car's picture (0 to 3) at OncomingX, OncomingY; -1 none
};

// The colours (0xRRGGBB) of the three collision pixels (370, 500), (450, 500)
// and (490, 500), as the road view puts them there.
struct RoadSamples {
    std::array<uint32_t, 3> rgb{};
};

// The road view's values of the frame, and what it shows.
RoadScene UpdateRoadView(Model& m);
// Paints it; samples the three pixels after the oncoming car and before the
// bonnet.
RoadSamples PaintRoadView(const Model& m, const RoadScene& scene, Canvas& c);

// Decides the three pixels without a canvas, exactly as the painting would
// put them, from the geometry and the oncoming-car pictures; the cache keeps
// work between frames.
struct CollisionCache;
struct CollisionCacheDeleter {
    void operator()(CollisionCache*) const;
};
using CollisionCachePtr = std::unique_ptr<CollisionCache, CollisionCacheDeleter>;
CollisionCachePtr MakeCollisionCache();
RoadSamples DecideCollision(const Model& m, const RoadScene& scene, CollisionCache& cache);

// Part of the window title that follows the car model name.
extern const char* const kMakerLine;  // without the date
extern const char* const kMakerDate;

}  // namespace kravelo
