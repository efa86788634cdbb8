#include "platform/system/SettingsStore.h"

#include "platform/system/Errors.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace crivex {

namespace {

const QString rootGroup = QStringLiteral("Config/Grids");

} // namespace

SettingsStore::SettingsStore(const QString &subkey) : SettingsStore(subkey, defaultFolder()) {}

SettingsStore::SettingsStore(const QString &subkey, const QString &folder)
    : subkey_(subkey),
      settings_(std::make_unique<QSettings>(fileName(folder), QSettings::IniFormat))
{
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::defaultFolder()
{
    const QString overridden = qEnvironmentVariable("ZEL_SETTINGS_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(QDir(overridden).absolutePath());
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString SettingsStore::fileName(const QString &folder)
{
    return QDir::cleanPath(folder + QStringLiteral("/ZEL.conf"));
}

QString SettingsStore::filePath() const
{
    return settings_->fileName();
}

QString SettingsStore::group() const
{
    return rootGroup + u'/' + subkey_;
}

void SettingsStore::writeFailed() const
{
    throw Error(QStringLiteral("Não foi possível gravar as configurações da grade em \"%1\".")
                    .arg(filePath()));
}

void SettingsStore::requireWritable() const
{
    // isWritable() creates the missing folders and tries the file, as opening a registry key
    // for writing would.
    if (!settings_->isWritable())
        writeFailed();
}

void SettingsStore::setValue(const QString &name, const QString &value)
{
    settings_->setValue(group() + u'/' + name, value);
}

QString SettingsStore::value(const QString &name, const QString &fallback) const
{
    return settings_->value(group() + u'/' + name, fallback).toString();
}

QStringList SettingsStore::valueNames() const
{
    settings_->beginGroup(group());
    const QStringList names = settings_->childKeys();
    settings_->endGroup();
    return names;
}

void SettingsStore::sync()
{
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        writeFailed();
}

} // namespace crivex
