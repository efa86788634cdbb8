/*
 * Turns a body and its inputs into an EXECUTE BLOCK, runs it, and tells afterwards whether a
 * failed one may have run. OpenWriteBlock asks the query which way it connects and has
 * BuildWriteBlock make the matching text, while a RawStatement holds the query's settings until
 * the row is open. AnswerLost is for callers that catch what OpenWriteBlock throws.
 */
#include "analysis/decision/WriteBlock.h"

#include "analysis/core/AnalysisContext.h"
#include "platform/firebird/SqlText.h"
#include "platform/system/Errors.h"

#include <QStringList>

namespace crivex {

namespace {

QString literal(const QVariant &value)
{
    // Tested first, so a null integer becomes NULL and not 0.
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
        return QString::number(value.toLongLong());
    return SqlTextExpression(value.toString());
}

// Qry_Geral as a write block needs it: its text as written, and the outcome as data (only a
// packet read whole says what the block did); as every other statement needs it again however
// the block ended.
class RawStatement {
public:
    explicit RawStatement(TKovaIBQuery &query) : query_(query)
    {
        query_.setParamCheck(false);
        query_.setServerFailures(TZELAppDataSet::ServerFailures::Raised);
    }
    ~RawStatement()
    {
        query_.setServerFailures(TZELAppDataSet::ServerFailures::Shown);
        query_.setParamCheck(true);
    }
    RawStatement(const RawStatement &) = delete;
    RawStatement &operator=(const RawStatement &) = delete;

private:
    TKovaIBQuery &query_;
};

} // namespace

// An input XPEDIDO of 1520 becomes "XPEDIDO INTEGER = ?" with 1520 bound on the direct way, and
// "DECLARE VARIABLE XPEDIDO INTEGER;" plus "XPEDIDO = 1520;" on the web way. The web way loops
// twice because declarations must all come before BEGIN.
WriteBlockText BuildWriteBlock(bool webWay, const QList<BlockInput> &inputs, const QString &returns,
                               const QString &body)
{
    WriteBlockText block;
    QStringList lines;
    if (webWay) {
        lines << QStringLiteral("EXECUTE BLOCK") << QStringLiteral("RETURNS (%1)").arg(returns) << QStringLiteral("AS");
        for (const BlockInput &input : inputs)
            lines << QStringLiteral("DECLARE VARIABLE %1 %2;").arg(input.name, input.type);
        lines << QStringLiteral("BEGIN");
        for (const BlockInput &input : inputs)
            lines << QStringLiteral("%1 = %2;").arg(input.name, literal(input.value));
    } else {
        QStringList parameters;
        for (const BlockInput &input : inputs) {
            parameters << QStringLiteral("%1 %2 = ?").arg(input.name, input.type);
            block.boundValues << input.value;
        }
        lines << QStringLiteral("EXECUTE BLOCK (%1)").arg(parameters.join(QStringLiteral(", ")))
              << QStringLiteral("RETURNS (%1)").arg(returns) << QStringLiteral("AS") << QStringLiteral("BEGIN");
    }
    lines << body << QStringLiteral("END");
    block.sql = lines.join(u'\n');
    return block;
}

void OpenWriteBlock(const BranchAccess &access, const QList<BlockInput> &inputs, const QString &returns,
                    const QString &body)
{
    TKovaIBQuery &query = access.Qry_Geral;
    const WriteBlockText block = BuildWriteBlock(query.webWay(), inputs, returns, body);
    // Has to exist before the text is set, so that the body's ":NAME"s are left alone; its
    // destructor restores the settings even when Open throws.
    RawStatement raw(query);
    access.prepareGeral(block.sql);
    // boundValues follows the order of inputs, so index i names the right "?"; on the web way it
    // is empty and nothing is added.
    for (int i = 0; i < block.boundValues.size(); ++i)
        query.Params().add(inputs[i].name).setValue(block.boundValues[i]);
    query.Open();
    if (query.isEmpty())
        throw DataSetError(QStringLiteral("O banco da filial não respondeu o resultado da gravação."));
}

// Rethrows to find the type: a DatabaseError counts when the connection was lost, an HttpError
// when the request had gone out. Any other type gives false, and runEdit then throws it on.
bool AnswerLost(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        return e.connectionLost();
    } catch (const HttpError &e) {
        return e.requestSent();
    } catch (...) {
        return false;
    }
}

} // namespace crivex
