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

// Points this process at a private root of its own whose embedded engine opens only the given
// database files, each by an alias of the root's databases.conf (DatabaseAccess = None), so that
// no statement reaches any other file through the engine: no other database of their folders, no
// shadow, delta or secondary file, no external table (ExternalFileAccess = None), no UDF library
// (UdfAccess = None), no UDR module (the root's plugins.conf points UDR at an empty folder of
// its own) and not the system's security database. Only the embedded provider is loaded unless
// remoteServers (an allowed entry names a Firebird server) adds the remote one. Replaces an
// inherited FIREBIRD; keeps the lock folder the other processes on these databases use. The root
// sits beside the default one and is named after what it allows. Returns each file's alias, in
// the order given: attach by it. An Error when a file's name cannot be written into the
// configuration or the root cannot be built. Call it before the first Firebird call.
QStringList UseConfinedFirebirdRoot(const QStringList &databaseFiles, bool remoteServers);
// The folder of that root (whether it exists or not).
QString confinedFirebirdRoot(const QStringList &databaseFiles, bool remoteServers);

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
