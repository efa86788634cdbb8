#pragma once

#include <QString>

namespace crivex {

// Points this process at a private Firebird root whose firebird.conf runs the embedded engine
// in SuperClassic mode, so that several processes (ours, isql-fb) can open one database file at
// once. Everything else in the root links to the installed Firebird files, which are never
// changed. Sets FIREBIRD to the root and FIREBIRD_LOCK to a private lock folder beside it,
// unless FIREBIRD is already set. Call it before the first Firebird call of the process; later
// calls do nothing. The root is built once and shared by every process that uses the same
// folder: by default the setting CRIVEX_FIREBIRD_ROOT, else $XDG_RUNTIME_DIR (or /tmp) plus
// "/crivex-firebird-<uid>". A root folder that is not ours, or a failure to build it, is an
// Error.
void UsePrivateFirebirdRoot(const QString &folder = {});

// Builds the private root in that folder unless it is already there (safe against other
// processes doing the same) and checks it; sets no variable. UsePrivateFirebirdRoot uses it.
void preparePrivateFirebirdRoot(const QString &folder);

// The root folder the process uses (the FIREBIRD variable), empty when none is set.
QString firebirdRootFolder();

} // namespace crivex
