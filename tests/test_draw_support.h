// Helpers for the drawing tests: the Qt application they need for fonts, a
// model in the state the defaults leave, and small pictures.
#pragma once

#include <QGuiApplication>
#include <cstdint>
#include <vector>

#include "sim/state.h"
#include "ui/canvas.h"

namespace kravelo::test {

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
    m.sim.TimeMode = 'D';
    m.sim.DriveMode = 'F';
    m.sim.SlopeMode = ' ';
    m.sim.SpareMode = ' ';
    m.sim.CycleType = 'T';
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

}  // namespace kravelo::test
