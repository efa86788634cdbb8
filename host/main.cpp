// zel-host: the host program's stand-in. It loads libcrivex.so from its own folder, lists the
// plug-in in its menu and opens it inside its window.

#include "host/AnalysisScreenshot.h"
#include "host/DisplayCheck.h"
#include "host/HostSettings.h"
#include "host/HostWindow.h"
#include "host/PluginLibrary.h"
#include "platform/firebird/FirebirdRoot.h"
#include "platform/system/Errors.h"
#include "platform/system/OptionParser.h"
#include "platform/system/StopSignals.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <optional>

using namespace crivex;
using namespace crivex::host;

namespace {

void printError(const QString &text)
{
    std::fprintf(stderr, "zel-host: %s\n", text.toLocal8Bit().constData());
}

// While a screenshot run waits for the plug-in, a message box would wait for ever for a click
// nobody makes: note its text and close it.
class MessageBoxCloser : public QObject {
public:
    explicit MessageBoxCloser(QObject *parent) : QObject(parent)
    {
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts_ << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    const QStringList &texts() const { return texts_; }

private:
    QTimer timer_;
    QStringList texts_;
};

} // namespace

int main(int argc, char *argv[])
{
    // Before any thread and before the embedded engine, which would take Ctrl-C and SIGTERM
    // over: they reach the event loop below and close the host as its menu does.
    BlockStopSignals();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    try {
        QString helpText;
        if (HostHelpRequested(arguments, &helpText)) { // no display needed for it
            std::fputs(helpText.toUtf8().constData(), stdout);
            return 0;
        }
        HostNeedsDisplay(arguments); // a bad command line is said before the display is looked at
    } catch (const UsageError &e) {
        printError(e.message() + QStringLiteral("\nUse --help para ver as opções."));
        return 2;
    }

    QuietPlatformNotes();
    // A picture needs no display; a window does, and Qt would abort without one.
    if (!HostNeedsDisplay(arguments)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    } else if (const std::optional<QString> display = UnopenableDisplay()) {
        printError((display->isEmpty() ? QStringLiteral("não há tela para abrir (DISPLAY vazio).")
                                       : QStringLiteral("não foi possível abrir a tela \"%1\" (DISPLAY).").arg(*display))
                   + QStringLiteral(" Sem tela, --screenshot ARQUIVO (também com --analyse, --page, --queue e "
                                    "--supervision) grava as janelas numa imagem."));
        return 1;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zel-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("ZEL"));

    HostSettings settings;
    PluginLibrary plugin;
    try {
        settings = ReadHostSettings(arguments, nullptr, nullptr);
        // Before any Firebird call of the process, the plug-in's included.
        UsePrivateFirebirdRoot();
        plugin.load(PluginLibrary::defaultPath());
    } catch (const UsageError &e) {
        printError(e.message() + QStringLiteral("\nUse --help para ver as opções."));
        return 2;
    } catch (const Error &e) {
        printError(e.message());
        return 1;
    }

    HostWindow window(plugin, settings);
    window.resize(settings.size);
    window.show();
    QObject::connect(&window, &HostWindow::pluginOpened, [] {
        std::fputs("zel-host: plug-in aberto\n", stdout);
        std::fflush(stdout);
    });

    // A stop closes every window (the plug-in tells the host it closed) and leaves every event
    // loop, a message box's too; the status says which signal ended the program.
    StopSignalNotifier stopSignals;
    QObject::connect(&stopSignals, &StopSignalNotifier::stopRequested, [] {
        QApplication::closeAllWindows();
        QApplication::quit();
    });

    if (settings.open) {
        QTimer::singleShot(0, &window, [&] {
            if (settings.screenshot.isEmpty() && settings.pdf.isEmpty()) {
                window.openPlugin();
                return;
            }
            auto *closer = new MessageBoxCloser(&window);
            window.openPlugin();
            const QStringList messages = closer->texts();
            delete closer;
            if (!window.pluginOpen()) {
                printError(QStringLiteral("o plug-in não abriu%1")
                               .arg(messages.isEmpty() ? QString() : QStringLiteral(": ") + messages.join(u' ')));
                QApplication::exit(1);
                return;
            }
            if (!settings.analyse.isEmpty()) {
                const QString failure =
                    ShootOrderAnalysis(*window.pluginArea(), settings.analyse, settings.page,
                                       settings.supervision, settings.queue, settings.size, settings.screenshot,
                                       settings.pdf);
                if (!failure.isEmpty())
                    printError(failure);
                QApplication::exit(failure.isEmpty() ? 0 : 1);
                return;
            }
            // Let the layouts settle and the list paint before the picture is taken.
            QTimer::singleShot(300, &window, [&] {
                const QPixmap picture = window.grab();
                if (!picture.save(settings.screenshot, "PNG")) {
                    printError(QStringLiteral("não foi possível gravar %1")
                                   .arg(QDir::toNativeSeparators(settings.screenshot)));
                    QApplication::exit(1);
                    return;
                }
                QApplication::quit();
            });
        });
    }
    const int code = app.exec();
    return stopSignals.received() ? 128 + stopSignals.received() : code;
}
