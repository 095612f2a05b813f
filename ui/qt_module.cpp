// The entry of the Qt module: the window, the drawing area on a QImage, the
// report's plots and the picture tools, for the program that loads it.
#include "ui/qt_module.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <memory>

#include "ui/qt_canvas.h"
#include "ui/report_plots.h"
#include "ui/sample_pictures.h"
#include "ui/window.h"

namespace kravelo {
namespace {

class Session final : public QtSession {
  public:
    explicit Session(bool widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
        return canvas_->image().save(QString::fromStdString(path), "PNG");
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

const QtModule kModule = {&RunWindow, &StartSession, &WriteReportPlots, &DrawMapTool,
                          &WriteSamplePictures};

}  // namespace
}  // namespace kravelo

extern "C" __attribute__((visibility("default"))) const kravelo::QtModule* kravelo_qt_module() {
    return &kravelo::kModule;
}
