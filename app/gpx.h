// GPS tracks in GPX 1.1 (read with tinyxml2): the points of every track
// segment in file order, or of the routes when the file has no track.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kravelo {

struct GpxPoint {
    double lat = 0, lon = 0;          // degrees (WGS84)
    std::optional<double> elevation;  // m
    std::optional<double> time;       // s since 1970 (UTC)
    int line = 0;                     // the point's line in the file
    int segment = 0;                  // the track segment (or route) it belongs to, from 0
};

// The points of the GPX text `xml`; ParseError naming `fileName` and the line
// when the text is no GPX, has no track or route with points, or a point has
// no usable position, elevation or time ("2024-05-01T10:00:00Z", with
// optional fraction and zone offset).
std::vector<GpxPoint> ReadGpx(const std::string& xml, const std::string& fileName);

}  // namespace kravelo
