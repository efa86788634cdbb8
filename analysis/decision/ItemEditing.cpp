#include "analysis/decision/ItemEditing.h"

#include "analysis/core/AnalysisContext.h"
#include "data/TransactionScope.h"
#include "platform/dataset/ClientDataSet.h"

#include <QStringList>

namespace crivex {

namespace {

const QStringList ChangeItemSql{
    QStringLiteral("UPDATE PEDIDOS_PRODUTOS"),
    QStringLiteral("SET QUANTIDADE =:xQUANTIDADE"),
    QStringLiteral("WHERE (CODIGO =:xCODIGO) AND (SEQUENCIA=:xSEQUENCIA)"),
    QStringLiteral("AND (TIPO_PAGAMENTO =:xPAGAMENTO) AND (COD_PEDIDO =:xPEDIDO)"),
};

const QStringList DeleteItemSql{
    QStringLiteral("DELETE FROM PEDIDOS_PRODUTOS"),
    QStringLiteral("WHERE (CODIGO =:xCODIGO) AND (SEQUENCIA=:xSEQUENCIA)"),
    QStringLiteral("AND (TIPO_PAGAMENTO =:xPAGAMENTO) AND (COD_PEDIDO =:xPEDIDO)"),
};

const QStringList ReturnStockSql{
    QStringLiteral("UPDATE PRODUTOS"),
    QStringLiteral("SET ESTOQUE_ATUAL =:xESTOQUE_ATUAL + ESTOQUE_ATUAL"),
    QStringLiteral("WHERE CODIGO =:xCODIGO"),
};

const QStringList RecomputeTotalsSql{
    QStringLiteral("UPDATE PEDIDOS_MESTRE"),
    QStringLiteral("SET TOTAL = (SELECT SUM(QUANTIDADE * VALOR_UNITARIO) FROM PEDIDOS_PRODUTOS WHERE COD_PEDIDO =:xPEDIDO),"),
    QStringLiteral("COMISSAO = (SELECT SUM((QUANTIDADE * VALOR_UNITARIO) * (COMISSAO/100)) FROM PEDIDOS_PRODUTOS WHERE COD_PEDIDO =:xPEDIDO)"),
    QStringLiteral("WHERE PEDIDO =:xPEDIDO"),
};

TKovaIBQuery &statement(const BranchAccess &access, const QStringList &lines)
{
    TKovaIBQuery &query = access.Qry_Geral;
    query.Close();
    query.SQL().clear();
    for (const QString &line : lines)
        query.SQL().add(line);
    return query;
}

void setItemKey(TKovaIBQuery &query, const EditedItem &item)
{
    query.ParamByName(QStringLiteral("xCODIGO")).setAsInteger(item.code);
    query.ParamByName(QStringLiteral("xSEQUENCIA")).setAsInteger(item.sequence);
    query.ParamByName(QStringLiteral("xPAGAMENTO")).setAsString(item.payment);
    query.ParamByName(QStringLiteral("xPEDIDO")).setAsInteger(item.order);
}

void returnStock(const BranchAccess &access, qint32 released, qint32 product)
{
    TKovaIBQuery &query = statement(access, ReturnStockSql);
    query.ParamByName(QStringLiteral("xESTOQUE_ATUAL")).setAsInteger(released);
    query.ParamByName(QStringLiteral("xCODIGO")).setAsInteger(product);
    query.ExecSQL();
}

void recomputeTotals(const BranchAccess &access, qint32 order)
{
    TKovaIBQuery &query = statement(access, RecomputeTotalsSql);
    query.ParamByName(QStringLiteral("xPEDIDO")).setAsInteger(order);
    query.ExecSQL();
}

} // namespace

EditedItem EditedItem::current(const ClientDataSet &items)
{
    auto value = [&](const char *name) -> const Field & { return items.fieldByName(QLatin1String(name)); };
    EditedItem item;
    item.branchDb = value("DBCD").asString();
    item.order = value("PEDIDO").asInteger();
    item.code = value("CODIGO").asInteger();
    item.reference = value("CODIGO_REFERENCIA").asInteger();
    item.sequence = value("SEQUENCIA").asInteger();
    item.payment = value("PAGTO").asString();
    item.quantity = value("QUANTIDADE").asInteger();
    item.codDH = value("CODDH").asString();
    return item;
}

std::optional<qint32> ReducedQuantity(Currency value, qint32 current)
{
    if (value <= Currency() || value >= Currency::fromScaled(qint64(current) * Currency::Scale))
        return std::nullopt;
    const qint64 whole = value.scaled() / Currency::Scale;
    const qint64 rest = value.scaled() % Currency::Scale;
    const qint64 half = Currency::Scale / 2;
    const bool up = rest > half || (rest == half && whole % 2 != 0);
    return qint32(whole + (up ? 1 : 0));
}

// The statements of one edit share one transaction: a failure in the middle must not leave
// stock returned for an item that kept its quantity, or an order total that no longer adds up.
void ChangeItemQuantity(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item,
                        qint32 quantity)
{
    access.connectBranch(item.branchDb, credentials);
    TransactionScope transaction(access.Tr_Geral);
    TKovaIBQuery &change = statement(access, ChangeItemSql);
    change.ParamByName(QStringLiteral("xQUANTIDADE")).setAsInteger(quantity);
    setItemKey(change, item);
    change.ExecSQL();
    returnStock(access, item.quantity - quantity, item.reference);
    recomputeTotals(access, item.order);
    transaction.commit();
}

void DeleteItem(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item)
{
    access.connectBranch(item.branchDb, credentials);
    TransactionScope transaction(access.Tr_Geral);
    TKovaIBQuery &remove = statement(access, DeleteItemSql);
    setItemKey(remove, item);
    remove.ExecSQL();
    returnStock(access, item.quantity, item.code);
    recomputeTotals(access, item.order);
    transaction.commit();
}

} // namespace crivex
