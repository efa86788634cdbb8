#pragma once

#include <QWidget>

#include <memory>

namespace crivex {

// The notice shown on top of everything while the analysis window is set up: a borderless
// 400 x 50 window in the middle of the screen, "Aguarde..." in bold blue on the button-shadow
// colour. Shown and painted at once when asked for; closed when the object goes, also when the
// set-up fails.
class SetupWaitWindow {
public:
    explicit SetupWaitWindow(bool show);
    ~SetupWaitWindow();
    SetupWaitWindow(const SetupWaitWindow &) = delete;
    SetupWaitWindow &operator=(const SetupWaitWindow &) = delete;

    bool shown() const { return window_ != nullptr; }
    void close() { window_.reset(); }

private:
    std::unique_ptr<QWidget> window_;
};

} // namespace crivex
