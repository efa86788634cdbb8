#pragma once

// The application every benchmark that builds our windows starts with: the offscreen platform
// unless one is chosen, the Brazilian locale the windows format with, and a Firebird root of the
// benchmark's own.

#include "platform/firebird/FirebirdRoot.h"

#include <QApplication>
#include <QLocale>

namespace crivex::bench {

class WindowBenchmarkApp {
public:
    WindowBenchmarkApp(int &argc, char **argv) : app_(offscreenUnlessChosen(argc), argv)
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        UsePrivateFirebirdRoot();
    }

private:
    // Runs before QApplication is made, which reads the platform.
    static int &offscreenUnlessChosen(int &argc)
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return argc;
    }

    QApplication app_;
};

} // namespace crivex::bench
