#pragma once

#include "servers/common/HttpService.h"
#include "servers/webserver/AttachmentPool.h"
#include "servers/webserver/StatementWatch.h"
#include "servers/webserver/UsersFile.h"
#include "servers/webserver/WebServerOptions.h"

#include <QHash>
#include <QSet>

#include <memory>

namespace crivex::servers {

class FormBody;

// The error page our clients recognise by its title; the message sits between the markers they
// read it from, with &, < and > written as entities.
QByteArray ServerErrorPage(const QString &message);

// The requests of the multi-tier SQL server:
//   POST /<name>/login  db, u, p      -> "true" or "false"
//   POST /<name>/sql    z, db, u, p, q -> a data packet for a statement with rows (packed when
//                                        z=true), a short text for any other statement, the
//                                        error page for any failure.
// Only the databases of the allow list are attached to. Every statement runs in a transaction
// of its own that is committed when it succeeds and rolled back when it fails. A result larger
// than the answer limit (--max-answer-mb) answers the error page instead of growing in memory.
// With a users file, a database of the embedded engine is attached to only after the server
// itself checked the user's password, under the user's own name, never as an administrator
// unless the file says so; a database on a Firebird server checks its own logins.
class SqlService {
public:
    // attachAs: what to attach to for an entry of the allow list (the confined engine's alias of
    // a file); an entry not in it is attached to as it is written.
    explicit SqlService(const WebServerOptions &options, QHash<QString, QString> attachAs = {});

    HttpReply handle(const HttpRequest &request);
    // The user a request's form names, as Firebird reads the name (the raw name when no users
    // file could hold it); empty when it names none.
    static QByteArray requester(const HttpRequest &request);

    AttachmentPool &pool() { return pool_; }
    // The service stops: running statements are cancelled (and answered with the error page),
    // as is any that starts from now on.
    void stop();

private:
    HttpReply login(const FormBody &form);
    HttpReply sql(const FormBody &form, AnswerBudget *budget);
    HttpReply runStatement(AttachmentPool::Lease &lease, const QString &statement, bool compressed);
    bool allowed(const QString &database) const;
    bool checksLogins(const QString &database) const;
    QString target(const QString &database) const;
    // The name to attach under once the server's own check let the user in; a LoginRefused when
    // it did not.
    WebUser admit(const QString &user, const QString &password);
    // A new attachment for the request, refused when the user holds rights of an administrator
    // in that database that the users file does not grant.
    AttachmentPool::Lease attachFor(const QString &database, const WebUser &user, const QString &password);
    AttachmentPool::Lease leaseFor(const QString &database, const QString &user, const QString &password);
    quint64 maxAnswerBytes() const;

    WebServerOptions options_;
    QSet<QString> allow_;
    QHash<QString, QString> attachAs_;
    std::unique_ptr<UsersFile> users_;
    AttachmentPool pool_;
    StatementWatch watch_;
};

} // namespace crivex::servers
