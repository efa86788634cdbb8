/*
 * Changes or deletes one order item in its branch and reports what came of it. ChangeItemQuantity
 * and DeleteItem differ only in their statement, their inputs and the quantity they expect to
 * find; runEdit does the rest for both. It connects the branch, runs the block made by itemBody,
 * and turns the answered row into an ItemEditOutcome, which ItemChangedMessage puts into words.
 * The inputs, the body and the returned columns agree only by name, so they have to change
 * together.
 */
#include "analysis/decision/ItemEditing.h"

#include "analysis/core/AnalysisContext.h"
#include "analysis/decision/WriteBlock.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Errors.h"

#include <QStringList>

namespace crivex {

namespace {

// The block's answer row; runEdit reads both columns by these names. QUANTIDADE_ATUAL stays null
// unless the body's ELSE finds the row.
const QString ItemReturns = QStringLiteral("RESULTADO VARCHAR(12), QUANTIDADE_ATUAL INTEGER");

// The row is the one the grid showed only while it still has the quantity the grid showed: then,
// and only then, the stock gets the released quantity back and the order's totals are computed
// again; otherwise nothing is written and the row's quantity now comes back (null when it is
// gone). A row another transaction is writing answers EM_USO, with nothing written.
QString itemBody(const QString &itemStatement)
{
    // RESULTADO starts as ALTERADO, so a guard that matches no row already has its answer. The
    // sums run after the item statement in the same transaction and therefore count the item as
    // just changed or deleted. The WHEN handler belongs to the inner BEGIN...END: a conflict at
    // any of its statements undoes what that inner block did, the item included, and the SUSPEND
    // outside it still sends the row.
    return QStringList{
        QStringLiteral("RESULTADO = 'ALTERADO';"),
        QStringLiteral("BEGIN"),
        QStringLiteral("  ") + itemStatement,
        QStringLiteral("    WHERE (CODIGO = :XCODIGO) AND (SEQUENCIA = :XSEQUENCIA) AND (TIPO_PAGAMENTO = :XPAGAMENTO)"),
        QStringLiteral("      AND (COD_PEDIDO = :XPEDIDO) AND (QUANTIDADE = :XMOSTRADA);"),
        QStringLiteral("  IF (ROW_COUNT = 1) THEN"),
        QStringLiteral("  BEGIN"),
        QStringLiteral("    UPDATE PRODUTOS SET ESTOQUE_ATUAL = :XDEVOLVIDA + ESTOQUE_ATUAL WHERE CODIGO = :XPRODUTO;"),
        QStringLiteral("    UPDATE PEDIDOS_MESTRE"),
        QStringLiteral("      SET TOTAL = (SELECT SUM(QUANTIDADE * VALOR_UNITARIO) FROM PEDIDOS_PRODUTOS WHERE COD_PEDIDO = :XPEDIDO),"),
        QStringLiteral("      COMISSAO = (SELECT SUM((QUANTIDADE * VALOR_UNITARIO) * (COMISSAO/100)) FROM PEDIDOS_PRODUTOS "
                       "WHERE COD_PEDIDO = :XPEDIDO)"),
        QStringLiteral("      WHERE PEDIDO = :XPEDIDO;"),
        QStringLiteral("    RESULTADO = 'GRAVADO';"),
        QStringLiteral("  END"),
        QStringLiteral("  ELSE"),
        QStringLiteral("    SELECT QUANTIDADE FROM PEDIDOS_PRODUTOS"),
        QStringLiteral("      WHERE (CODIGO = :XCODIGO) AND (SEQUENCIA = :XSEQUENCIA) AND (TIPO_PAGAMENTO = :XPAGAMENTO)"),
        QStringLiteral("        AND (COD_PEDIDO = :XPEDIDO)"),
        QStringLiteral("      INTO :QUANTIDADE_ATUAL;"),
        QStringLiteral("  WHEN GDSCODE DEADLOCK, GDSCODE UPDATE_CONFLICT, GDSCODE LOCK_CONFLICT DO"),
        QStringLiteral("    RESULTADO = 'EM_USO';"),
        QStringLiteral("END"),
        QStringLiteral("SUSPEND;"),
    }.join(u'\n');
}

// Supplies every X variable that itemBody and the two item statements read. XMOSTRADA is the
// guard's shown quantity, while XQUANTIDADE is read only by the UPDATE of a changed quantity.
QList<BlockInput> itemInputs(const EditedItem &item, qint32 quantity, qint32 released, qint32 product)
{
    const QString integer = QStringLiteral("INTEGER");
    return {
        {QStringLiteral("XCODIGO"), integer, item.code},
        {QStringLiteral("XSEQUENCIA"), integer, item.sequence},
        {QStringLiteral("XPAGAMENTO"), QStringLiteral("VARCHAR(1)"), item.payment},
        {QStringLiteral("XPEDIDO"), integer, item.order},
        {QStringLiteral("XMOSTRADA"), integer, item.quantity},
        {QStringLiteral("XQUANTIDADE"), integer, quantity},
        {QStringLiteral("XDEVOLVIDA"), integer, released},
        {QStringLiteral("XPRODUTO"), integer, product},
    };
}

// wanted: the quantity the edit asks for, nothing for a deletion.
ItemEditOutcome runEdit(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item,
                        const QList<BlockInput> &inputs, const QString &itemStatement, std::optional<qint32> wanted)
{
    // Qry_Geral has to point at the item's branch before the block opens. This stands outside the
    // try because a failure here comes before the block is sent, so it is thrown and not reported
    // as Unanswered.
    access.connectBranch(item.branchDb, credentials);
    try {
        OpenWriteBlock(access, inputs, ItemReturns, itemBody(itemStatement));
    } catch (...) {
        if (!AnswerLost(std::current_exception()))
            throw;
        ItemEditOutcome lost;
        lost.result = ItemEditResult::Unanswered;
        lost.failure = ErrorText(std::current_exception());
        return lost;
    }
    TKovaIBQuery &row = access.Qry_Geral;
    const QString result = row.fieldByName(QStringLiteral("RESULTADO")).asString();
    const Field &now = row.fieldByName(QStringLiteral("QUANTIDADE_ATUAL"));
    ItemEditOutcome outcome;
    if (result == QLatin1String("GRAVADO"))
        outcome.result = ItemEditResult::Written;
    else if (result == QLatin1String("ALTERADO"))
        outcome.result = ItemEditResult::Changed;
    else if (result == QLatin1String("EM_USO"))
        outcome.result = ItemEditResult::Busy;
    else
        throw DataSetError(QStringLiteral("O banco da filial respondeu um resultado desconhecido: \"%1\".").arg(result));
    // A null leaves quantityNow empty instead of turning into a quantity of 0; for a Changed
    // result, empty means that the row is gone.
    if (!now.isNull())
        outcome.quantityNow = now.asInteger();
    // Compares two optionals. A change to 3 that finds 3 matches, and so does a deletion that
    // finds no row, empty against empty. A change to 3 that finds no row stays Changed with no
    // quantity, which is told as an item deleted by another analysis.
    if (outcome.result == ItemEditResult::Changed && outcome.quantityNow == wanted)
        outcome.result = ItemEditResult::AlreadyThat;
    return outcome;
}

} // namespace

EditedItem EditedItem::current(const ClientDataSet &items)
{
    // CODDH, DBCD and the key fields are read by their dataset names, and the result holds its own
    // values, so it no longer depends on which row is current.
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
    // Both ends are excluded: for a current quantity of 5, neither 0 nor 5 is accepted. The cast
    // widens current before the multiplication, which could overflow 32 bits.
    if (value <= Currency() || value >= Currency::fromScaled(qint64(current) * Currency::Scale))
        return std::nullopt;
    const qint64 whole = value.scaled() / Currency::Scale;
    const qint64 rest = value.scaled() % Currency::Scale;
    const qint64 half = Currency::Scale / 2;
    // Rounds on the scaled integer, without floating point: 2.5 has an even whole part and stays
    // 2, 3.5 goes up to 4, 2.6 goes up to 3. The value is positive here, so the remainder is never
    // negative, and the result cannot exceed current, so it fits the qint32.
    const bool up = rest > half || (rest == half && whole % 2 != 0);
    return qint32(whole + (up ? 1 : 0));
}

ItemEditOutcome ChangeItemQuantity(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item,
                                   qint32 quantity)
{
    // The stock gets the difference: from 10 down to 4, 6 are released, to the product in
    // item.reference.
    return runEdit(access, credentials, item, itemInputs(item, quantity, item.quantity - quantity, item.reference),
                   QStringLiteral("UPDATE PEDIDOS_PRODUTOS SET QUANTIDADE = :XQUANTIDADE"), quantity);
}

ItemEditOutcome DeleteItem(const BranchAccess &access, const TIBDatabase &credentials, const EditedItem &item)
{
    // The shown quantity is released whole, to the product in item.code; the guard makes sure the
    // deleted row still held exactly that much. The 0 only fills XQUANTIDADE, which the DELETE
    // does not read.
    return runEdit(access, credentials, item, itemInputs(item, 0, item.quantity, item.code),
                   QStringLiteral("DELETE FROM PEDIDOS_PRODUTOS"), std::nullopt);
}

QString ItemChangedMessage(const ItemEditOutcome &outcome)
{
    // Returns early because the closing sentence, that nothing was written, cannot be claimed when
    // the answer was lost. Not meant for Written, which would fall through to the wording for a
    // deleted item; afterEdit leaves that result out.
    if (outcome.result == ItemEditResult::Unanswered)
        return QStringLiteral("A filial não respondeu depois de receber a alteração do item: ela pode ter sido gravada "
                              "ou não. Os itens serão carregados de novo para conferir.\n\n%1")
            .arg(outcome.failure);
    QString what;
    if (outcome.result == ItemEditResult::AlreadyThat)
        what = outcome.quantityNow ? QStringLiteral("O item já está com a quantidade %1.").arg(*outcome.quantityNow)
                                   : QStringLiteral("O item já não está no pedido.");
    else if (outcome.result == ItemEditResult::Busy)
        what = QStringLiteral("Outra análise está alterando esse item neste momento.");
    else if (outcome.quantityNow)
        what = QStringLiteral("O item foi alterado por outra análise desde que a lista foi carregada: a quantidade agora é %1.")
                   .arg(*outcome.quantityNow);
    else
        what = QStringLiteral("O item não está mais no pedido: outra análise o excluiu.");
    return what + QStringLiteral(" Nada foi gravado; os itens foram carregados de novo.");
}

} // namespace crivex
