#include "orders/StoreDefault.h"

#include "platform/HostPaths.h"
#include "platform/IniFile.h"

namespace crivex {

QString ReadStoreDefault()
{
    const IniFile ini(IniPath());
    return ini.readString(QStringLiteral("General"), QStringLiteral("StoreDefault"),
                          QStringLiteral("VORMEK"));
}

} // namespace crivex
