// The pictures of the sample start folder, drawn by the program itself so
// that they can be made again at any time: the efficiency map of a car (from
// its engine table, through the program's own lookups), the four views of the
// oncoming car and the start-up picture.
//
// Everything is drawn pixel by pixel with integer rules and a built-in pixel
// font, without the platform's fonts or anti-aliasing, so the same program
// always writes the same bytes. No Qt here: the pictures are Picture pixel
// buffers, written by the BMP writer of formats/bmp.h.
#pragma once

#include <string>

#include "formats/picture.h"

namespace kravelo {

// The map's geometry on the efficiency-map picture: 0 rpm at column 38, 20 rpm
// per column; zero torque at row 184, and the torque-axis maximum 200 rows
// higher (16 rows above the picture's top edge).
constexpr int kMapZeroRpmColumn = 38;
constexpr int kMapZeroTorqueRow = 184;
constexpr int kMapRpmPerColumn = 20;
constexpr int kMapHeight = 210;  // the horizon band covers the rest
// The highest engine speed a map is drawn up to (5000 columns).
constexpr double kMapMaxEngineRpm = 100000;

// The top of the map's torque axis for an engine table, found by the
// program's own map-point stage as it runs when settings are applied.
// Throws IoError or TableLookupFailed from the lookups.
double MapTorqueAxisMax(const std::string& engineTable, double maxEngineRpm);

// The efficiency map of an engine table (table "1" full load, table "2"
// efficiency in %): coloured efficiency bands with dark iso-lines under the
// full-load curve, the curve in white, axes with ticks and figures, and a
// colour key, up to maxEngineRpm. Opaque, kMapHeight rows. Throws like
// MapTorqueAxisMax, and std::invalid_argument with a message for the user
// when maxEngineRpm is no number from 0 to kMapMaxEngineRpm.
Picture DrawEfficiencyMap(const std::string& engineTable, double maxEngineRpm);

// The oncoming car seen from the front, picture n (1 to 4, growing in size):
// body in pure blue (0, 0, 255), on a background of magenta (255, 0, 255)
// that includes the bottom-left pixel, so that it is left out when drawn.
Picture DrawOncomingCar(int n);

// The start-up picture: 640 x 480 in the 16 standard colours.
Picture DrawStartPicture();

// Writes MOT1.BMP to MOT4.BMP and START.BMP into outDir (a native path).
// Returns false after a message on stderr when a file cannot be written.
bool WriteSamplePictures(const std::string& outDir);

// Draws the efficiency map of carFolder/engineTable into outBmp (native
// paths). Returns false after a message on stderr, without writing, when
// the highest engine speed is out of range, the table cannot be read or a
// lookup fails, and when the picture cannot be written.
bool DrawMapTool(const std::string& carFolder, const std::string& outBmp,
                 double maxEngineRpm = 6500.0, const std::string& engineTable = "MOTOR.TAB");

}  // namespace kravelo
