#pragma once

#include "servers/common/ServiceOptions.h"
#include "servers/memo/MemoOptions.h"

#include <QString>
#include <QStringList>

namespace crivex::servers {

struct WebServerOptions {
    ServiceOptions service;
    QString name = QStringLiteral("vidaveradudar.dll"); // the first path segment of every request
    QStringList allow;          // the connection strings (or aliases) it may attach to
    int poolSize = 4;           // idle attachments kept per database and user
    int poolIdleSeconds = 300;  // an idle attachment is detached after this long
    int poolMaxAgeSeconds = 60; // no attachment serves a request once this old (from its attachment)
    int statementSeconds = 60;  // the longest a statement may run; 0 for no limit
    int maxAttachments = 200;   // attachments open at once, idle and in use, in all
    int maxUsers = 100;         // distinct users holding attachments at once
    int maxAnswerMb = 256;      // the largest result a statement may answer with
    QString memoStorage;        // when set, the memo service's paths are served too, from this folder
    MemoLimits memoLimits;      // what that folder takes
    QString usersFile;          // the logins checked by the server itself on the embedded engine
    int passwordChecks = 4;     // password checks (Argon2id, 19 MiB each) running at once at most
    bool noAuth = false;        // the embedded engine without a users file: any password passes
    QString addUser;            // instead of serving: add this user to the users file and end
    bool addUserAdmin = false;  // the added user may use an administrator's name or rights
};

using WebServerCommandLine = CommandLine<WebServerOptions>;

// The allow list's database files on the embedded engine: the only files the service's engine
// may open. Entries on a Firebird server are none of them (that server's own DatabaseAccess
// bounds them), nor are names without a folder.
QStringList embeddedDatabaseFiles(const QStringList &allow);
// Whether an entry of the allow list names a Firebird server.
bool allowsServers(const QStringList &allow);

// The command line of zel-webserver (the arguments after the program name). A UsageError when
// it cannot be used; --help only fills helpText.
WebServerCommandLine parseWebServerCommandLine(const QStringList &arguments);

} // namespace crivex::servers
