#include "plugin/HostContract.h"

#include "platform/HostPaths.h"
#include "platform/IniFile.h"
#include "plugin/UZELConsts.h"

#include <dlfcn.h>

#include <cstdint>

namespace crivex {

void NotifyHost(const char *entryName, qint32 pluginId) noexcept
{
    using Notification = void (*)(std::int32_t);
    // The running executable itself; this only takes a reference on it.
    void *host = dlopen(nullptr, RTLD_NOW);
    if (!host)
        return;
    try {
        if (auto entry = reinterpret_cast<Notification>(dlsym(host, entryName)))
            entry(pluginId);
    } catch (...) {
    }
    dlclose(host);
}

// The ini file is opened, read and released again on every call, so a changed setting counts
// at the next start.
QString ReadSupportDatabasePath()
{
    const IniFile ini(IniPath());
    const QString &section = UZELConsts::IniSection;
    if (ini.valueExists(section, UZELConsts::SupportDatabaseKey))
        return ini.readString(section, UZELConsts::SupportDatabaseKey);
    return ini.readString(section, UZELConsts::SupportServerKey, UZELConsts::SupportServerValue)
           + UZELConsts::SupportDatabaseFile;
}

} // namespace crivex
