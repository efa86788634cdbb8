#include "servers/webserver/SqlService.h"

#include "data/PacketCompression.h"
#include "platform/ClientDataSet.h"
#include "platform/Firebird.h"
#include "servers/common/FormBody.h"

#include <zlib.h>

#include <optional>

namespace crivex::servers {

namespace {

HttpReply errorReply(const QString &message, const QByteArray &outcome, int status = 200)
{
    // Status 200: the client reads the page's message only from a successful answer.
    return HttpReply{status, "text/html; charset=utf-8", ServerErrorPage(message), outcome};
}

HttpReply textReply(const QByteArray &text, const QByteArray &outcome)
{
    return HttpReply{200, "text/plain; charset=utf-8", text, outcome};
}

// Packed at zlib's fastest level: on a local network the time to pack weighs more than the bytes
// it saves.
QByteArray packFast(const QByteArray &packet)
{
    if (quint64(packet.size()) > (quint64(1) << 30))
        throw DataSetError(QStringLiteral("O resultado é grande demais para ser compactado."));
    return CompressPacket(packet, Z_BEST_SPEED);
}

bool isFormRequest(const HttpRequest &request)
{
    return request.contentType.trimmed().toLower().startsWith("application/x-www-form-urlencoded");
}

} // namespace

QByteArray ServerErrorPage(const QString &message)
{
    return QByteArrayLiteral("<HTML><HEAD><meta charset=\"utf-8\"><TITLE>ZEL.Net</TITLE></HEAD><BODY>"
                             "<p align=center><strong><font face=Arial color=#990000 size=6>")
         + escapeHtmlText(message).toUtf8()
         + QByteArrayLiteral("</font></strong></p><p align=center>ZEL.Net</p></BODY></HTML>");
}

SqlService::SqlService(const WebServerOptions &options)
    : options_(options),
      allow_(options.allow.cbegin(), options.allow.cend()),
      pool_(AttachmentPool::Settings{options.poolSize, std::chrono::seconds(options.poolIdleSeconds),
                                     std::chrono::seconds(options.poolMaxAgeSeconds)}),
      watch_(std::chrono::seconds(options.statementSeconds))
{
}

bool SqlService::allowed(const QString &database) const
{
    return allow_.contains(database);
}

HttpReply SqlService::handle(const HttpRequest &request)
{
    const QByteArray prefix = '/' + options_.name.toUtf8() + '/';
    const bool isLogin = request.path == prefix + "login";
    const bool isSql = request.path == prefix + "sql";
    if (!isLogin && !isSql)
        return errorReply(QStringLiteral("Caminho desconhecido neste servidor."), "caminho-desconhecido", 404);
    if (request.method != "POST")
        return errorReply(QStringLiteral("Este endereço só aceita requisições POST."), "metodo-invalido", 405);
    try {
        if (!isFormRequest(request))
            throw FormError(QStringLiteral("Requisição inválida: o corpo deve ser um formulário "
                                           "application/x-www-form-urlencoded."));
        const FormBody form = FormBody::parse(request.body);
        return isLogin ? login(form) : sql(form);
    } catch (const FormError &error) {
        return errorReply(error.message(), "requisicao-invalida");
    }
}

HttpReply SqlService::login(const FormBody &form)
{
    const QString database = form.text("db");
    const QString user = form.text("u");
    const QString password = form.text("p");
    if (!allowed(database))
        return errorReply(QStringLiteral("O banco de dados \"%1\" não está liberado neste servidor.").arg(database),
                          "banco-nao-liberado");
    // Without a user name the client library would pick one of its own (the environment, the
    // login of the server's process): that is never the caller's credential.
    if (user.isEmpty())
        return textReply("false", "login-recusado");
    try {
        // A login always asks Firebird; the attachment it makes then serves this user's requests.
        AttachmentPool::Lease lease = pool_.attach(database, user, password);
        return textReply("true", "login-ok");
    } catch (const DatabaseError &) {
        return textReply("false", "login-recusado");
    }
}

HttpReply SqlService::sql(const FormBody &form)
{
    const QString packed = form.text("z", QStringLiteral("false"));
    if (packed != QLatin1String("true") && packed != QLatin1String("false"))
        throw FormError(QStringLiteral("Requisição inválida: o campo z deve ser true ou false."));
    const QString database = form.text("db");
    const QString user = form.text("u");
    const QString password = form.text("p");
    const QString statement = form.text("q");
    if (!allowed(database))
        return errorReply(QStringLiteral("O banco de dados \"%1\" não está liberado neste servidor.").arg(database),
                          "banco-nao-liberado");
    if (user.isEmpty())
        return errorReply(QStringLiteral("Usuário não informado."), "sem-usuario");
    if (statement.trimmed().isEmpty())
        return errorReply(QStringLiteral("Comando SQL não informado."), "sem-comando");

    try {
        AttachmentPool::Lease lease = pool_.acquire(database, user, password);
        std::optional<FbTransaction> transaction;
        try {
            transaction.emplace(lease.attachment());
        } catch (const DatabaseError &error) {
            // A kept attachment whose server went away: nothing ran yet, so a new one may try.
            if (!error.connectionLost() || !lease.reused())
                throw;
            lease.discard();
            lease = pool_.attach(database, user, password);
            transaction.emplace(lease.attachment());
        }

        StatementWatch::Guard guard(watch_, lease.attachment());
        try {
            HttpReply reply;
            {
                FbStatement prepared(*transaction, statement);
                if (prepared.type() != StatementType::Other) {
                    ClientDataSet rows;
                    prepared.fetchAll(rows);
                    if (transaction->active())
                        transaction->commit();
                    const QByteArray packet = rows.saveToBytes();
                    reply = HttpReply{200, "application/octet-stream",
                                      packed == QLatin1String("true") ? packFast(packet) : packet, "linhas"};
                } else {
                    const quint64 count = prepared.execute();
                    if (transaction->active())
                        transaction->commit();
                    reply = textReply(QStringLiteral("OK: %1 linha(s) afetada(s).").arg(count).toUtf8(), "executado");
                }
            }
            if (guard.cancelled())
                lease.discard(); // a cancel that came as the work ended must not hit the next request
            return reply;
        } catch (const Error &error) {
            const auto *database = dynamic_cast<const DatabaseError *>(&error);
            const bool cancelled = guard.cancelled();
            transaction.reset(); // rolls back
            if (cancelled || (database && database->connectionLost()))
                lease.discard();
            if (cancelled)
                return errorReply(QStringLiteral("O comando excedeu o tempo máximo de %1 segundo(s) e foi cancelado.")
                                      .arg(options_.statementSeconds),
                                  "cancelado");
            return errorReply(error.message(), "erro-sql");
        }
    } catch (const DatabaseError &error) {
        return errorReply(error.message(), "erro-banco");
    }
}

} // namespace crivex::servers
