// The plots of the run report drawn offscreen into PNG files, and the
// "Diagram" window made from a real run of the sample car.
#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>
#include <QXYSeries>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "qt/report_plots.h"
#include "run/runcontrol.h"
#include "tests/support/report_support.h"
#include "tests/support/support.h"

namespace kravelo {
namespace {

namespace fs = std::filesystem;

void EnsureApp() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

constexpr uint32_t kGrey = 0xFF808080u;
constexpr uint32_t kGreen = 0xFF00C000u;

// A grey map picture; with `block`, columns 100 to 119 and rows 40 to 59 green.
Picture MapPicture(bool block) {
    Picture p;
    p.Width = 200;
    p.Height = 100;
    p.Pixels.assign(200 * 100, kGrey);
    if (block)
        for (int y = 40; y < 60; ++y)
            for (int x = 100; x < 120; ++x) p.Pixels[y * 200 + x] = kGreen;
    return p;
}

ReportContext Context(bool block) {
    ReportContext c;
    c.mapPicture = MapPicture(block);
    c.torqueAxisScale = 1;
    c.torqueAxisMax = 200;
    c.maxEngineRpm = 3000;
    c.cycleType = CycleType::Time;
    return c;
}

// 200 steps: pulling away through three gears, uphill, then braking.
RunHistory Drive() {
    RunHistory h;
    Model m = test::StartedModel();
    h.Begin(m);
    for (int i = 0; i < 200; ++i) {
        test::StepValues v;
        v.dt = 0.5;
        v.speed = i < 150 ? 0.15 * i : 0.15 * (300 - 2 * i);
        v.targetSpeed = v.speed + 1;
        v.fuelFlow = 0.001;
        v.efficiency = 25;
        v.gear = 1 + std::min(i / 50, 2);
        v.wheelPower = 5000;
        v.resistance = 200;
        v.co = 0.05;
        v.nox = 0.01;
        v.hc = 0.01;
        v.slope = i < 100 ? 2 : -1;
        v.mapX = 40 + i % 60;
        v.mapY = 150 - i % 80;
        test::RecordStep(h, m, v);
    }
    return h;
}

// A pixel that is neither grey nor white nor black: a drawn series.
bool Coloured(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

int ColouredInside(const QImage& img, const PlotArea& a) {
    int n = 0;
    for (int y = static_cast<int>(a.y) + 2; y < static_cast<int>(a.y + a.height) - 2; ++y)
        for (int x = static_cast<int>(a.x) + 2; x < static_cast<int>(a.x + a.width) - 2; ++x)
            n += Coloured(img.pixel(x, y));
    return n;
}

TEST(ReportPlots, EachPlotIsAPngOfItsSizeWithTheDataInsideItsPlotArea) {
    EnsureApp();
    struct Case {
        const char* name;
        RunHistory history;
        bool data;
    } cases[] = {{"drive", Drive(), true}, {"no step", RunHistory{}, false}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        std::vector<PlotArea> areas;
        ASSERT_NO_THROW(
            WriteReportPlotsWithAreas(c.history, Context(false), tmp.path().string(), areas));
        ASSERT_EQ(areas.size(), kReportPlots.size());
        for (std::size_t i = 0; i < kReportPlots.size(); ++i) {
            SCOPED_TRACE(kReportPlots[i].file);
            EXPECT_EQ(areas[i].file, kReportPlots[i].file);
            QImage img;
            ASSERT_TRUE(img.load(QString::fromStdString(tmp.file(kReportPlots[i].file)), "PNG"));
            EXPECT_EQ(img.width(), kPlotWidth);
            EXPECT_EQ(img.height(), kPlotHeight);
            const PlotArea& a = areas[i];
            // A plot area of a sensible size, inside the picture.
            EXPECT_GT(a.width, kPlotWidth / 2);
            EXPECT_GT(a.height, kPlotHeight / 2);
            EXPECT_GE(a.x, 0);
            EXPECT_GE(a.y, 0);
            EXPECT_LE(a.x + a.width, kPlotWidth);
            EXPECT_LE(a.y + a.height, kPlotHeight);
            if (c.data) {
                EXPECT_GT(ColouredInside(img, a), 300);
            } else {
                EXPECT_EQ(ColouredInside(img, a), 0);
            }
        }
    }
}

// The map picture fills the plot area, and an operating point lands on the
// picture's pixel (MapPointX + 38, MapPointY - 16), where the dashboard
// draws its marker.
TEST(ReportPlots, TheOperatingPointSitsWhereTheDashboardMarksIt) {
    EnsureApp();
    RunHistory h;
    Model m = test::StartedModel();
    h.Begin(m);
    test::StepValues v;
    v.mapX = 22;  // picture column 60
    v.mapY = 46;  // picture row 30
    test::RecordStep(h, m, v);
    test::TempDir tmp;
    std::vector<PlotArea> areas;
    ASSERT_NO_THROW(WriteReportPlotsWithAreas(h, Context(true), tmp.path().string(), areas));
    const PlotArea& a = areas[1];
    ASSERT_EQ(a.file, "map.png");
    QImage img;
    ASSERT_TRUE(img.load(QString::fromStdString(tmp.file("map.png")), "PNG"));
    // Picture pixel (u, v) in the PNG: the centre of that pixel.
    auto at = [&](double u, double v) {
        return img.pixel(static_cast<int>(a.x + (u + 0.5) / 200 * a.width),
                         static_cast<int>(a.y + (v + 0.5) / 100 * a.height));
    };
    EXPECT_EQ(at(110, 50) & 0xFFFFFFu, kGreen & 0xFFFFFFu);  // the middle of the green block
    EXPECT_EQ(at(101, 41) & 0xFFFFFFu, kGreen & 0xFFFFFFu);  // near its corners
    EXPECT_EQ(at(118, 58) & 0xFFFFFFu, kGreen & 0xFFFFFFu);
    EXPECT_EQ(at(97, 50) & 0xFFFFFFu, kGrey & 0xFFFFFFu);  // just outside it
    EXPECT_EQ(at(110, 62) & 0xFFFFFFu, kGrey & 0xFFFFFFu);
    EXPECT_TRUE(Coloured(at(60, 30))) << std::hex << at(60, 30);  // the point
    EXPECT_EQ(at(68, 30) & 0xFFFFFFu, kGrey & 0xFFFFFFu);         // and no more
    EXPECT_EQ(at(60, 38) & 0xFFFFFFu, kGrey & 0xFFFFFFu);
    EXPECT_EQ(at(52, 30) & 0xFFFFFFu, kGrey & 0xFFFFFFu);
}

TEST(ReportPlots, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
    EnsureApp();
    test::TempDir tmp;
    fs::create_directory(tmp.path() / "map.png");
    const PlotStatus drawn = WriteReportPlots(Drive(), Context(false), tmp.path().string());
    EXPECT_FALSE(drawn.ok);
    EXPECT_NE(drawn.error.find(tmp.file("map.png")), std::string::npos) << drawn.error;
}

QString BottomAxisTitle(QWidget* tab) {
    auto* view = qobject_cast<QChartView*>(tab);
    if (!view) return {};
    const auto axes = view->chart()->axes(Qt::Horizontal);
    return axes.isEmpty() ? QString() : axes.front()->titleText();
}

// The speed plot runs over the distance in a distance cycle, else over time.
TEST(ReportDiagramWindow, SpeedOverTimeOrOverDistanceByTheCycle) {
    EnsureApp();
    const RunHistory h = Drive();
    for (const auto& [cycle, title] : {std::pair{'T', "Tid (s)"}, std::pair{'K', "Sträcka (km)"}}) {
        ReportContext ctx = Context(false);
        ctx.cycleType = CycleType{cycle};
        std::unique_ptr<QWidget> w(MakeDiagramWindow(h, ctx, "running"));
        auto* tabs = qobject_cast<QTabWidget*>(w.get());
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(BottomAxisTitle(tabs->widget(0)), QString::fromUtf8(title));
    }
}

// The window after 100 frames of the sample car, as the menu "Diagram" opens it.
TEST(ReportDiagramWindow, OpensOffscreenAfterAHundredFramesOfTheSample) {
    EnsureApp();
    test::TempDir tmp;
    const fs::path dir = tmp.path() / "start";
    fs::copy(test::SourceDir() / "sample", dir, fs::copy_options::recursive);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    Model m;
    RunHistory h;
    Frontend f;
    f.history = &h;
    StartupSequence(m, f);
    Start(m, f);
    for (int i = 0; i < 100; ++i) RunFrame(m, f);
    fs::current_path(old);
    ASSERT_EQ(h.totals().steps, 100);
    ASSERT_EQ(h.size(), 100u);

    std::unique_ptr<QWidget> w(MakeDiagramWindow(h, ReportContextOf(m), "running"));
    auto* tabs = qobject_cast<QTabWidget*>(w.get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), static_cast<int>(kReportPlots.size()) + 1);
    for (std::size_t i = 0; i < kReportPlots.size(); ++i) {
        SCOPED_TRACE(kReportPlots[i].file);
        EXPECT_EQ(tabs->tabText(static_cast<int>(i)), QString::fromUtf8(kReportPlots[i].tab));
        auto* view = qobject_cast<QChartView*>(tabs->widget(static_cast<int>(i)));
        ASSERT_NE(view, nullptr);
        int points = 0;
        for (QAbstractSeries* s : view->chart()->series())
            if (auto* xy = qobject_cast<QXYSeries*>(s)) points += static_cast<int>(xy->count());
        if (i != 4) {  // the gear plot has bars
            EXPECT_GT(points, 0);
        }
        EXPECT_FALSE(view->chart()->series().isEmpty());
    }
    EXPECT_EQ(tabs->tabText(tabs->count() - 1), QString::fromUtf8("Sammanfattning"));
    EXPECT_EQ(BottomAxisTitle(tabs->widget(0)), QString::fromUtf8("Sträcka (km)"));  // KARTA.CYK
    w->show();
    QApplication::processEvents();
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        const QPixmap shot = tabs->grab();
        EXPECT_FALSE(shot.isNull());
        EXPECT_GT(shot.width(), 0);
    }
    // Opened from the main window, it is still a window of its own.
    QWidget mainWindow;
    QWidget* owned = MakeDiagramWindow(h, ReportContextOf(m), "running", &mainWindow);
    EXPECT_TRUE(owned->isWindow());
    EXPECT_EQ(owned->parentWidget(), &mainWindow);
}

}  // namespace
}  // namespace kravelo
