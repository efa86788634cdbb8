#include "analysis/decision/Decision.h"

#include "analysis/core/AnalysisContext.h"
#include "data/TransactionScope.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "platform/system/Errors.h"
#include "platform/system/Formats.h"

namespace crivex {

namespace {

const QString Cancelled = QStringLiteral("CANCELADO");
const QString Approved = QStringLiteral("APTO");

const QString HandheldStatusSql = QStringLiteral("UPDATE PEDIDOS_PALM SET STATUS =:XSTATUS WHERE PEDIDO =:XPEDIDO");
const QString HandheldReapprovalSql =
    QStringLiteral("UPDATE PEDIDOS_PALM SET STATUS =:XSTATUS, LANCADO =:XLANCADO WHERE PEDIDO =:XPEDIDO");
const QString HeaderSqlFirst = QStringLiteral("UPDATE PEDIDOS_MESTRE SET STATUS = :xSTATUS, AUTORIZACAO =:xAUTORIZACAO");
const QString HeaderSqlSecond = QStringLiteral("WHERE PEDIDO = :xPEDIDO");
// Touches the header only while it still has the status the window read: the row stays locked
// by this transaction, so a second analyst's decision cannot slip in between.
const QString HeaderGuardSql = QStringLiteral(
    "UPDATE PEDIDOS_MESTRE SET STATUS = STATUS WHERE PEDIDO = :xPEDIDO AND COALESCE(STATUS, '') = :xSTATUS");
const QString HeaderNowSql =
    QStringLiteral("SELECT STATUS, AUTORIZACAO FROM PEDIDOS_MESTRE WHERE PEDIDO = :xPEDIDO");

// One statement on Qry_Geral in the running transaction, its parameters by position.
void run(const BranchAccess &access, const QStringList &lines, const QVariantList &values)
{
    TKovaIBQuery &query = access.Qry_Geral;
    query.Close();
    query.SQL().clear();
    for (const QString &line : lines)
        query.SQL().add(line);
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].typeId() == QMetaType::Int)
            query.Params()[i].setAsInteger(values[i].toInt());
        else
            query.Params()[i].setAsString(values[i].toString());
    }
    query.ExecSQL();
}

KeyOutcome headerNow(const BranchAccess &access, qint32 order)
{
    TKovaIBQuery &query = access.prepareGeral(HeaderNowSql);
    query.Params()[0].setAsInteger(order);
    query.Open();
    KeyOutcome now;
    now.found = !query.isEmpty();
    if (now.found) {
        now.status = query.fieldByName(QStringLiteral("STATUS")).asString();
        now.authorisation = query.fieldByName(QStringLiteral("AUTORIZACAO")).asString();
    }
    return now;
}

// The guard found nothing to touch: its transaction ends before the order is read again.
KeyOutcome headerNowAfter(TransactionScope &transaction, const BranchAccess &access, qint32 order)
{
    transaction.commit();
    return headerNow(access, order);
}

bool stillAsRead(const KeyOutcome &now, const QString &orderStatus)
{
    return now.found && now.status == orderStatus;
}

} // namespace

OrderKeyParts SplitOrderKey(const QString &key)
{
    const qsizetype bar = key.indexOf(u'|');
    bool ok = false;
    const qint32 order = key.left(bar).trimmed().toInt(&ok);
    if (!ok || bar < 0)
        throw DataSetError(QStringLiteral("Chave de pedido inválida: \"%1\".").arg(key));
    return OrderKeyParts{order, key.mid(bar + 1).trimmed()};
}

QString AuthorisationText(Decision decision, const QString &orderStatus, const QString &user, const QString &text)
{
    if (decision == Decision::NaoApto)
        return text + QStringLiteral(" - CANCELADO POR: ") + user;
    return (orderStatus == Cancelled ? QStringLiteral("REAUTORIZADO POR: ") : QStringLiteral("AUTORIZADO POR: ")) +
           user + QStringLiteral(" |M| ") + text;
}

bool IsBlankReason(const QString &reason)
{
    for (const QChar c : reason)
        if (c.unicode() > u' ')
            return false;
    return true;
}

QStringList MemoNoteLines(Decision decision, qint32 order, const QString &user, const QString &text,
                          const QDateTime &when)
{
    const QString stamp = shortDateText(when.date()) + u' ' + longTimeText(when.time());
    const bool apto = decision == Decision::Apto;
    return {QString(), QString(),
            (apto ? QStringLiteral("OBSERVAÇÕES DA LIBERAÇÃO: PEDIDO: ")
                  : QStringLiteral("MOTIVO DE CANCELAMENTO DO PEDIDO: ")) +
                QString::number(order) + QStringLiteral(" DATA: ") + stamp,
            text, (apto ? QStringLiteral("LIBERADO POR: ") : QStringLiteral("CANCELADO POR: ")) + user};
}

KeyOutcome WriteDecision(const BranchAccess &access, const TIBDatabase &credentials, const OrderKeyParts &key,
                         Decision decision, const QString &orderStatus, const QString &text)
{
    access.connectBranch(key.branchDb, credentials);
    const QString user = ParamListValue(access.DB1.Params(), QStringLiteral("user_name"));
    const bool web = access.Qry_Geral.webWay();
    // The web server runs each statement in a transaction of its own: the check can only come
    // before the writes there.
    if (web) {
        KeyOutcome now = headerNow(access, key.order);
        if (!stillAsRead(now, orderStatus))
            return now;
    }
    {
        TransactionScope transaction(access.Tr_Geral);
        if (!web) {
            run(access, {HeaderGuardSql}, {key.order, orderStatus});
            if (access.Qry_Geral.RowsAffected() == 0)
                return headerNowAfter(transaction, access, key.order);
        }
        if (decision == Decision::Apto) {
            if (orderStatus == Cancelled)
                run(access, {HandheldReapprovalSql}, {Approved, ZELConsts::No, key.order});
            else
                run(access, {HandheldStatusSql}, {Approved, key.order});
            run(access, {HeaderSqlFirst, HeaderSqlSecond},
                {Approved, AuthorisationText(decision, orderStatus, user, text), key.order});
            run(access, {QStringLiteral("execute procedure p_atualizar_vendedor_cliente(%1)").arg(key.order)}, {});
        } else {
            run(access, {HandheldStatusSql}, {QStringLiteral("EXCLUIR"), key.order});
            run(access, {HeaderSqlFirst, HeaderSqlSecond},
                {Cancelled, AuthorisationText(decision, orderStatus, user, text), key.order});
            const std::optional<QVariant> remove =
                ReadCacheValue(ZELConsts::ConfigurationFile, ZELConsts::ExcluirCanceladoAnalise, QString());
            if (remove && remove->toString() == ZELConsts::Yes)
                run(access, {QStringLiteral("execute procedure excluir_pedido(current_date, %1)").arg(key.order)}, {});
        }
        transaction.commit();
        KeyOutcome done;
        done.written = true;
        return done;
    }
}

QString ChangedOrderMessage(qint32 order, const KeyOutcome &outcome)
{
    if (!outcome.found)
        return QStringLiteral("O pedido %1 não existe mais na filial: outra análise o excluiu. "
                              "Nada foi gravado nesse pedido.")
            .arg(order);
    return QStringLiteral("O pedido %1 foi alterado por outra análise desde que esta foi aberta: "
                          "está agora com a situação %2 e a autorização \"%3\". Nada foi gravado nesse pedido.")
        .arg(QString::number(order), outcome.status, outcome.authorisation);
}

} // namespace crivex
