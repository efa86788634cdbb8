#pragma once

#include <QIcon>

namespace crivex::host {

// The host's own icon list, which the plug-in names entries of by index.
inline constexpr int HostIconCount = 31;

// The icon at index 0..HostIconCount-1; a null icon for any other index.
QIcon HostIcon(int index);

} // namespace crivex::host
