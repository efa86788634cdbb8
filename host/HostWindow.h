#pragma once

#include "host/HostSettings.h"

#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;
class QMenu;

namespace crivex::host {

class PluginLibrary;

// The host's main window: a menu with the category and the entry the plug-in reports, a
// central area that becomes the plug-in window's parent, and a status bar that says whether
// the plug-in is open.
class HostWindow : public QMainWindow {
    Q_OBJECT

public:
    // The plug-in id the host hands to CallProc.
    static constexpr qint32 PluginId = 1;

    HostWindow(const PluginLibrary &plugin, HostSettings settings, QWidget *parent = nullptr);
    ~HostWindow() override;

    QWidget *pluginArea() const { return area_; }
    QMenu *categoryMenu() const { return category_; }
    QAction *pluginAction() const { return pluginAction_; }
    bool pluginOpen() const { return open_; }
    QString statusText() const;

    // Writes the host's cache files, then calls CallProc with the entry's caption, the central
    // area, the plug-in id, the main database and the credentials. A failure writing the
    // caches is shown in the status bar and on stderr; the plug-in still gets its call (and
    // reports a missing file in its own words).
    void openPlugin();

    // SetLibOpen and ResetLibOpen of the running host land here.
    static void notifyOpen(qint32 pluginId);
    static void notifyClosed(qint32 pluginId);

signals:
    void pluginOpened(qint32 pluginId);
    void pluginClosed(qint32 pluginId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setOpen(bool open, qint32 pluginId);
    void updateStatus();

    const PluginLibrary &plugin_;
    HostSettings settings_;
    QWidget *area_ = nullptr;
    QMenu *category_ = nullptr;
    QAction *pluginAction_ = nullptr;
    QLabel *status_ = nullptr;
    QString cacheProblem_;
    bool open_ = false;
};

} // namespace crivex::host
