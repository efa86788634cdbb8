#pragma once

#include <QString>

namespace crivex {

// The folder the host program runs from (cache folder, error log, memo working file live
// below it): the setting ZEL_HOST_DIR when set, else the running executable's folder.
// No trailing separator.
QString HostFolder();

// The host's ini file: the setting ZEL_INI when set, else "ZEL.ini" in the host folder.
QString IniPath();

} // namespace crivex
