// The entry of the Qt module: the window, the drawing area on a QImage and the
// report's plots, for the program that loads it.
#include "app/qt_module.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cstdio>
#include <memory>

#include "formats/errors.h"
#include "formats/file_write.h"
#include "qt/qt_canvas.h"
#include "qt/report_plots.h"
#include "qt/sweep_plots.h"
#include "qt/window.h"

namespace kravelo {
namespace {

// Qt's own notes about its surroundings (no runtime folder, fonts) are
// nothing for the user of a headless run: stderr is the program's.
void QuietQt(QtMsgType, const QMessageLogContext&, const QString&) {}

class Session final : public QtSession {
  public:
    explicit Session(bool widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        qInstallMessageHandler(QuietQt);
        // The report's plots draw on widgets, which need the widget application.
        if (widgets)
            app_ = std::make_unique<QApplication>(argc_, argv_);
        else
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        canvas_ = std::make_unique<QtCanvas>();
    }
    ~Session() override {
        canvas_.reset();
        app_.reset();
    }
    Canvas& canvas() override { return *canvas_; }
    bool SavePng(const std::string& path) override {
        // Encoded in memory, then written with every error seen: a device
        // that takes no bytes (/dev/full) must not count as written.
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !canvas_->image().save(&buffer, "PNG"))
            return false;
        try {
            WriteWholeFile(path,
                           std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
            return true;
        } catch (const IoError&) {
            return false;  // the caller names the file
        }
    }

  private:
    // The application keeps a reference to its arguments: they outlive it.
    int argc_ = 1;
    char arg0_[8] = "kravelo";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
    std::unique_ptr<QtCanvas> canvas_;
};

std::unique_ptr<QtSession> StartSession(bool widgets) {
    return std::make_unique<Session>(widgets);
}

// The report's plots for a headless run, which may have no session.
PlotStatus HeadlessReportPlots(const RunHistory& h, const ReportContext& ctx,
                               const std::string& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQt);
    return WriteReportPlots(h, ctx, folder);
}

// The plots of a sweep's report, drawn without a window.
PlotStatus HeadlessSweepPlots(const std::vector<SweepPlot>& plots, const std::string& folder) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQt);
    return WriteSweepPlots(plots, folder);
}

const QtModule kModule = {&RunWindow, &StartSession, &HeadlessReportPlots, &HeadlessSweepPlots};

}  // namespace
}  // namespace kravelo

extern "C" __attribute__((visibility("default"))) const kravelo::QtModule* kravelo_qt_module() {
    return &kravelo::kModule;
}
