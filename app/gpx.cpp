/*
 * Turns GPX text into a list of points with tinyxml2. Element names are compared without any
 * namespace prefix. Every trkpt of every trk/trkseg is read in file order, and rte/rtept are read
 * only when the tracks gave no point. One lambda reads each point and stamps it with a running
 * segment counter. Every failure throws ParseError naming the file and, where one is known, the
 * line.
 */
#include "app/gpx.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "app/tool_text.h"
#include "formats/cp1252.h"
#include "formats/errors.h"
#include "formats/numbers.h"

namespace kravelo {

using tools::Error;

namespace {

// The child element of `e` named `name` (any namespace prefix left aside).
const tinyxml2::XMLElement* Child(const tinyxml2::XMLElement* e, std::string_view name) {
    for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        std::string_view n = c->Name();
        const auto colon = n.find(':');
        // Drops everything up to and including the first colon, so "gpx:ele" matches "ele".
        if (colon != std::string_view::npos) n.remove_prefix(colon + 1);
        if (n == name) return c;
    }
    return nullptr;
}

template <class F>
void ForChildren(const tinyxml2::XMLElement* e, std::string_view name, F&& f) {
    for (auto* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) {
        std::string_view n = c->Name();
        const auto colon = n.find(':');
        if (colon != std::string_view::npos) n.remove_prefix(colon + 1);
        if (n == name) f(c);
    }
}

std::string Text(const tinyxml2::XMLElement* e) {
    const char* t = e->GetText();
    std::string s = t ? t : "";
    // Leading and trailing blanks, tabs, CR and LF are cut; a missing or all-whitespace text gives
    // an empty string, which the number and time parsers then reject.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// An ISO 8601 time of the XML schema's dateTime: date, 'T', time with
// optional fraction, then 'Z' or an offset (none: UTC). Seconds since 1970.
std::optional<double> IsoTime(const std::string& s) {
    std::tm tm{};
    // Fields that strptime does not set stay zero from tm{}, and rest points just past the
    // seconds.
    const char* rest = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!rest) return std::nullopt;
    double fraction = 0;
    if (*rest == '.') {
        const char* start = rest;
        ++rest;
        if (!(*rest >= '0' && *rest <= '9')) return std::nullopt;
        while (*rest >= '0' && *rest <= '9') ++rest;
        // The dot is kept in the parsed text, so ".25" gives 0.25 added to the whole seconds.
        fraction = std::strtod(std::string(start, rest).c_str(), nullptr);
    }
    long offset = 0;
    if (*rest == 'Z') {
        ++rest;
    } else if (*rest == '+' || *rest == '-') {
        int h = 0, m = 0;
        if (std::sscanf(rest + 1, "%2d:%2d", &h, &m) != 2 || h > 23 || m > 59) return std::nullopt;
        // The offset is in seconds, signed as written: "+02:00" gives 7200 and "-05:30" gives
        // -19800.
        offset = (h * 60L + m) * 60L * (*rest == '-' ? -1 : 1);
        // Skips the sign and "HH:MM", which is six characters; anything left over fails the check
        // below.
        rest += 6;
    }
    if (*rest != '\0') return std::nullopt;
    const time_t t = timegm(&tm);
    // timegm reads the fields as UTC, and subtracting the offset moves local time to UTC:
    // "10:00:00+02:00" becomes 08:00 UTC.
    return static_cast<double>(t - offset) + fraction;
}

}  // namespace

std::vector<GpxPoint> ReadGpx(const std::string& xml, const std::string& fileName) {
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS)
        throw ParseError(Error(fileName, doc.ErrorLineNum(),
                               std::string("ingen läsbar XML (") + doc.ErrorName() + ")"));
    const tinyxml2::XMLElement* root = doc.RootElement();
    std::string_view rootName = root ? root->Name() : "";
    if (const auto colon = rootName.find(':'); colon != std::string_view::npos)
        rootName.remove_prefix(colon + 1);
    if (rootName != "gpx")
        throw ParseError(Error(fileName, 1, "ingen GPX-fil (roten är inte gpx)"));

    std::vector<GpxPoint> points;
    // Counts segments from 0; it rises after each trkseg, or after each rte when routes are read.
    int segment = 0;
    auto readPoint = [&](const tinyxml2::XMLElement* p) {
        GpxPoint g;
        g.line = p->GetLineNum();
        g.segment = segment;
        const char* lat = p->Attribute("lat");
        const char* lon = p->Attribute("lon");
        if (!lat || !lon || !ParseNumber(lat, g.lat) || !ParseNumber(lon, g.lon) ||
            std::fabs(g.lat) > 90 || std::fabs(g.lon) > 180)
            throw ParseError(
                Error(fileName, g.line, "punkten saknar lat och lon i grader (−90…90, −180…180)"));
        if (const auto* e = Child(p, "ele")) {
            double v = 0;
            // Elevations beyond ±20000 m are refused as well as text that is not a number.
            if (!ParseNumber(Text(e), v) || std::fabs(v) > 20000)
                throw ParseError(
                    Error(fileName, e->GetLineNum(),
                          "höjden \"" + DisplayBytes(Text(e)) + "\" är inget tal i m"));
            g.elevation = v;
        }
        if (const auto* e = Child(p, "time")) {
            g.time = IsoTime(Text(e));
            if (!g.time)
                throw ParseError(Error(fileName, e->GetLineNum(),
                                       "tiden \"" + DisplayBytes(Text(e)) +
                                           "\" är ingen tid som 2024-05-01T10:00:00Z"));
        }
        points.push_back(g);
    };
    ForChildren(root, "trk", [&](const tinyxml2::XMLElement* trk) {
        ForChildren(trk, "trkseg", [&](const tinyxml2::XMLElement* seg) {
            ForChildren(seg, "trkpt", readPoint);
            ++segment;
        });
    });
    // Routes are a fallback only, so a file with both tracks and routes yields just the track
    // points.
    if (points.empty())
        ForChildren(root, "rte", [&](const tinyxml2::XMLElement* rte) {
            ForChildren(rte, "rtept", readPoint);
            ++segment;
        });
    if (points.size() < 2)
        throw ParseError(
            Error(fileName, 0, "inget spår (trk) eller ingen rutt (rte) med minst två punkter"));
    return points;
}

}  // namespace kravelo
