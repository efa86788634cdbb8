#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace crivex {

// The user's grid settings, kept where the original product kept them under the registry key
// "ZEL\Config\Grids" of the current user: a QSettings file of the organisation "ZEL", one group
// "Config/Grids/<subkey>" per grid, string values.
//
// Where the file lives: "<folder>/ZEL.conf", the folder being
//   - the one given to the constructor, else
//   - the setting ZEL_SETTINGS_DIR when set (tests point it at a temporary folder), else
//   - the user's configuration folder ($XDG_CONFIG_HOME, normally ~/.config), which is where
//     QSettings("ZEL") itself would write.
class SettingsStore {
public:
    explicit SettingsStore(const QString &subkey);
    SettingsStore(const QString &subkey, const QString &folder);
    ~SettingsStore(); // flushes what was written; errors are only reported by sync()
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The folder used when none is given: ZEL_SETTINGS_DIR, else the user's config folder.
    static QString defaultFolder();
    static QString fileName(const QString &folder); // "<folder>/ZEL.conf"

    const QString &subkey() const { return subkey_; }
    QString filePath() const;
    // "Config/Grids/<subkey>", the group inside the file.
    QString group() const;

    // Raises Error when the settings file cannot be created or written.
    void requireWritable() const;

    void setValue(const QString &name, const QString &value);
    // For tests and support tools: the grids themselves never read their layouts back.
    QString value(const QString &name, const QString &fallback = QString()) const;
    QStringList valueNames() const;

    // Writes everything to disk now; Error when the file could not be written.
    void sync();

private:
    [[noreturn]] void writeFailed() const;

    QString subkey_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace crivex
