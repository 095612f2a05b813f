// The cycle tool: time cycles from speed traces, distance cycles from GPS
// tracks, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/make_cycle.h"
#include "formats/errors.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::RunKravelo;
using test::TempDir;

struct Row {
    double key, speed, slope;
    int mode;
    double dt;
};

void ExpectRows(const MadeCycle& c, const std::vector<Row>& rows) {
    ASSERT_EQ(c.rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(c.rows[i].key, rows[i].key);
        EXPECT_NEAR(c.rows[i].speed, rows[i].speed, 1e-12);
        EXPECT_DOUBLE_EQ(c.rows[i].slope, rows[i].slope);
        EXPECT_EQ(c.rows[i].mode, rows[i].mode);
        EXPECT_DOUBLE_EQ(c.rows[i].dt, rows[i].dt);
        EXPECT_EQ(c.rows[i].curve, 0);
    }
}

// A row demands the speed that the trace reaches at the next row's time; the
// end code stands at the trace's last time, one more row after it. The times
// start at 0 whatever the trace's first time.
TEST(CycleFromTrace, RowsDemandTheSpeedAtTheEndOfTheirInterval) {
    const std::string csv = "time_s,speed_kmh,grade_pct\n10,0,0\n11,3.6,1\n12,7.2,3\n";
    CycleToolOptions o;
    ExpectRows(CycleFromTrace(csv, "t.csv", o),
               {{0, 1, 0.5, 0, 0.5}, {1, 2, 2, 0, 0.5}, {2, 2, 3, 100, 0.5}, {3, 2, 3, 0, 0.5}});
    // A fixed row step interpolates; the step's time increment never
    // exceeds a row's interval.
    o.dt = 0.25;
    const MadeCycle c = CycleFromTrace(csv, "t.csv", o);
    ASSERT_EQ(c.rows.size(), 10u);
    EXPECT_DOUBLE_EQ(c.rows[0].speed, 0.25);
    EXPECT_DOUBLE_EQ(c.rows[0].dt, 0.25);
    EXPECT_DOUBLE_EQ(c.rows[5].key, 1.25);
    EXPECT_DOUBLE_EQ(c.rows[5].speed, 1.5);
    EXPECT_EQ(c.rows[8].mode, 100);
    EXPECT_DOUBLE_EQ(c.rows[8].key, 2);
    // The distance the trace covers: trapezoids of its speeds.
    EXPECT_DOUBLE_EQ(CycleFromTrace(csv, "t.csv", {}).meters, 0.5 + 1.5);
}

TEST(CycleFromTrace, TheHeaderNamesTheUnit) {
    for (const char* csv : {"time_s,speed_kmh\n0,36\n2,72\n", "time_s,speed_ms\n0,10\n2,20\n",
                            "speed_mph,time_s,other\n22.369362920544,0,x\n44.738725841088,2,y\n"}) {
        const MadeCycle c = CycleFromTrace(csv, "t.csv", {});
        ASSERT_EQ(c.rows.size(), 3u) << csv;
        EXPECT_NEAR(c.rows[0].speed, 20, 1e-9) << csv;
        EXPECT_DOUBLE_EQ(c.rows[1].key, 2) << csv;
    }
}

// Refusals name the file, the line where there is one, and the reason.
TEST(CycleFromTrace, RefusesWhatItCannotUse) {
    struct Case {
        const char* csv;
        const char* says;
    };
    const Case cases[] = {
        {"", "t.csv\", rad 1: filen är tom"},
        {"speed_kmh\n0\n1\n", "rad 1: kolumnen time_s saknas"},
        {"time_s,grade_pct\n0,0\n1,0\n", "rad 1: ingen hastighetskolumn"},
        {"time_s,speed_kmh,speed_ms\n0,0,0\n", "rad 1: två hastighetskolumner"},
        {"time_s,speed_kmh\n0,0\n1,5\n1,6\n", "rad 4: tiden stiger inte"},
        {"time_s,speed_kmh\n0,0\n1,fem\n", "rad 3: \"fem\" i kolumnen speed_kmh är inget tal"},
        {"time_s,speed_kmh\n0,0\n1,nan\n", "rad 3: \"nan\""},
        {"time_s,speed_kmh\n0,0\n1,-1\n", "rad 3: hastigheten är negativ"},
        {"time_s,speed_kmh\n0,0\n1,600\n", "rad 3: hastigheten 600 km/h är orimlig"},
        {"time_s,speed_kmh,grade_pct\n0,0,0\n1,0,101\n", "rad 3: lutningen är över 100 %"},
        {"time_s,speed_kmh\n0,0,1\n", "rad 2: 3 värden där rubriken har 2 kolumner"},
        {"time_s,speed_kmh\n0,\"0\n", "rad 2: citattecknet stängs aldrig"},
        {"time_s,speed_kmh\n0,0\n", "minst två rader"},
    };
    for (const Case& c : cases) {
        const std::string err =
            test::Thrown<ParseError>([&] { CycleFromTrace(c.csv, "t.csv", {}); });
        EXPECT_NE(err.find(c.says), std::string::npos) << c.csv << "\n" << err;
        EXPECT_NE(err.find("Fel i filen \"t.csv\""), std::string::npos) << err;
    }
    CycleToolOptions o;
    o.dt = 5;
    EXPECT_NE(test::Thrown<ParseError>([&] {
                  CycleFromTrace("time_s,speed_kmh\n0,0\n1,0\n", "t.csv", o);
              }).find("--dt är längre än spåret"),
              std::string::npos);
}

// A track of points with times, elevations and a right-angle bend.
std::string Gpx(const std::vector<std::string>& points) {
    std::string s =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
        "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk><trkseg>\n";
    for (const std::string& p : points) s += p + "\n";
    return s + "</trkseg></trk></gpx>\n";
}

std::string Point(double lat, double lon, double ele, int second) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "<trkpt lat=\"%.9f\" "
                  "lon=\"%.9f\"><ele>%g</ele><time>2024-05-01T10:%02d:%02dZ</time></trkpt>",
                  lat, lon, ele, second / 60, second % 60);
    return buf;
}

// North along the meridian at the equator (0.01 degree of latitude is
// 1105.74 m on the WGS84 ellipsoid) at 10 m/s, climbing 50 m, a stop of 20 s,
// then a right turn to the east.
TEST(CycleFromTrack, LengthClimbBendAndStop) {
    std::vector<std::string> pts;
    int t = 0;
    for (int i = 0; i <= 10; ++i) pts.push_back(Point(0.001 * i, 0, 5.0 * i, t += i ? 11 : 0));
    pts.push_back(Point(0.01, 0, 50, t += 20));  // standing at the corner
    for (int i = 1; i <= 10; ++i) pts.push_back(Point(0.01, 0.001 * i, 50, t += 11));
    CycleToolOptions o;
    o.smoothM = 10;
    const MadeCycle c = CycleFromTrack(Gpx(pts), "spar.gpx", o);
    EXPECT_TRUE(c.distance);
    EXPECT_NEAR(c.length, 1105.74 + 1113.19,
                1.0);  // a degree of longitude at the equator: 111319.49 m
    EXPECT_NEAR(c.climb, 50, 1.0);
    EXPECT_NEAR(c.descent, 0, 1e-9);
    EXPECT_EQ(c.stops, 1);
    ASSERT_EQ(c.curves, 1);
    int curve = 0, stopRows = 0;
    for (const CycleFileRow& r : c.rows) {
        if (r.curve != 0) curve = r.curve;
        if (r.mode == 21) {
            ++stopRows;
            EXPECT_NEAR(r.key, 1105.74, 1.0);
            EXPECT_DOUBLE_EQ(r.dt, 20);
            EXPECT_EQ(r.speed, 0);
        } else if (r.mode == 0 && r.key > 100 && r.key < 1000) {
            EXPECT_NEAR(r.speed, 1105.74 / 10 / 11, 0.01);  // 110.6 m in 11 s
            EXPECT_NEAR(r.slope, 50 / 1105.74 * 100, 0.5);
        }
    }
    EXPECT_EQ(stopRows, 1);
    // A right turn of 90 degrees: a positive code whose sharpness times length
    // turns the road by 45 units.
    ASSERT_GT(curve, 1000);
    const int k = curve / 1000, length = curve % 1000;
    EXPECT_NEAR(0.2 * k * length, 45, 1.0);
    EXPECT_EQ(c.rows[c.rows.size() - 2].mode, 100);
    EXPECT_NEAR(c.rows[c.rows.size() - 2].key, c.length, 1e-9);
}

TEST(CycleFromTrack, AFixedSpeedOrNoElevations) {
    const std::string gpx =
        Gpx({"<trkpt lat=\"0\" lon=\"0\"/>", "<trkpt lat=\"0.005\" lon=\"0\"/>"});
    CycleToolOptions o;
    EXPECT_NE(test::Thrown<ParseError>([&] {
                  CycleFromTrack(gpx, "s.gpx", o);
              }).find("rad 4: punkten har ingen tid; ange --speed-kmh"),
              std::string::npos);
    o.speedKmh = 36;
    const MadeCycle c = CycleFromTrack(gpx, "s.gpx", o);
    for (const CycleFileRow& r : c.rows) {
        EXPECT_DOUBLE_EQ(r.speed, 10);
        EXPECT_DOUBLE_EQ(r.slope, 0);
    }
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("inga höjder"), std::string::npos);
}

TEST(CycleFromTrack, RefusesWhatItCannotUse) {
    struct Case {
        std::string gpx;
        const char* says;
    };
    const Case cases[] = {
        {"not xml <", "ingen läsbar XML"},
        {"<?xml version=\"1.0\"?>\n<kml/>", "rad 1: ingen GPX-fil"},
        {"<gpx>\n<wpt lat=\"0\" lon=\"0\"/>\n</gpx>", "inget spår (trk)"},
        {Gpx({"<trkpt lat=\"0\" lon=\"0\"/>"}), "inget spår (trk)"},
        {Gpx({"<trkpt lat=\"91\" lon=\"0\"/>", "<trkpt lat=\"0\" lon=\"0\"/>"}),
         "rad 4: punkten saknar lat och lon"},
        {Gpx({"<trkpt lon=\"0\"/>", "<trkpt lat=\"0\" lon=\"0\"/>"}), "rad 4: punkten saknar lat"},
        {Gpx({"<trkpt lat=\"0\" lon=\"0\"><ele>hög</ele></trkpt>", "<trkpt lat=\"0\" lon=\"0\"/>"}),
         "rad 4: höjden \"hög\""},
        {Gpx({"<trkpt lat=\"0\" lon=\"0\"><time>i går</time></trkpt>",
              "<trkpt lat=\"0\" lon=\"0\"/>"}),
         "rad 4: tiden \"i går\""},
        {Gpx({Point(0, 0, 0, 10), Point(0.01, 0, 0, 5)}), "rad 5: tiden går bakåt"},
        {Gpx({Point(0, 0, 0, 0), Point(0.00001, 0, 0, 5)}), "kortare än 10 m"},
    };
    for (const Case& c : cases) {
        const std::string err =
            test::Thrown<ParseError>([&] { CycleFromTrack(c.gpx, "s.gpx", {}); });
        EXPECT_NE(err.find(c.says), std::string::npos) << c.gpx << "\n" << err;
        EXPECT_EQ(err.rfind("Fel i filen \"s.gpx\"", 0), 0u) << err;
    }
}

// The tool writes a file that the program drives like any other, and writes
// nothing when it refuses.
TEST(MakeCycleTool, WritesACycleTheProgramDrives) {
    TempDir tmp;
    const auto dir = test::CopySample(tmp);
    const std::string trace =
        tmp.write("trace.csv", "time_s,speed_kmh\n0,0\n10,36\n40,36\n50,0\n60,0\n");
    auto r = RunKravelo({"--make-cycle", trace, (dir / "EGEN.CYK").string()}, tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("60 s, 0.400 km"), std::string::npos) << r.out;
    test::SetLine(dir / "CONS.VAL", 1, "EGEN.CYK");
    test::SetLine(dir / "CONS.VAL", 37, "T");
    r = RunKravelo({"--headless", "--dir", dir.string(), "--report", tmp.file("rapport")}, tmp);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string summary = test::ReadFileBytes(tmp.file("rapport/summary.csv"));
    EXPECT_NE(summary.find("mode_100"), std::string::npos) << summary;

    r = RunKravelo(
        {"--make-cycle", tmp.write("bad.csv", "time_s,speed_kmh\n0,0\n0,1\n"), tmp.file("BAD.CYK")},
        tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.csv\", rad 3: tiden stiger inte"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp.file("BAD.CYK")));
    r = RunKravelo({"--make-cycle", trace}, tmp);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("väntar INDATA"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kravelo
