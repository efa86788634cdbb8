#pragma once

#include "plugin/CrivexExports.h"

#include <QString>

class QWidget;

namespace crivex::host {

// libcrivex.so as the host sees it: loaded with dlopen, its six exports looked up by name.
class PluginLibrary {
public:
    PluginLibrary() = default;
    PluginLibrary(const PluginLibrary &) = delete;
    PluginLibrary &operator=(const PluginLibrary &) = delete;
    // The library stays loaded until the process ends: its windows and Qt types may outlive
    // any point where unloading would be safe.
    ~PluginLibrary() = default;

    // "libcrivex.so" in the folder of the running program.
    static QString defaultPath();

    // Loads the library and resolves every export; an Error in the user's words when the file
    // is missing or an export is absent.
    void load(const QString &path);
    bool loaded() const { return callProc_ != nullptr; }

    QString description() const;
    QString category() const;
    int selectIcon() const;
    int categoryIcon() const;
    void newPosition() const;
    void callProc(const QString &caption, QWidget *parent, qint32 pluginId, const QString &database,
                  const QString &userName, const QString &password) const;

private:
    static QString text(CrivexTextFunction function);

    void *handle_ = nullptr;
    CrivexTextFunction description_ = nullptr;
    CrivexTextFunction category_ = nullptr;
    CrivexIconFunction selectIcon_ = nullptr;
    CrivexIconFunction categoryIcon_ = nullptr;
    CrivexNewPositionFunction newPosition_ = nullptr;
    CrivexCallProcFunction callProc_ = nullptr;
};

} // namespace crivex::host
