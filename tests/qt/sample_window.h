// A test fixture: the main window started in a copy of the sample folder,
// which is the current folder while the test runs (as when a user starts the
// program there), its dialogs answered from a list.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <memory>

#include "qt/window_main.h"
#include "tests/qt/window_support.h"
#include "tests/support/e2e_support.h"
#include "tests/support/support.h"

namespace kravelo::test {

class SampleWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app_ = MakeApplication();
        dir_ = CopySample(tmp_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        w_ = std::make_unique<MainWindow>(&dialogs_);
        w_->show();
        w_->StartUp();
    }
    void TearDown() override {
        w_.reset();
        std::filesystem::current_path(old_);
    }
    // START, and frames of the timer.
    void Start() {
        auto* button = w_->findChild<QPushButton*>("Button1");
        ASSERT_NE(button, nullptr) << "no START button";
        button->click();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) w_->Frame();
    }

    std::unique_ptr<QApplication> app_;
    TempDir tmp_;
    std::filesystem::path dir_, old_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<MainWindow> w_;
};

}  // namespace kravelo::test
