#include "qt/report_plots.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QByteArray>
#include <QChart>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTextBrowser>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string_view>
#include <utility>

#include "formats/errors.h"
#include "formats/file_write.h"
#include "view/draw_detail.h"

namespace kravelo {

namespace {

// The dashboard draws the map picture at (kMapLeft, kMapTop) and the marker
// of the operating point at (MapPointX + 218, MapPointY + 54): the point
// stands on the picture's pixel (MapPointX + kPointColumn, MapPointY + kPointRow).
constexpr int kPointColumn = 218 - draw::kMapLeft;  // 38
constexpr int kPointRow = 54 - draw::kMapTop;       // -16
// The map point as the step places it: MapPointX = EngineRpm / 20,
// MapPointY = 200 - EngineTorque / TorqueAxisScale (both truncated).
constexpr double kRpmPerColumn = 20.0;
constexpr double kZeroTorqueRow = 200.0;

const QColor kSpeedColour(0x1f, 0x5f, 0xc8);
const QColor kTargetColour(0xe6, 0x7e, 0x00);
const QColor kGearColour(0x60, 0x60, 0x60);
const QColor kFuelColour(0x1b, 0x8a, 0x2e);
const QColor kCoColour(0x6a, 0x3d, 0x9a);
const QColor kNoxColour(0xc6, 0x28, 0x28);
const QColor kHcColour(0x8d, 0x5a, 0x17);
const QColor kAltitudeColour(0x2e, 0x7d, 0x32);
const QColor kSlopeColour(0x1f, 0x5f, 0xc8);
const QColor kBarColour(0x1f, 0x5f, 0xc8);
// Time spent at a map point, little to much.
const std::array<QColor, 5> kTimeColours = {QColor(0xff, 0xb3, 0xff), QColor(0xff, 0x70, 0xff),
                                            QColor(0xff, 0x00, 0xff), QColor(0xb0, 0x00, 0xc0),
                                            QColor(0x50, 0x00, 0x70)};

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString Number(double v, int decimals, char separator) {
    QString s = QString::number(v, 'f', decimals);
    if (separator != '.') s.replace(QLatin1Char('.'), QLatin1Char(separator));
    return s;
}

QChart* NewChart(const QString& title, const ReportContext& ctx) {
    auto* c = new QChart;
    c->setTitle(title);
    QFont f = c->titleFont();
    f.setPointSizeF(f.pointSizeF() * 1.3);
    f.setBold(true);
    c->setTitleFont(f);
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
    c->legend()->setAlignment(Qt::AlignBottom);
    if (ctx.decimalSeparator == ',') {
        c->setLocale(QLocale(QLocale::Swedish, QLocale::Sweden));
        c->setLocalizeNumbers(true);
    }
    return c;
}

// A tick interval of 1, 2 or 5 times a power of ten giving about five ticks.
double NiceInterval(double span) {
    if (!(span > 0)) return 1;
    const double raw = span / 5;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double f : {1.0, 2.0, 5.0})
        if (f * p >= raw) return f * p;
    return 10 * p;
}

// A value axis over [lo, hi], rounded out to nice
// figures unless `exact`; an exact axis gets ticks at nice figures.
QValueAxis* NewAxis(QChart* c, const QString& title, double lo, double hi, const char* format,
                    Qt::Alignment where, bool exact = false) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    // An axis without data spans ten labels' worth of its format.
    if (!(hi > lo)) hi = lo + (std::string_view(format) == "%.0f" ? 10 : 1);
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setRange(lo, hi);
    a->setLabelFormat(format);
    if (exact) {
        a->setTickType(QValueAxis::TicksDynamic);
        a->setTickAnchor(0);
        a->setTickInterval(NiceInterval(hi - lo));
    } else {
        a->applyNiceNumbers();
    }
    c->addAxis(a, where);
    return a;
}

QLineSeries* NewLine(QChart* c, const QString& name, const QColor& colour, qreal width,
                     const QList<QPointF>& points, QValueAxis* x, QValueAxis* y,
                     Qt::PenStyle style = Qt::SolidLine) {
    auto* s = new QLineSeries;
    s->setName(name);
    QPen pen(colour, width, style);
    pen.setCapStyle(Qt::FlatCap);
    s->setPen(pen);
    s->replace(points);
    c->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    return s;
}

// The samples as points (x, y), at most about 2 x `buckets` of them: of each
// run of consecutive samples, the lowest and the highest, in their order.
template <class X, class Y>
QList<QPointF> Envelope(const RunHistory& h, X x, Y y, std::size_t buckets) {
    buckets = std::max<std::size_t>(buckets, 1);
    const std::size_t n = h.size();
    const std::size_t per = std::max<std::size_t>(1, (n + buckets - 1) / buckets);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(std::min(n, 2 * buckets + 2)));
    for (std::size_t b = 0; b < n; b += per) {
        const std::size_t e = std::min(n, b + per);
        std::size_t lo = b, hi = b;
        for (std::size_t i = b + 1; i < e; ++i) {
            if (y(h[i]) < y(h[lo])) lo = i;
            if (y(h[i]) > y(h[hi])) hi = i;
        }
        const std::size_t first = std::min(lo, hi), second = std::max(lo, hi);
        points.append(QPointF(x(h[first]), y(h[first])));
        if (second != first) points.append(QPointF(x(h[second]), y(h[second])));
    }
    return points;
}

// Dashed in the PNG; solid in a window (fewer points a line), where dashes
// along a long drive's line would cost tens of milliseconds a paint.
Qt::PenStyle Dashed(const ReportContext& ctx) {
    return ctx.lineBuckets >= ReportContext{}.lineBuckets ? Qt::DashLine : Qt::SolidLine;
}

template <class F>
double Highest(const RunHistory& h, F f, double start) {
    double v = start;
    for (std::size_t i = 0; i < h.size(); ++i) v = std::max(v, static_cast<double>(f(h[i])));
    return v;
}
template <class F>
double Lowest(const RunHistory& h, F f, double start) {
    double v = start;
    for (std::size_t i = 0; i < h.size(); ++i) v = std::min(v, static_cast<double>(f(h[i])));
    return v;
}

double Km(const HistorySample& s) {
    return s.distance / 1000.0;
}

// Speed and demanded speed over time (over distance in a distance cycle),
// with the gear on a second axis.
QChart* SpeedChart(const RunHistory& h, const ReportContext& ctx) {
    const bool overDistance = ctx.cycleType == CycleType::Distance;
    QChart* c = NewChart(
        Text(overDistance ? "Hastighet och växel över sträckan" : "Hastighet och växel över tiden"),
        ctx);
    auto x = [overDistance](const HistorySample& s) {
        return overDistance ? Km(s) : static_cast<double>(s.time);
    };
    auto speed = [](const HistorySample& s) { return 3.6 * s.speed; };
    auto target = [](const HistorySample& s) { return 3.6 * s.targetSpeed; };
    auto gear = [](const HistorySample& s) { return static_cast<double>(s.gear); };

    QValueAxis* ax =
        NewAxis(c, Text(overDistance ? "Sträcka (km)" : "Tid (s)"), 0, Highest(h, x, 0),
                overDistance ? "%.1f" : "%.0f", Qt::AlignBottom, true);
    QValueAxis* ay =
        NewAxis(c, Text("Hastighet (km/h)"), 0,
                std::max(Highest(h, speed, 0), Highest(h, target, 0)), "%.0f", Qt::AlignLeft);
    const double topGear = std::max(5.0, Highest(h, gear, 0));
    QValueAxis* ag = NewAxis(c, Text("Växel"), 0, topGear + 1, "%.0f", Qt::AlignRight, true);
    ag->setTickInterval(1);
    ag->setGridLineVisible(false);

    // The gear as steps: a vertical segment at every change.
    QList<QPointF> steps;
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (i > 0 && h[i].gear != h[i - 1].gear) steps.append(QPointF(x(h[i]), gear(h[i - 1])));
        if (i == 0 || i + 1 == h.size() || h[i].gear != h[i - 1].gear)
            steps.append(QPointF(x(h[i]), gear(h[i])));
    }
    if (steps.size() > static_cast<qsizetype>(4 * ctx.lineBuckets))
        steps = Envelope(h, x, gear, ctx.lineBuckets);

    NewLine(c, Text("Växel"), kGearColour, 1.0, steps, ax, ag);
    NewLine(c, Text("Önskad hastighet"), kTargetColour, 1.5,
            Envelope(h, x, target, ctx.lineBuckets), ax, ay, Dashed(ctx));
    NewLine(c, Text("Hastighet"), kSpeedColour, 2.0, Envelope(h, x, speed, ctx.lineBuckets), ax,
            ay);
    return c;
}

// Makes the picture the plot area's background, stretched over it: the
// axes span exactly the picture.
void SetPictureBackground(QChart* c, const QImage& picture, const QRectF& area) {
    if (picture.isNull() || area.width() < 1 || area.height() < 1) return;
    const QSize size(static_cast<int>(std::ceil(area.width())),
                     static_cast<int>(std::ceil(area.height())));
    QBrush brush(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    brush.setTransform(QTransform::fromTranslate(area.x(), area.y()));
    c->setPlotAreaBackgroundBrush(brush);
    c->setPlotAreaBackgroundPen(Qt::NoPen);
    c->setPlotAreaBackgroundVisible(true);
}

QImage ImageOf(const Picture& p) {
    QImage img(p.Width, p.Height, QImage::Format_RGB32);
    for (int y = 0; y < p.Height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < p.Width; ++x)
            row[x] = 0xFF000000u | p.Pixels[static_cast<std::size_t>(y) * p.Width + x];
    }
    return img;
}

// The operating points over the car's efficiency-map picture, placed the way
// the dashboard places its marker, shaded by the time spent at each map point.
QChart* MapChart(const RunHistory& h, const ReportContext& ctx) {
    QChart* c =
        NewChart(Text("Driftpunkter i musseldiagrammet, färgade efter tiden i punkten"), ctx);
    const double scale = ctx.torqueAxisScale > 0 ? ctx.torqueAxisScale : 1.0;
    const Picture& pic = ctx.mapPicture;
    // Engine speed at a picture column edge u, torque at a row edge v.
    auto rpmAt = [](double u) { return kRpmPerColumn * (u - kPointColumn); };
    auto torqueAt = [scale](double v) { return (kZeroTorqueRow - (v - kPointRow)) * scale; };
    double rpmLo = 0, rpmHi = std::max(ctx.maxEngineRpm, 1000.0);
    double nmLo = 0, nmHi = std::max(ctx.torqueAxisMax, 50.0);
    if (!pic.Empty()) {
        rpmLo = rpmAt(0);
        rpmHi = rpmAt(pic.Width);
        nmLo = torqueAt(pic.Height);
        nmHi = torqueAt(0);
    }
    QValueAxis* ax = NewAxis(c, Text("Varvtal (rpm)"), rpmLo, rpmHi, "%.0f", Qt::AlignBottom, true);
    QValueAxis* ay = NewAxis(c, Text("Moment (Nm)"), nmLo, nmHi, "%.0f", Qt::AlignLeft, true);
    ax->setGridLineVisible(pic.Empty());
    ay->setGridLineVisible(pic.Empty());

    // Time per map point, in a fixed order (the same history draws the same file).
    std::map<std::pair<int, int>, double> seconds;
    for (std::size_t i = 0; i < h.size(); ++i) seconds[{h[i].mapX, h[i].mapY}] += h[i].dt;
    double least = 0, most = 0;
    for (const auto& [point, t] : seconds) {
        least = least == 0 ? t : std::min(least, t);
        most = std::max(most, t);
    }
    // Five classes evenly spaced on a logarithmic scale from the least time to
    // the most: class k holds the times up to least x (most / least)^((k + 1) / 5).
    // When every point took the same time, they all are in the last class.
    constexpr std::size_t kClasses = kTimeColours.size();
    std::array<double, kClasses> upper{};
    for (std::size_t k = 0; k < kClasses; ++k)
        upper[k] = most > least
                       ? least * std::pow(most / least, static_cast<double>(k + 1) / kClasses)
                       : 0.0;
    upper[kClasses - 1] = most;
    auto seconds_text = [&ctx](double t) {
        return Number(t, t < 1 ? 2 : t < 10 ? 1 : 0, ctx.decimalSeparator);
    };
    std::array<QScatterSeries*, kClasses> cls{};
    for (std::size_t k = 0; k < kClasses; ++k) {
        auto* s = new QScatterSeries;
        const double lower = k == 0 ? 0.0 : upper[k - 1];
        s->setName(lower > 0 ? seconds_text(lower) + Text("–") + seconds_text(upper[k]) + " s"
                             : Text("≤ ") + seconds_text(upper[k]) + " s");
        s->setMarkerShape(QScatterSeries::MarkerShapeCircle);
        s->setMarkerSize(8);
        s->setColor(kTimeColours[k]);
        s->setBorderColor(Qt::white);
        cls[k] = s;
    }
    std::array<QList<QPointF>, kClasses> points;
    for (const auto& [point, t] : seconds) {
        std::size_t k = 0;
        while (k + 1 < kClasses && t > upper[k]) ++k;
        // The middle of the pixel that stands for the point.
        points[k].append(QPointF(kRpmPerColumn * (point.first + 0.5),
                                 (kZeroTorqueRow - point.second - 0.5) * scale));
    }
    for (std::size_t k = 0; k < cls.size(); ++k) {
        cls[k]->replace(points[k]);
        c->addSeries(cls[k]);
        cls[k]->attachAxis(ax);
        cls[k]->attachAxis(ay);
        // A class without points has no place in the legend.
        for (QLegendMarker* marker : c->legend()->markers(cls[k]))
            marker->setVisible(!points[k].isEmpty());
    }
    c->legend()->setAlignment(Qt::AlignRight);
    if (!pic.Empty()) {
        const QImage image = ImageOf(pic);
        QObject::connect(c, &QChart::plotAreaChanged, c,
                         [c, image](const QRectF& area) { SetPictureBackground(c, image, area); });
    }
    return c;
}

// Fuel and the three emissions accumulated over the distance.
QChart* EmissionsChart(const RunHistory& h, const ReportContext& ctx) {
    QChart* c = NewChart(Text("Bränsle och avgaser över sträckan"), ctx);
    auto co = [](const HistorySample& s) { return static_cast<double>(s.co); };
    auto nox = [](const HistorySample& s) { return static_cast<double>(s.nox); };
    auto hc = [](const HistorySample& s) { return static_cast<double>(s.hc); };
    auto fuel = [](const HistorySample& s) { return static_cast<double>(s.fuel); };
    QValueAxis* ax =
        NewAxis(c, Text("Sträcka (km)"), 0, Highest(h, Km, 0), "%.1f", Qt::AlignBottom, true);
    const double grams = std::max({Highest(h, co, 0), Highest(h, nox, 0), Highest(h, hc, 0)});
    QValueAxis* ag = NewAxis(c, Text("Utsläpp (g)"),
                             std::min({Lowest(h, co, 0), Lowest(h, nox, 0), Lowest(h, hc, 0)}),
                             grams, "%.0f", Qt::AlignLeft);
    QValueAxis* al = NewAxis(c, Text("Bränsle (l)"), Lowest(h, fuel, 0), Highest(h, fuel, 0),
                             "%.2f", Qt::AlignRight);
    al->setGridLineVisible(false);
    NewLine(c, Text("Bränsle (l)"), kFuelColour, 2.0, Envelope(h, Km, fuel, ctx.lineBuckets), ax,
            al, Dashed(ctx));
    NewLine(c, Text("CO (g)"), kCoColour, 2.0, Envelope(h, Km, co, ctx.lineBuckets), ax, ag);
    NewLine(c, Text("NOx (g)"), kNoxColour, 2.0, Envelope(h, Km, nox, ctx.lineBuckets), ax, ag);
    NewLine(c, Text("HC (g)"), kHcColour, 2.0, Envelope(h, Km, hc, ctx.lineBuckets), ax, ag);
    return c;
}

// A line of text in the middle of the plot area, kept there as the chart's
// layout changes.
void CentredNote(QChart* c, const QString& text) {
    auto* note = new QGraphicsSimpleTextItem(text, c);
    QFont f = note->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    note->setFont(f);
    note->setBrush(QColor(0x40, 0x40, 0x40));
    note->setZValue(10);
    QObject::connect(c, &QChart::plotAreaChanged, c, [note](const QRectF& area) {
        const QRectF box = note->boundingRect();
        note->setPos(area.center() - QPointF(box.width() / 2, box.height() / 2));
    });
}

// Altitude and slope over the distance; on a level road, a word that says so.
QChart* AltitudeChart(const RunHistory& h, const ReportContext& ctx) {
    auto altitude = [](const HistorySample& s) { return static_cast<double>(s.altitude); };
    auto slope = [](const HistorySample& s) { return static_cast<double>(s.slope); };
    const double lowAltitude = Lowest(h, altitude, h.empty() ? 0 : h[0].altitude);
    const double highAltitude = Highest(h, altitude, lowAltitude);
    const bool level = !h.empty() && Lowest(h, slope, 0) == 0 && Highest(h, slope, 0) == 0 &&
                       highAltitude == lowAltitude;
    QChart* c = NewChart(Text(level ? "Höjd och lutning över sträckan: vägen är plan"
                                    : "Höjd och lutning över sträckan"),
                         ctx);
    QValueAxis* ax =
        NewAxis(c, Text("Sträcka (km)"), 0, Highest(h, Km, 0), "%.1f", Qt::AlignBottom, true);
    QValueAxis* aa = NewAxis(c, Text("Höjd (m)"), Lowest(h, altitude, 0), Highest(h, altitude, 0),
                             "%.0f", Qt::AlignLeft);
    QValueAxis* as = NewAxis(c, Text("Lutning (%)"), Lowest(h, slope, 0), Highest(h, slope, 0),
                             "%.1f", Qt::AlignRight);
    as->setGridLineVisible(false);
    NewLine(c, Text("Lutning (%)"), kSlopeColour, 1.0, Envelope(h, Km, slope, ctx.lineBuckets), ax,
            as);
    NewLine(c, Text("Höjd (m)"), kAltitudeColour, 2.5, Envelope(h, Km, altitude, ctx.lineBuckets),
            ax, aa);
    if (level)
        CentredNote(c, Text("Vägen är plan: lutning 0 %, höjd ") +
                           Number(lowAltitude, 0, ctx.decimalSeparator) + Text(" m hela vägen"));
    return c;
}

// The share of the moving time spent in each gear; standing still is told
// apart, as a share of the whole time. Every bar's label has one decimal.
QChart* GearChart(const RunHistory& h, const ReportContext& ctx) {
    const RunTotals& t = h.totals();
    const double standstill = t.stepTime > 0 ? 100.0 * t.idleTime / t.stepTime : 0.0;
    QChart* c =
        NewChart(Text("Tid i varje växel, av tiden i rörelse (stillastående: ") +
                     Number(standstill, 1, ctx.decimalSeparator) + Text(" % av hela tiden)"),
                 ctx);
    int top = 5;
    for (int g = 1; g <= 10; ++g)
        if (t.gearTime[g] > 0) top = std::max(top, g);
    auto* set = new QBarSet(Text("Andel av tiden i rörelse (%)"));
    set->setColor(kBarColour);
    set->setBorderColor(kBarColour);
    QStringList gears;
    std::vector<double> shares;
    double highest = 0;
    for (int g = 1; g <= top; ++g) {
        const double share = t.movingTime > 0 ? 100.0 * t.gearTime[g] / t.movingTime : 0.0;
        set->append(share);
        shares.push_back(share);
        highest = std::max(highest, share);
        gears << QString::number(g);
    }
    auto* series = new QBarSeries;
    series->append(set);
    c->addSeries(series);
    auto* ax = new QBarCategoryAxis;
    ax->append(gears);
    ax->setTitleText(Text("Växel"));
    c->addAxis(ax, Qt::AlignBottom);
    series->attachAxis(ax);
    QValueAxis* ay = NewAxis(c, Text("Andel av tiden i rörelse (%)"), 0,
                             std::max(10.0, highest * 1.1), "%.0f", Qt::AlignLeft);
    series->attachAxis(ay);
    // The labels over the bars, all with one decimal (Qt's own bar labels
    // count significant digits, which mixes "4" with "0.995").
    std::vector<QGraphicsSimpleTextItem*> labels;
    for (double share : shares) {
        auto* label =
            new QGraphicsSimpleTextItem(Number(share, 1, ctx.decimalSeparator) + Text(" %"), c);
        label->setZValue(10);
        labels.push_back(label);
    }
    QObject::connect(c, &QChart::plotAreaChanged, c, [c, series, shares, labels](const QRectF&) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const QPointF top =
                c->mapToPosition(QPointF(static_cast<double>(i), shares[i]), series);
            const QRectF box = labels[i]->boundingRect();
            labels[i]->setPos(top.x() - box.width() / 2, top.y() - box.height() - 2);
        }
    });
    return c;
}

using ChartMaker = QChart* (*)(const RunHistory&, const ReportContext&);
constexpr std::array<ChartMaker, kReportPlots.size()> kChartMakers = {
    SpeedChart, MapChart, EmissionsChart, AltitudeChart, GearChart};

// Draws the chart offscreen at the PNG size; tells where its plot area lies.
QImage Render(QChart* chart, QRectF& plotArea) {
    QGraphicsScene scene;
    scene.addItem(chart);  // the scene owns the chart
    const QRectF all(0, 0, kPlotWidth, kPlotHeight);
    scene.setSceneRect(all);
    chart->setGeometry(all);
    QCoreApplication::processEvents();  // the chart's layout
    plotArea = chart->mapRectToScene(chart->plotArea());
    QImage image(kPlotWidth, kPlotHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    scene.render(&painter, all, all);
    return image;
}

}  // namespace

QChart* MakeReportChart(std::size_t i, const RunHistory& h, const ReportContext& ctx) {
    return kChartMakers.at(i)(h, ctx);
}

std::unique_ptr<QApplication> ApplicationForPlots() {
    // The application keeps a reference to its arguments: they outlive it.
    static int argc = 1;
    static char arg0[] = "kravelo";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QApplication>(argc, argv);
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw ModuleError("Diagrammen kan inte ritas: programmet har startat Qt utan QApplication");
    return nullptr;
}

namespace {

// Encoded in memory and written by the program itself: a failure is told in
// its words, once, and the image library never sees the file.
void WritePng(const QImage& image, const std::string& path) {
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        throw ModuleError("Fel i filen \"" + DisplayBytes(path) +
                          "\": diagrammet kan inte göras till en PNG-bild");
    WriteWholeFile(path, std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
}

}  // namespace

void WriteChartPng(QChart* chart, const std::string& path) {
    QRectF area;
    WritePng(Render(chart, area), path);
}

QChart* NewReportChart(const QString& title, char decimalSeparator) {
    ReportContext ctx;
    ctx.decimalSeparator = decimalSeparator;
    return NewChart(title, ctx);
}

void WriteReportPlotsWithAreas(const RunHistory& h, const ReportContext& ctx,
                               const std::string& folder, std::vector<PlotArea>& areas) {
    // Without an application the plots make their own, without a window.
    const std::unique_ptr<QApplication> own = ApplicationForPlots();
    areas.clear();
    for (std::size_t i = 0; i < kReportPlots.size(); ++i) {
        QRectF area;
        const QImage image = Render(kChartMakers[i](h, ctx), area);
        WritePng(image, (std::filesystem::path(folder) / kReportPlots[i].file).string());
        areas.push_back({kReportPlots[i].file, area.x(), area.y(), area.width(), area.height()});
    }
}

PlotStatus WriteReportPlots(const RunHistory& h, const ReportContext& ctx,
                            const std::string& folder) {
    try {
        std::vector<PlotArea> areas;
        WriteReportPlotsWithAreas(h, ctx, folder, areas);
        return {};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

QWidget* MakeDiagramWindow(const RunHistory& h, const ReportContext& ctx,
                           const std::string& endReason, QWidget* parent) {
    auto* tabs = new QTabWidget(parent);
    tabs->setWindowFlag(Qt::Window);  // a window of its own, also with a parent
    tabs->setWindowTitle(ctx.carName.empty()
                             ? Text("Diagram")
                             : Text("Diagram – ") + QString::fromStdString(ctx.carName));
    for (std::size_t i = 0; i < kReportPlots.size(); ++i) {
        auto* view = new QChartView(kChartMakers[i](h, ctx));
        view->setRenderHint(QPainter::Antialiasing);
        tabs->addTab(view, Text(kReportPlots[i].tab));
    }
    auto* summary = new QTextBrowser;
    summary->setHtml(
        QString::fromStdString("<h2>Sammanfattning</h2>" +
                               SummaryTableHtml(Summarize(h, endReason), ctx.decimalSeparator)));
    tabs->addTab(summary, Text("Sammanfattning"));
    tabs->resize(kPlotWidth, kPlotHeight + 40);
    return tabs;
}

}  // namespace kravelo
