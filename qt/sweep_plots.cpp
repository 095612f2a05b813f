/*
 * Draws each sweep plot as a Qt chart and writes it to a PNG file in a folder. WriteSweepPlots
 * makes a window-less application when none exists. It builds one chart per plot with SweepChart
 * and hands it to WriteChartPng, which deletes it. SweepChart scans every point to size both axes
 * through Axis, then adds one series per sweep series: shaded scatter markers when the plot asks
 * for points, otherwise coloured lines. The first exception stops the loop and comes back as the
 * failure message.
 */
#include "qt/sweep_plots.h"

#include <QApplication>
#include <QChart>
#include <QLegend>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>

#include "qt/report_plots.h"

namespace kravelo {

namespace {

// The lines' colours, one for each value of the second setting.
const std::array<QColor, kMaxLines> kLineColours = {
    QColor(0x1f, 0x5f, 0xc8), QColor(0xe6, 0x7e, 0x00), QColor(0x1b, 0x8a, 0x2e),
    QColor(0xc6, 0x28, 0x28), QColor(0x6a, 0x3d, 0x9a), QColor(0x8d, 0x5a, 0x17),
    QColor(0xd0, 0x3c, 0x9e), QColor(0x40, 0x40, 0x40)};

// The colour scale: light yellow (low) to dark blue (high).
QColor Shade(double t) {
    // Each channel is mixed linearly and rounded. For example, t = 0.5 gives red round(240 + (26 −
    // 240) × 0.5) = 133.
    t = std::clamp(t, 0.0, 1.0);
    const QColor low(0xf0, 0xd0, 0x30), high(0x1a, 0x23, 0x7e);
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(low.red(), high.red()), mix(low.green(), high.green()),
                  mix(low.blue(), high.blue()));
}

QValueAxis* Axis(QChart* c, const QString& title, double lo, double hi, Qt::Alignment where) {
    // With no points the bounds stay at ±infinity; both then collapse to 0, and the padding below
    // widens that to −1..1.
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    if (!(hi > lo)) {
        // One value: a span around it.
        const double pad = lo != 0 ? std::abs(lo) * 0.05 : 1;
        lo -= pad;
        hi += pad;
    }
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setRange(lo, hi);
    // This may move the range and the tick count, so the step is read only afterwards.
    a->applyNiceNumbers();
    // One format for the axis: as many decimals as its tick step needs.
    const double step = (a->max() - a->min()) / std::max(1, a->tickCount() - 1);
    const int decimals =
        step > 0 ? std::clamp(static_cast<int>(-std::floor(std::log10(step))), 0, 6) : 0;
    a->setLabelFormat(QString("%.%1f").arg(decimals));
    c->addAxis(a, where);
    return a;
}

QChart* SweepChart(const SweepPlot& p) {
    QChart* c = NewReportChart(QString::fromStdString(p.title), p.decimalSeparator);
    double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
    for (const SweepSeries& s : p.series)
        for (const auto& [x, y] : s.points) {
            xlo = std::min(xlo, x);
            xhi = std::max(xhi, x);
            ylo = std::min(ylo, y);
            yhi = std::max(yhi, y);
        }
    QValueAxis* ax = Axis(c, QString::fromStdString(p.xTitle), xlo, xhi, Qt::AlignBottom);
    QValueAxis* ay =
        Axis(c, QString::fromStdString(p.yTitle), std::min(ylo, yhi), yhi, Qt::AlignLeft);
    std::size_t line = 0;
    for (const SweepSeries& s : p.series) {
        QList<QPointF> points;
        for (const auto& [x, y] : s.points) points.append(QPointF(x, y));
        QXYSeries* series = nullptr;
        if (p.points) {
            auto* scatter = new QScatterSeries;
            scatter->setMarkerShape(QScatterSeries::MarkerShapeCircle);
            scatter->setMarkerSize(7);
            scatter->setColor(Shade(s.shade));
            scatter->setBorderColor(Shade(s.shade).darker(130));
            series = scatter;
        } else {
            auto* l = new QLineSeries;
            // Only line series advance the index, so the lines cycle through the eight colours in
            // order.
            const QColor colour = kLineColours[line++ % kLineColours.size()];
            l->setPen(QPen(colour, 2.0));
            l->setPointsVisible(true);
            series = l;
        }
        series->setName(QString::fromStdString(s.name));
        series->replace(points);
        c->addSeries(series);
        series->attachAxis(ax);
        series->attachAxis(ay);
    }
    // A single series needs no legend.
    c->legend()->setVisible(p.series.size() > 1);
    if (p.points) c->legend()->setAlignment(Qt::AlignRight);  // the colour scale, top to bottom
    return c;
}

}  // namespace

PlotStatus WriteSweepPlots(const std::vector<SweepPlot>& plots, const std::string& folder) {
    try {
        // Holds the application made for this call, or null when one already exists; it is
        // destroyed on leaving, including on an exception.
        const std::unique_ptr<QApplication> own = ApplicationForPlots();
        for (const SweepPlot& p : plots)
            WriteChartPng(SweepChart(p), (std::filesystem::path(folder) / p.file).string());
        return {};
    } catch (const std::exception& e) {
        return {false, e.what()};
    }
}

}  // namespace kravelo
