// Helpers for the drawing tests: the Qt application they need for fonts, a
// model in the state the defaults leave, and small pictures.
#pragma once

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/state.h"
#include "view/canvas.h"
#include "view/display_texts.h"
#include "view/draw.h"

namespace kravelo::test {

// Each part of a frame's drawing as the run control does it: the update of
// the display state and of the shown texts `t`, then the painting when there
// is a canvas (and without one, the road view's collision pixels decided with
// a cache, a fresh one when none is given). Without `t`, the texts are
// written into a DisplayTexts that is thrown away.
inline void DrawStartBackground(const Model& m, Canvas* c) {
    if (c) PaintStartBackground(m, *c);
}
inline void DrawStaticParts(Model& m, DisplayTexts& t, Canvas* c) {
    if (c) PaintStaticBackground(*c);
    UpdateStaticParts(m, t);
    if (c) PaintStaticParts(m, *c);
}
inline void DrawStaticParts(Model& m, Canvas* c) {
    DisplayTexts t;
    DrawStaticParts(m, t, c);
}
inline void DrawInstruments(Model& m, DisplayTexts& t, Canvas* c) {
    UpdateInstruments(m, t);
    if (c) PaintInstruments(m, *c);
}
inline void DrawInstruments(Model& m, Canvas* c) {
    DisplayTexts t;
    DrawInstruments(m, t, c);
}
inline RoadSamples DrawRoadView(Model& m, Canvas* c, CollisionCache* cache) {
    const RoadScene scene = UpdateRoadView(m);
    if (c) return PaintRoadView(m, scene, *c);
    if (cache) return DecideCollision(m, scene, *cache);
    return DecideCollision(m, scene, *MakeCollisionCache());
}

inline void EnsureGuiApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app =
        QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
}

// The road-view and instrument inputs as the defaults leave them.
inline Model DrawModel() {
    Model m;
    m.sim.HeadingError = 1;
    m.sim.LateralOffset = 0;
    m.sim.LoopIndex = 100;
    m.sim.KeyCommand = '.';
    m.sim.Dt = 0.04;
    m.sim.TimeMode = TimeMode::Fixed;
    m.sim.DriveMode = DriveMode{'F'};
    m.sim.SlopeMode = SlopeMode::Cycle;
    m.sim.SpareMode = ' ';
    m.sim.CycleType = CycleType::Time;
    m.sim.GearMode = 20;
    m.sim.Gear = 1;
    m.cfg.FuelTankVolume = 50;
    m.cfg.MaxBrakeForce = 10000;
    m.sim.FuelLeft = 50;
    m.disp.DecimalSeparator = ',';
    return m;
}

// A picture of one colour; a transparent one gets a frame of `clear` (its
// transparent colour) one pixel wide.
inline Picture SolidPicture(int w, int h, uint32_t rgb, bool transparent = false,
                            uint32_t clear = Rgb(255, 0, 255)) {
    Picture p;
    p.Width = w;
    p.Height = h;
    p.Transparent = transparent;
    p.TransparentColor = clear;
    p.Pixels.assign(static_cast<std::size_t>(w) * h, 0xFF000000u | rgb);
    if (transparent)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                    p.Pixels[static_cast<std::size_t>(y) * w + x] = clear;  // alpha 0
    return p;
}

// A canvas that draws nothing and writes down every call, one line each:
// "brush RRGGBB", "pen ...", "font ...", "rect X1 Y1 X2 Y2", "text X Y |S|",
// "move X Y", "line X Y", "poly X,Y X,Y ...", "picture X Y WxH",
// "read X Y" (a pixel read) and "pixel X Y RRGGBB".
class RecordingCanvas : public Canvas {
  public:
    std::vector<std::string> ops;
    void SetPen(uint32_t rgb) override { ops.push_back("pen " + Hex(rgb)); }
    void SetBrush(uint32_t rgb) override { ops.push_back("brush " + Hex(rgb)); }
    void SetFontColor(uint32_t rgb) override { ops.push_back("font " + Hex(rgb)); }
    void FillRect(int x1, int y1, int x2, int y2) override {
        ops.push_back("rect " + Ints({x1, y1, x2, y2}));
    }
    void Text(int x, int y, const std::string& s) override {
        ops.push_back("text " + Ints({x, y}) + " |" + s + "|");
    }
    void MoveTo(int x, int y) override { ops.push_back("move " + Ints({x, y})); }
    void LineTo(int x, int y) override { ops.push_back("line " + Ints({x, y})); }
    void Polygon(const std::vector<std::pair<int, int>>& points) override {
        std::string s = "poly";
        for (const auto& [x, y] : points) s += " " + std::to_string(x) + "," + std::to_string(y);
        ops.push_back(s);
    }
    void DrawPicture(int x, int y, const Picture& p) override {
        ops.push_back("picture " + Ints({x, y}) + " " + std::to_string(p.Width) + "x" +
                      std::to_string(p.Height));
    }
    uint32_t Pixel(int x, int y) const override {
        const_cast<RecordingCanvas*>(this)->ops.push_back("read " + Ints({x, y}));
        return 0;
    }
    void SetPixel(int x, int y, uint32_t rgb) override {
        ops.push_back("pixel " + Ints({x, y}) + " " + Hex(rgb));
    }

  private:
    static std::string Hex(uint32_t rgb) {
        char b[8];
        std::snprintf(b, sizeof b, "%06x", static_cast<unsigned>(rgb & 0xFFFFFFu));
        return b;
    }
    static std::string Ints(std::initializer_list<int> v) {
        std::string s;
        for (int i : v) s += (s.empty() ? "" : " ") + std::to_string(i);
        return s;
    }
};

}  // namespace kravelo::test
