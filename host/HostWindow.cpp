#include "host/HostWindow.h"

#include "host/HostCaches.h"
#include "host/HostIcons.h"
#include "host/PluginLibrary.h"
#include "platform/system/Errors.h"
#include "plugin/CrivexExports.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>

#include <cstdio>

namespace crivex::host {

namespace {

// The one host window of the process, which the exported notifications reach.
QPointer<HostWindow> &current()
{
    static QPointer<HostWindow> window;
    return window;
}

} // namespace

HostWindow::HostWindow(const PluginLibrary &plugin, HostSettings settings, QWidget *parent)
    : QMainWindow(parent), plugin_(plugin), settings_(std::move(settings))
{
    setObjectName(QStringLiteral("HostWindow"));
    setWindowTitle(QStringLiteral("ZEL"));
    current() = this;

    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("PluginArea"));
    area_->installEventFilter(this);
    setCentralWidget(area_);

    QMenu *file = menuBar()->addMenu(QStringLiteral("&Arquivo"));
    QAction *quit = file->addAction(QStringLiteral("Sair"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    // The plug-in's category is a submenu of the host's module menu: a menu bar item with an
    // icon would show the icon alone.
    QMenu *modules = menuBar()->addMenu(QStringLiteral("&Módulos"));
    category_ = modules->addMenu(HostIcon(plugin_.categoryIcon()), plugin_.category());
    category_->setObjectName(QStringLiteral("PluginCategory"));
    pluginAction_ = category_->addAction(HostIcon(plugin_.selectIcon()), plugin_.description());
    pluginAction_->setObjectName(QStringLiteral("PluginEntry"));
    pluginAction_->setIconVisibleInMenu(true);
    connect(pluginAction_, &QAction::triggered, this, &HostWindow::openPlugin);

    status_ = new QLabel(this);
    statusBar()->addPermanentWidget(status_);
    updateStatus();
}

HostWindow::~HostWindow()
{
    // The plug-in window is a child of the central area and goes with it; the host no longer
    // listens once it is being taken apart.
    if (current() == this)
        current() = nullptr;
}

QString HostWindow::statusText() const
{
    return status_->text();
}

void HostWindow::openPlugin()
{
    cacheProblem_.clear();
    try {
        WriteHostCaches(settings_);
    } catch (const Error &e) {
        cacheProblem_ = e.message();
        std::fprintf(stderr, "zel-host: %s\n", e.message().toLocal8Bit().constData());
    }
    updateStatus();
    plugin_.callProc(pluginAction_->text(), area_, PluginId, settings_.database, settings_.userName,
                     settings_.password);
}

void HostWindow::notifyOpen(qint32 pluginId)
{
    if (HostWindow *window = current())
        window->setOpen(true, pluginId);
}

void HostWindow::notifyClosed(qint32 pluginId)
{
    if (HostWindow *window = current())
        window->setOpen(false, pluginId);
}

void HostWindow::setOpen(bool open, qint32 pluginId)
{
    open_ = open;
    updateStatus();
    if (open)
        emit pluginOpened(pluginId);
    else
        emit pluginClosed(pluginId);
}

void HostWindow::updateStatus()
{
    QString text = open_ ? QStringLiteral("Plug-in aberto") : QStringLiteral("Plug-in fechado");
    if (!cacheProblem_.isEmpty())
        text += QStringLiteral(" — ") + cacheProblem_;
    status_->setText(text);
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The plug-in re-fits its window whenever the area it lives in changes size.
    if (watched == area_ && event->type() == QEvent::Resize)
        plugin_.newPosition();
    return QMainWindow::eventFilter(watched, event);
}

} // namespace crivex::host

// What the host exports for the plug-in (found with dlsym in the running program).
extern "C" __attribute__((visibility("default"))) void SetLibOpen(std::int32_t pluginId)
{
    crivex::host::HostWindow::notifyOpen(pluginId);
}

extern "C" __attribute__((visibility("default"))) void ResetLibOpen(std::int32_t pluginId)
{
    crivex::host::HostWindow::notifyClosed(pluginId);
}
