#pragma once

#include "servers/common/HttpService.h"
#include "servers/webserver/AttachmentPool.h"
#include "servers/webserver/StatementWatch.h"
#include "servers/webserver/WebServerOptions.h"

#include <QSet>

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
class SqlService {
public:
    explicit SqlService(const WebServerOptions &options);

    HttpReply handle(const HttpRequest &request);

    AttachmentPool &pool() { return pool_; }
    // The service stops: running statements are cancelled (and answered with the error page),
    // as is any that starts from now on.
    void stop();

private:
    HttpReply login(const FormBody &form);
    HttpReply sql(const FormBody &form);
    HttpReply runStatement(AttachmentPool::Lease &lease, const QString &statement, bool compressed);
    bool allowed(const QString &database) const;
    quint64 maxAnswerBytes() const;

    WebServerOptions options_;
    QSet<QString> allow_;
    AttachmentPool pool_;
    StatementWatch watch_;
};

} // namespace crivex::servers
