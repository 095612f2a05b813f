// The program's car asks each of its questions of a table resolved once and
// starts at the row of the question before: its answers, stops included, are
// still those of reading the table file from the start, bit for bit, whatever
// order the arguments come in, and the settings' file names, edited files and
// a reload take effect.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "formats/errors.h"
#include "formats/table_lookup.h"
#include "persist/files.h"
#include "tests/support/lookup_outcome.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

using test::SourceDir;
using test::TempDir;

// A value bit for bit, or the two lines of the error stop, or the text of an
// input/output error.
using Outcome = test::LookupOutcome;

// Engine speeds, torques and vehicle speeds in the order a drive and worse
// give them: sweeps up and down, jumps, exact keys and their neighbours, and
// the odd ones.
class Walker {
  public:
    Walker(std::mt19937& rng, std::vector<double> keys, double lo, double hi)
        : rng_(rng), keys_(std::move(keys)), lo_(lo), hi_(hi), x_(lo + (hi - lo) / 3) {}

    double Next() {
        if (left_ == 0) {
            kind_ = static_cast<int>(rng_() % 6);
            left_ = kind_ <= 1 ? 1 + static_cast<int>(rng_() % 60) : 1;
            step_ = (hi_ - lo_) / (rng_() % 2 ? 500 : 30) * (kind_ == 0 ? 1 : -1);
        }
        --left_;
        static const double odd[] = {-1, -0.0, 0, NAN, INFINITY, -INFINITY, 1e300, -1e-9};
        switch (kind_) {
            case 0:
            case 1:
                return x_ = x_ + step_;
            case 2:
                return x_ = std::uniform_real_distribution<double>(lo_, hi_)(rng_);
            case 3: {
                const double k = keys_[rng_() % keys_.size()];
                const double near[] = {k, std::nextafter(k, -INFINITY),
                                       std::nextafter(k, INFINITY)};
                return x_ = near[rng_() % 3];
            }
            case 4:
                return odd[rng_() % std::size(odd)];
            default:
                return hi_ * 1.5;  // beyond the table
        }
    }

  private:
    std::mt19937& rng_;
    std::vector<double> keys_;
    double lo_, hi_, x_, step_ = 0;
    int kind_ = 0, left_ = 0;
};

// Asks the car as a step does (full load, efficiency, CO, NOx, HC, road load
// twice, full load and efficiency again) with the walkers' arguments, and
// compares every answer with the scanning readers. Counts values and stops.
void WalkTheCar(Car& car, const Settings& cfg, Walker& rpm, Walker& torque, Walker& speed,
                int steps, int& values, int& stops) {
    auto check = [&](const Outcome& asked, const Outcome& scan, const char* what, double a,
                     double b) {
        (scan.failed ? stops : values)++;
        EXPECT_EQ(asked, scan) << what << " " << a << " " << b;
        return asked == scan;
    };
    for (int i = 0; i < steps; ++i) {
        const double n = rpm.Next(), t = torque.Next(), v = speed.Next();
        const std::string& e = cfg.Tforb;
        bool same = check(test::AskLookup([&] { return car.FullLoadTorque(n); }),
                          test::AskLookup([&] { return TABR1Scan(e, "1", 'i', 1, n); }),
                          "full load", n, 0) &&
                    check(test::AskLookup([&] { return car.Efficiency(n, t); }),
                          test::AskLookup([&] { return TABR2Scan(e, "2", 'i', n, t, 'i'); }),
                          "efficiency", n, t);
        const Gas gases[] = {Gas::CO, Gas::NOx, Gas::HC};
        const char* ids[] = {"3", "4", "5"};
        for (int g = 0; g < 3; ++g)
            same =
                same && check(test::AskLookup([&] { return car.EmissionFactor(gases[g], n, t); }),
                              test::AskLookup([&] { return TABR2Scan(e, ids[g], 'i', n, t, 'i'); }),
                              ids[g], n, t);
        for (double s : {v, v * 0.9})
            same =
                same && check(test::AskLookup([&] { return car.RoadLoad(s); }),
                              test::AskLookup([&] { return TABR1Scan(cfg.Tford, "1", 'i', 1, s); }),
                              "road load", s, 0);
        const double n2 = n * 1.01, t2 = t - 1;
        same = same &&
               check(test::AskLookup([&] { return car.FullLoadTorque(n2); }),
                     test::AskLookup([&] { return TABR1Scan(e, "1", 'i', 1, n2); }), "full load",
                     n2, 0) &&
               check(test::AskLookup([&] { return car.Efficiency(n2, t2); }),
                     test::AskLookup([&] { return TABR2Scan(e, "2", 'i', n2, t2, 'i'); }),
                     "efficiency", n2, t2);
        if (!same) return;  // one difference tells enough
    }
}

std::vector<double> Steps(double from, double to, double by) {
    std::vector<double> v;
    for (double k = from; k <= to; k += by) v.push_back(k);
    return v;
}

TEST(TableCarWalk, AnswersAreTheScansOnTheSampleCar) {
    Model m;
    m.cfg.Tforb = (SourceDir() / "sample/Smabil16/MOTOR.TAB").string();
    m.cfg.Tford = (SourceDir() / "sample/Smabil16/FORDON.TAB").string();
    AttachFiles(m);
    std::mt19937 rng(11);
    Walker rpm(rng, Steps(0, 7500, 100), -100, 7200);
    Walker torque(rng, Steps(0, 180, 2.5), -5, 185);
    Walker speed(rng, Steps(0, 70, 2.5), -1, 65);
    int values = 0, stops = 0;
    WalkTheCar(*m.svc.Tables, m.cfg, rpm, torque, speed, 1500, values, stops);
    EXPECT_GT(values, 8000) << stops;
    EXPECT_GT(stops, 1000) << values;
}

// An engine table file of random shape: tables 1 to 5 (now and then one
// missing), keys mostly rising, rows with blank lines between them or not,
// short rows, text lines, trailing blanks, tabs, up to 34 columns, CR LF or
// LF; keys and headers from a grid so that the walks hit them exactly.
std::string RandomEngineFile(std::mt19937& rng, bool vehicle) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto number = [&](double v) {
        std::string s = std::to_string(v);
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
        return s;
    };
    auto blanks = [&] { return std::string(1 + pick(6), pick(5) == 0 ? '\t' : ' '); };
    const std::string eol = pick(4) == 0 ? "\n" : "\r\n";
    std::string s = "Random car" + eol + "Const" + eol + "0.2" + eol + eol;
    for (int id = 1; id <= (vehicle ? 1 : 5); ++id) {
        if (pick(10) == 0) continue;
        s += (pick(2) ? "TAB " : "tab ") + std::to_string(id) + (pick(2) ? " text" : " ") + eol;
        const bool twoDim = id >= 2;
        int columns = 1;
        if (twoDim) {
            columns = 1 + pick(pick(5) == 0 ? 34 : 22);
            s += "Nm:";
            double h = 0;
            for (int c = 0; c < columns; ++c) s += blanks() + number(h += 2.5 * (1 + pick(4)));
            s += eol;
            if (pick(3)) s += eol;
        }
        double key = twoDim ? 300 : 0;
        const int rows = 1 + pick(20);
        const bool spaced = !twoDim || pick(8) != 0;
        for (int r = 0; r < rows; ++r) {
            if (pick(25) == 0) s += "a line of text" + eol;
            s += number(key);
            key += 100 * (pick(12) == 0 ? -1 : 1 + pick(5));
            int shown = columns;
            if (pick(10) == 0) shown = pick(columns + 1);
            for (int c = 0; c < shown; ++c) s += blanks() + number(pick(4000) / 8.0);
            if (pick(10) == 0) s += " ";
            s += eol;
            if (spaced) s += eol;
        }
        if (pick(2)) s += eol;
    }
    return s;
}

TEST(TableCarWalk, AnswersAreTheScansOnRandomCars) {
    TempDir dir;
    std::mt19937 rng(20241102);
    int values = 0, stops = 0;
    for (int car = 0; car < 40; ++car) {
        Model m;
        m.cfg.Tforb =
            dir.write("engine" + std::to_string(car) + ".tab", RandomEngineFile(rng, false));
        m.cfg.Tford =
            dir.write("vehicle" + std::to_string(car) + ".tab", RandomEngineFile(rng, true));
        AttachFiles(m);
        Walker rpm(rng, Steps(0, 8000, 100), -100, 6000);
        Walker torque(rng, Steps(0, 400, 2.5), -5, 120);
        Walker speed(rng, Steps(0, 4000, 100), -10, 3000);
        WalkTheCar(*m.svc.Tables, m.cfg, rpm, torque, speed, 100, values, stops);
    }
    EXPECT_GT(values, 10000) << stops;
    EXPECT_GT(stops, 5000) << values;
}

// A file name changed in the settings takes effect at the next question; an
// edited file once the tables are invalidated, or by itself within half a
// second.
TEST(TableCarWalk, FollowsNamesAndEditedFiles) {
    TempDir dir;
    auto engine = [](int v) {
        const std::string n = std::to_string(v);
        std::string s = "tab 1 \r\n1000 " + n + "\r\n\r\n";
        for (int id = 2; id <= 5; ++id)
            s += "tab " + std::to_string(id) + "\r\nNm: 10 20\r\n\r\n1000 " + n + " " + n +
                 "\r\n\r\n";
        return s;
    };
    Model m;
    AttachFiles(m);
    Car& car = *m.svc.Tables;
    m.cfg.Tforb = dir.write("A.TAB", engine(100));
    m.cfg.Tford = dir.write("F.TAB", "tab 1 \r\n10 100\r\n\r\n");
    auto all = [&](double rpm, double nm) {
        std::vector<double> v = {car.FullLoadTorque(rpm), car.Efficiency(rpm, nm)};
        for (Gas g : {Gas::CO, Gas::NOx, Gas::HC}) v.push_back(car.EmissionFactor(g, rpm, nm));
        return v;
    };
    using V = std::vector<double>;
    EXPECT_EQ(all(500, 15), V(5, 50));
    EXPECT_EQ(car.RoadLoad(5), 50);
    m.cfg.Tforb = dir.write("B.TAB", engine(300));
    EXPECT_EQ(all(500, 15), V(5, 150));
    m.cfg.Tforb = dir.file("A.TAB");
    EXPECT_EQ(all(500, 15), V(5, 50));
    test::WriteFileBytes(m.cfg.Tforb, engine(500));
    test::WriteFileBytes(m.cfg.Tford, "tab 1 \r\n10 300\r\n\r\n");
    InvalidateTables(m);
    EXPECT_EQ(all(500, 15), V(5, 250));
    EXPECT_EQ(car.RoadLoad(5), 150);
    // Another program's edit: seen at the frame's notice once the watcher
    // told of it (a loaded machine may take a while to tell).
    test::WriteFileBytes(m.cfg.Tforb, engine(7000));
    for (int i = 0; i < 1000 && all(500, 15) != V(5, 3500); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        car.NoticeEdits();
    }
    EXPECT_EQ(all(500, 15), V(5, 3500));
    // The program's own write: seen by the very next question.
    test::WriteFileBytes(m.cfg.Tforb, engine(900));
    NoteFileWritten(m);
    EXPECT_EQ(all(500, 15), V(5, 450));
    // Beyond the table and with a missing file: the same stops as the scans.
    const std::string& e = m.cfg.Tforb;
    EXPECT_EQ(test::AskLookup([&] { return car.FullLoadTorque(1000); }),
              test::AskLookup([&] { return TABR1Scan(e, "1", 'i', 1, 1000); }));
    EXPECT_EQ(test::AskLookup([&] { return car.EmissionFactor(Gas::HC, 500, 25); }),
              test::AskLookup([&] { return TABR2Scan(e, "5", 'i', 500, 25, 'i'); }));
    m.cfg.Tforb = dir.file("NONE.TAB");
    EXPECT_THROW(car.Efficiency(500, 15), IoError);
    m.cfg.Tforb = dir.file("B.TAB");
    EXPECT_EQ(all(500, 15), V(5, 150));
}

}  // namespace
}  // namespace kravelo
