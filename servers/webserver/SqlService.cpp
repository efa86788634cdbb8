#include "servers/webserver/SqlService.h"

#include "data/PacketCompression.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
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

// A result past the answer's size limit: the statement is stopped and the error page says why.
class AnswerTooLarge : public Error {
public:
    using Error::Error;
};

// How often a fetch looks at the watch.
constexpr std::size_t cancelCheckRows = 64;

// The service's budget for answers in memory has no room for this one now.
class AnswerBudgetFull : public Error {
public:
    using Error::Error;
};

// A login the server's own check refused; the outcome is the log line's word for why.
class LoginRefused : public Error {
public:
    LoginRefused(const QString &message, QByteArray outcome) : Error(message), outcome(std::move(outcome)) {}
    QByteArray outcome;
};

LoginRefused wrongCredentials()
{
    return LoginRefused(QStringLiteral("Usuário ou senha inválidos."), "login-recusado");
}

// Whether the attachment's user is the database's owner or holds the RDB$ADMIN role there:
// either sees and ends every attachment and may change anything.
bool holdsAdministration(FbAttachment &attachment)
{
    FbTransaction transaction(attachment, TransactionOptions{.readOnly = true});
    ClientDataSet rows;
    fetchAll(transaction,
             QStringLiteral("select count(*) from rdb$database where "
                            "exists (select 1 from mon$database where mon$owner = current_user) or "
                            "exists (select 1 from rdb$user_privileges where rdb$relation_name = 'RDB$ADMIN' "
                            "and rdb$privilege = 'M' and rdb$user_type = 8 and rdb$user = current_user)"),
             rows);
    rows.first();
    return rows.fields(0).asInteger() != 0;
}

// Firebird's refusal of an attachment a statement asked for: the server's attachments start at
// the depth where every nested one is refused.
bool refusedNestedAttachment(const DatabaseError &error)
{
    constexpr long tooManyNestedStatements = 335544830; // isc_exec_sql_max_call_exceeded
    return error.code() == tooManyNestedStatements
        || error.message().contains(QLatin1String("Too many recursion levels of EXECUTE STATEMENT"));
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

SqlService::SqlService(const WebServerOptions &options, QHash<QString, QString> attachAs)
    : options_(options),
      allow_(options.allow.cbegin(), options.allow.cend()),
      attachAs_(std::move(attachAs)),
      pool_(AttachmentPool::Settings{options.poolSize, std::chrono::seconds(options.poolIdleSeconds),
                                     std::chrono::seconds(options.poolMaxAgeSeconds), options.maxAttachments,
                                     options.maxUsers}),
      watch_(std::chrono::seconds(options.statementSeconds))
{
    if (!options.usersFile.isEmpty())
        users_ = std::make_unique<UsersFile>(options.usersFile, options.passwordChecks);
}

QString SqlService::target(const QString &database) const
{
    return attachAs_.value(database, database);
}

bool SqlService::checksLogins(const QString &database) const
{
    return users_ && !isRemoteConnection(database);
}

WebUser SqlService::admit(const QString &user, const QString &password)
{
    const std::optional<WebUser> found = users_->verify(user, password);
    if (!found)
        throw wrongCredentials();
    if (!found->admin && isAdministratorName(found->name))
        throw LoginRefused(QStringLiteral("O usuário %1 é administrador e não entra por este servidor.").arg(found->name),
                           "administrador-recusado");
    return *found;
}

AttachmentPool::Lease SqlService::attachFor(const QString &database, const WebUser &user, const QString &password)
{
    AttachmentPool::Lease lease = pool_.attach(database, user.name, password);
    bool administrator = false;
    try {
        administrator = !user.admin && holdsAdministration(lease.attachment());
    } catch (...) {
        lease.discard(); // never kept for another request unchecked
        throw;
    }
    if (administrator) {
        lease.discard();
        throw LoginRefused(QStringLiteral("O usuário %1 tem direitos de administrador neste banco e não entra por este "
                                          "servidor.")
                               .arg(user.name),
                           "administrador-recusado");
    }
    return lease;
}

AttachmentPool::Lease SqlService::leaseFor(const QString &database, const QString &user, const QString &password)
{
    if (!checksLogins(database))
        return pool_.acquire(database, user, password);
    // A kept attachment was made for this very password after the users file accepted it.
    const QString name = canonicalUserName(user);
    if (!name.isEmpty())
        if (std::optional<AttachmentPool::Lease> kept = pool_.reuse(database, name, password))
            return std::move(*kept);
    return attachFor(database, admit(user, password), password);
}

quint64 SqlService::maxAnswerBytes() const
{
    return quint64(options_.maxAnswerMb) * 1024 * 1024;
}

void SqlService::stop()
{
    watch_.cancelAll();
}

bool SqlService::allowed(const QString &database) const
{
    return allow_.contains(database);
}

QByteArray SqlService::requester(const HttpRequest &request)
{
    const QByteArray user = FormBody::field(request.body, "u");
    const QString name = canonicalUserName(QString::fromUtf8(user));
    return name.isEmpty() ? user : name.toUtf8();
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
        return isLogin ? login(form) : sql(form, request.budget);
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
    const QString attachTo = target(database);
    try {
        // A login always checks the password (the users file's or Firebird's); the attachment it
        // makes then serves this user's requests.
        AttachmentPool::Lease lease = checksLogins(database) ? attachFor(attachTo, admit(user, password), password)
                                                             : pool_.attach(attachTo, user, password);
        return textReply("true", "login-ok");
    } catch (const LoginRefused &refused) {
        return textReply("false", refused.outcome);
    } catch (const PoolFull &full) {
        return errorReply(full.message(), "limite-conexoes");
    } catch (const DatabaseError &) {
        return textReply("false", "login-recusado");
    }
}

HttpReply SqlService::sql(const FormBody &form, AnswerBudget *budget)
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

    const QString attachTo = target(database);
    try {
        AttachmentPool::Lease lease = leaseFor(attachTo, user, password);
        std::optional<FbTransaction> transaction;
        try {
            transaction.emplace(lease.attachment());
        } catch (const DatabaseError &error) {
            // A kept attachment whose server went away: nothing ran yet, so a new one may try.
            if (!error.connectionLost() || !lease.reused() || checksLogins(database))
                throw;
            lease.discard();
            lease = pool_.attach(attachTo, user, password);
            transaction.emplace(lease.attachment());
        }

        // Ended before the attachment is given back or detached: the watch may still be
        // sending cancels to it.
        std::optional<StatementWatch::Guard> guard;
        // This answer's share of the memory every answer of the service shares.
        const std::shared_ptr<AnswerBudget::Hold> hold = budget ? budget->hold() : nullptr;
        guard.emplace(watch_, lease.attachment());
        try {
            HttpReply reply;
            {
                FbStatement prepared(*transaction, statement);
                if (prepared.type() != StatementType::Other) {
                    ClientDataSet rows;
                    std::size_t fetched = 0;
                    quint64 rowBytes = 0;
                    // The rows are held in memory until the answer is sent: their size is
                    // counted row by row against this answer's cap and the service's budget
                    // for all answers, and a cancel that came between two fetches still ends
                    // the work.
                    prepared.fetchAll(rows, [&] {
                        ++fetched;
                        if (fetched % cancelCheckRows == 0 && guard->cancelled())
                            throw DatabaseError(QStringLiteral("Comando cancelado."));
                        rowBytes += rows.lastRowBytes();
                        if (rowBytes > maxAnswerBytes())
                            throw AnswerTooLarge(QString());
                        if (hold && !hold->resize(rowBytes))
                            throw AnswerBudgetFull(QString());
                    });
                    if (transaction->active())
                        transaction->commit();
                    const QByteArray packet = rows.saveToBytes();
                    // The rows counted their memory (two bytes a character); the answer writes
                    // UTF-8 (up to three), so it can pass the cap the rows kept to.
                    if (quint64(packet.size()) > maxAnswerBytes())
                        throw AnswerTooLarge(QString());
                    // The rows, the packet and its packed copy are in memory together for a moment.
                    const bool pack = packed == QLatin1String("true");
                    if (hold && !hold->resize(rowBytes + quint64(packet.size()) * (pack ? 2 : 1)))
                        throw AnswerBudgetFull(QString());
                    reply = HttpReply{200, "application/octet-stream", pack ? packFast(packet) : packet, "linhas"};
                } else {
                    const quint64 count = prepared.execute();
                    if (transaction->active())
                        transaction->commit();
                    reply = textReply(QStringLiteral("OK: %1 linha(s) afetada(s).").arg(count).toUtf8(), "executado");
                }
            }
            const bool cancelled = guard->cancelled();
            guard.reset();
            if (cancelled)
                lease.discard(); // a cancel that came as the work ended must not hit the next request
            if (hold) {
                hold->force(quint64(reply.body.size())); // the rows and the packet are gone
                reply.hold = hold;
            }
            return reply;
        } catch (const Error &error) {
            const auto *database = dynamic_cast<const DatabaseError *>(&error);
            const StatementWatch::Reason reason = guard->reason();
            const bool cancelled = reason != StatementWatch::Reason::None;
            guard.reset();
            transaction.reset(); // rolls back
            if (cancelled || (database && database->connectionLost()))
                lease.discard();
            if (reason == StatementWatch::Reason::Stop)
                return errorReply(QStringLiteral("O servidor está sendo encerrado; o comando foi cancelado."), "cancelado");
            if (cancelled)
                return errorReply(QStringLiteral("O comando excedeu o tempo máximo de %1 segundo(s) e foi cancelado.")
                                      .arg(options_.statementSeconds),
                                  "cancelado");
            if (dynamic_cast<const AnswerBudgetFull *>(&error))
                return errorReply(QStringLiteral("O servidor está com respostas demais na memória agora; tente de novo "
                                                 "em instantes."),
                                  "memoria-cheia");
            if (dynamic_cast<const AnswerTooLarge *>(&error))
                return errorReply(QStringLiteral("O resultado do comando passa de %1 MB, o máximo deste servidor; "
                                                 "restrinja a consulta.")
                                      .arg(options_.maxAnswerMb),
                                  "resposta-grande");
            if (database && refusedNestedAttachment(*database))
                return errorReply(QStringLiteral("Este servidor não deixa um comando abrir outra conexão (execute "
                                                 "statement em outro banco, servidor ou como outro usuário).\n%1")
                                      .arg(error.message()),
                                  "conexao-aninhada");
            return errorReply(error.message(), "erro-sql");
        }
    } catch (const LoginRefused &refused) {
        return errorReply(refused.message(), refused.outcome);
    } catch (const PoolFull &full) {
        return errorReply(full.message(), "limite-conexoes");
    } catch (const DatabaseError &error) {
        // No attachment to work on (the server is down, the login was refused): say so before
        // Firebird's own text.
        return errorReply(QStringLiteral("Não foi possível conectar ao banco de dados \"%1\".\n%2").arg(database, error.message()),
                          "erro-banco");
    }
}

} // namespace crivex::servers
