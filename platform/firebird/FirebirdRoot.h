#pragma once

#include <QString>
#include <QStringList>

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

// Points this process at a private root of its own whose embedded engine opens database files
// only in the given folders (DatabaseAccess = Restrict), so that no statement reaches any other
// file through the engine: no other database by "execute statement ... on external data
// source", no shadow, delta or secondary file elsewhere, no external table (ExternalFileAccess =
// None), no UDF library (UdfAccess = None), no alias and not the system's security database.
// An empty list lets the engine open no file at all. Replaces an inherited FIREBIRD; keeps the
// lock folder the other processes on these databases use. The root sits beside the default one
// and is named after the folders. An Error when a folder's name cannot be written into the
// configuration or the root cannot be built. Call it before the first Firebird call.
void UseConfinedFirebirdRoot(const QStringList &databaseFolders);

// Builds the private root in that folder unless it is already there (safe against other
// processes doing the same) and checks it; sets no variable. UsePrivateFirebirdRoot uses it.
void preparePrivateFirebirdRoot(const QString &folder);

// The installed Firebird's root folder (configuration, messages, intl, plugins), found beside
// the client library this process loaded: Debian keeps it in <that library's folder>/firebird/3.0.
// An Error when it is not there.
QString installedFirebirdRoot();

// The root folder the process uses (the FIREBIRD variable), empty when none is set.
QString firebirdRootFolder();

} // namespace crivex
