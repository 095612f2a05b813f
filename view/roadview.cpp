// The road view: verges, road, centre dashes, the oncoming car, the roadside
// object's name, the three collision samples and the bonnet.
//
// Without a canvas the three samples are decided from the same geometry by
// the pixel rules of view/raster.h that the canvas draws with, evaluated on the
// sample row only: the verges and the road (kept while HeadingError and
// LateralOffset stay the same), the dashes that reach the sample row, and the
// oncoming car's own pixel where its picture covers a point.
//
// What stood at a sample point before the frame (the last bonnet, the
// operating-point marker, a tall map picture) never shows there: on row 500
// only two edges of each polygon cross, the left verge spans from column 0
// to the road's left edge, the road from its left to its right edge, the
// right verge from the right edge to column 799, so every column from 0 to
// 798 is painted by one of them whatever HeadingError and LateralOffset are.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <string>

#include "formats/numbers.h"
#include "view/draw.h"
#include "view/draw_detail.h"
#include "view/raster.h"

namespace kravelo {

using namespace draw;

namespace {

constexpr int kSampleY = 500;
constexpr std::array<int, 3> kSampleX = {370, 450, 490};

using Quad = std::array<RoadPoint, 4>;

int I(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max()));
}

double Cube(double x) {
    return x * x * x;
}

// Sideways offset of the road at depth k.
double RoadX(double a, double b, double k) {
    return a - (a - b) * k / 240 + a / k;
}

RoadGeometry MakeRoad(int64_t b, int64_t c, int64_t d) {
    RoadGeometry g;
    g.leftVerge = {{{I(b + 30), 580},
                    {I(c + 215), 380},
                    {I(d + 265), 315},
                    {I(d + 265), 300},
                    {0, 300},
                    {0, 580}}};
    g.rightVerge = {{{799, 580},
                     {799, 300},
                     {I(d + 415), 300},
                     {I(d + 415), 315},
                     {I(c + 480), 380},
                     {I(b + 695), 580}}};
    g.road = {{{I(b + 30), 580},
               {I(c + 215), 380},
               {I(d + 265), 315},
               {I(d + 415), 315},
               {I(c + 480), 380},
               {I(b + 695), 580}}};
    return g;
}

const Quad kBonnet = {{{350, 580}, {360, 500}, {500, 500}, {520, 580}}};

template <std::size_t N>
std::vector<raster::Point> Vec(const std::array<raster::Point, N>& a) {
    return std::vector<raster::Point>(a.begin(), a.end());
}

// What a polygon with pen and brush puts at the sample points.
template <std::size_t N>
void PaintSamples(const std::array<raster::Point, N>& poly, uint32_t pen, uint32_t brush,
                  std::array<uint32_t, 3>& rgb) {
    int ymin = poly[0].second, ymax = poly[0].second;
    for (const auto& p : poly) {
        ymin = std::min(ymin, p.second);
        ymax = std::max(ymax, p.second);
    }
    if (kSampleY < ymin || kSampleY > ymax) return;
    std::array<raster::Paint, 3> paint{};
    raster::PolygonOnRow(poly.data(), N, kSampleY, kSampleX.data(), 3, paint.data());
    for (int i = 0; i < 3; ++i) {
        if (paint[i] == raster::kNone) continue;
        rgb[i] = paint[i] == raster::kPen ? pen : brush;
    }
}

}  // namespace

struct CollisionCache {
    // Verges and road at the sample points for the geometry (a, b).
    bool roadValid = false;
    int32_t roadA = 0, roadB = 0;
    std::array<uint32_t, 3> roadRgb{};
};

void CollisionCacheDeleter::operator()(CollisionCache* c) const {
    delete c;
}

CollisionCachePtr MakeCollisionCache() {
    return CollisionCachePtr(new CollisionCache);
}

RoadScene UpdateRoadView(Model& m) {
    SimState& s = m.sim;
    DisplayState& d = m.disp;
    RoadScene scene;
    const int32_t a = s.HeadingError, b = s.LateralOffset;
    const double A = a, B = b;
    scene.headingError = a;
    scene.lateralOffset = b;

    // 1. Road: verges, the strip of the horizon band between their tops, road.
    const int32_t D = RoundI32(RoadX(A, B, 2)), C = RoundI32(RoadX(A, B, 70));
    d.RoadFarX = D;
    d.RoadMidX = C;
    scene.bandLeft = D;
    scene.road = MakeRoad(b, C, D);

    // 2. Centre dashes, 100 m apart, each coming closer over 400 m.
    for (int k = 0; k < 4; ++k) {
        const int64_t u = RoundI64(s.MapDistance + 100 * k) % 400;
        const int32_t sd = RoundI32(Cube(u / 67.0)) + 2;
        d.RoadDepth = sd;
        const int32_t dx = RoundI32(RoadX(A, B, sd));
        const int32_t cx = RoundI32(A - (A - B) * 1.4 * sd / 240 + 0.714 * A / sd);
        d.RoadFarX = dx;
        d.RoadMidX = cx;
        const int32_t w = RoundI32(0.1 * sd), near = RoundI32(1.4 * sd) + 310;
        scene.dashes[k] = {{{I(int64_t{dx} + 338 - w), sd + 310},
                            {I(int64_t{RoundI32(cx - 0.1 * sd)} + 338), near},
                            {I(int64_t{RoundI32(cx + 0.1 * sd)} + 340), near},
                            {I(int64_t{dx} + 340 + w), sd + 310}}};
    }

    // 3. The oncoming car, in phases 1 and 3 of its 4000 m cycle, once armed
    // at the far end of its approach.
    {
        const int64_t w = RoundI64(s.SimTime * 20 + s.MapDistance);
        const int64_t u = w % 800, phase = (w / 800) % 5;
        const int32_t sd = RoundI32(Cube(u / 133.0));
        d.RoadDepth = sd;
        if (phase == 1 || phase == 3) {
            if (sd == 0) d.OncomingArmed[0] = 2;
            if (d.OncomingArmed[0] == 2 && sd > 19) {
                d.RoadFarX = RoundI32(A - (A - B) * sd / 240);
                d.OncomingX = I(int64_t{d.RoadFarX} + 300 - sd);
                d.OncomingY = sd + 300;
                int picture = -1, shift = 0;
                if (sd < 70) {
                    picture = 0;
                } else if (sd < 90) {
                    picture = 1, shift = 8;
                } else if (sd < 110) {
                    picture = 2, shift = 16;
                } else if (sd < 230) {
                    picture = 3, shift = 30;
                }
                if (picture >= 0) {
                    d.OncomingX = I(int64_t{d.OncomingX} - shift);
                    scene.car = picture;
                }
            }
        }
    }

    // 4. The roadside object's picture name (computed, not drawn). A loop
    // index outside the marks (as a snapshot may give) leaves it out.
    if (s.LoopIndex >= 0 && s.LoopIndex <= 100) {
        const int32_t i = s.LoopIndex;
        const int32_t e = s.RoadsideMarks[i];
        int64_t metres = RoundI64(s.MapDistance) % 10000 - e % 10000;
        d.RoadsideTenths = I(RoundI64(s.SimTime * 10) % 10000 - (int64_t{e / 10000} * 10) % 10000);
        metres += RoundI64(d.RoadsideTenths * 0.02 * d.SpareBytes[7]);
        if (d.SpareBytes[8] == 1) metres -= RoundI64(d.RoadsideTenths * 0.04 * d.SpareBytes[7]);
        if (metres > 798) s.RoadsideMarks[i] = 0;
        const int32_t sd = std::clamp(RoundI32(Cube(metres / 129.0)), 1, 260);
        d.RoadDepth = sd;
        // "bild" + i + round(5 s / 240) + ".SIM", formatted without allocating.
        char name[32] = "bild";
        char* end = std::to_chars(name + 4, name + 16, i).ptr;
        end = std::to_chars(end, name + 28, RoundI32(5.0 * sd / 240)).ptr;
        std::memcpy(end, ".SIM", 4);
        const std::string_view text(name, static_cast<std::size_t>(end + 4 - name));
        if (d.RoadsidePictureName != text) d.RoadsidePictureName.assign(text);
    }
    return scene;
}

RoadSamples PaintRoadView(const Model& m, const RoadScene& scene, Canvas& c) {
    const DisplayState& d = m.disp;
    // 1. Road.
    c.SetBrush(kGrass);
    c.SetPen(kGrass);
    c.Polygon(Vec(scene.road.leftVerge));
    c.Polygon(Vec(scene.road.rightVerge));
    c.SetBrush(kBlue);
    c.SetPen(kBlue);
    c.FillRect(I(int64_t{scene.bandLeft} + 265), 280, I(int64_t{scene.bandLeft} + 420), 315);
    c.SetBrush(kBlack);
    c.SetPen(kBlack);
    c.Polygon(Vec(scene.road.road));
    // 2. Dashes.
    c.SetBrush(kWhite);
    for (const Quad& q : scene.dashes) c.Polygon(Vec(q));
    c.SetBrush(kBlack);
    // 3. The oncoming car.
    if (scene.car >= 0) c.DrawPicture(d.OncomingX, d.OncomingY, d.OncomingPicture[scene.car]);
    // 5. Collision samples, after the road and the car, before the bonnet.
    RoadSamples out;
    for (int i = 0; i < 3; ++i) out.rgb[i] = c.Pixel(kSampleX[i], kSampleY);
    // 6. The bonnet; the brush stays red and the pen black.
    c.SetBrush(kRed);
    c.SetPen(kBlack);
    c.Polygon(Vec(kBonnet));
    return out;
}

RoadSamples DecideCollision(const Model& m, const RoadScene& scene, CollisionCache& k) {
    const DisplayState& d = m.disp;
    // Verges and road. The strip of the horizon band lies on rows 280 to 314
    // and never reaches the sample row.
    if (!k.roadValid || k.roadA != scene.headingError || k.roadB != scene.lateralOffset) {
        k.roadRgb.fill(kCanvasInitialColor);
        PaintSamples(scene.road.leftVerge, kGrass, kGrass, k.roadRgb);
        PaintSamples(scene.road.rightVerge, kGrass, kGrass, k.roadRgb);
        PaintSamples(scene.road.road, kBlack, kBlack, k.roadRgb);
        k.roadValid = true;
        k.roadA = scene.headingError;
        k.roadB = scene.lateralOffset;
    }
    RoadSamples out;
    out.rgb = k.roadRgb;
    for (const Quad& q : scene.dashes) PaintSamples(q, kBlack, kWhite, out.rgb);
    if (scene.car >= 0) {
        const Picture& car = d.OncomingPicture[scene.car];
        for (int i = 0; i < 3; ++i) {
            uint32_t v;
            if (raster::PictureCovers(car, d.OncomingX, d.OncomingY, kSampleX[i], kSampleY, v))
                out.rgb[i] = v;
        }
    }
    return out;
}

}  // namespace kravelo
