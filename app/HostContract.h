#pragma once

#include <QString>

namespace crivex {

// Calls the host executable's export of that name (SetLibOpen or ResetLibOpen) with the plug-in
// id. The entry is looked up in the running executable; a host without it, or any failure on
// the way, is ignored without a word.
void NotifyHost(const char *entryName, qint32 pluginId) noexcept;

} // namespace crivex
