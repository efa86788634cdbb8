#include "app/HostContract.h"

#include "app/UZELConsts.h"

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

} // namespace crivex
