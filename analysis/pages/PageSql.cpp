#include "analysis/pages/PageSql.h"

#include "platform/firebird/SqlText.h"

namespace crivex {

QString ClientCodeText(int clientCode)
{
    return u'0' + QString::number(clientCode);
}

QStringList CostCentresSql()
{
    return {QStringLiteral("select * from centro_custos where codigo like (select raiz_centro_custo_receber from configuracoes)||'%'"),
            QStringLiteral("order by codigo")};
}

QString ReceivablesSql(const QString &baixado, int clientCode)
{
    return QStringLiteral("select codigo_cliente, nome_cliente, documento,       data_emissao,    vencimento,      valor,           valor_baixado,   historico,       baixado,         perdido,         prest,           pedido,          vendedor,        nome,            centro_custo,    id_doc,          data_tag1,       cobranca,        data_cobranca,   comissao_estornada, cd,              coddh,           data_baixa,      tipo_documento   from contas_receber where (baixado = ") +
           QuotedSqlString(baixado) + QStringLiteral(") and ") + QStringLiteral("(codigo_cliente = ") +
           ClientCodeText(clientCode) + QStringLiteral(") ") + QStringLiteral("order by vencimento desc");
}

QString PaymentsSql()
{
    return QStringLiteral("select DT_COBRANCA, DT_RECEBIMENTO, DATA, HISTORICO, ID_DOC, VLR_ORIGINAL, VLR_RECEBIDO, OBS, TIPO, MOVIMENTO,    USUARIO from cobranca_filial where (cliente =:xcliente) and (documento =:xdocumento)");
}

QString HistoryFilterSql(qint64 periodDays, int clientCode)
{
    return QStringLiteral("FROM PEDIDOS_MESTRE, PEDIDOS_PRODUTOS, VENDEDORES               WHERE (PEDIDOS_MESTRE.PEDIDO = PEDIDOS_PRODUTOS.COD_PEDIDO) AND (PEDIDOS_MESTRE.COD_VENDEDOR = VENDEDORES.CODIGO) AND     (PEDIDOS_MESTRE.DATA >= CURRENT_DATE - ") +
           QString::number(periodDays) + QStringLiteral(") AND           ") + QStringLiteral("(PEDIDOS_MESTRE.COD_CLIENTE = ") +
           ClientCodeText(clientCode) + QStringLiteral(")                 ");
}

QStringList HistorySql(const QString &filter)
{
    return {QStringLiteral("SELECT SUBSTRING(PEDIDOS_MESTRE.CODDH FROM 1 FOR 18) AS CODDH,   PEDIDOS_MESTRE.DATA,              PEDIDOS_MESTRE.PEDIDO,            PEDIDOS_MESTRE.COD_VENDEDOR,      VENDEDORES.NOME AS NOME_VENDEDOR, PEDIDOS_MESTRE.BAIXADO,           SUM(PEDIDOS_PRODUTOS.QUANTIDADE * PEDIDOS_PRODUTOS.VALOR_UNITARIO) AS TOTAL ") + filter,
            QStringLiteral("GROUP BY 1, 2, 3, 4, 5, 6")};
}

QString OrderLotSql(int orderNumber)
{
    return QStringLiteral("select coalesce(lotes_mestre.carregamento, 0)||' / '||coalesce(lotes_mestre.numero, 0) from lotes_mestre, lotes_pedidos where (lotes_mestre.numero = lotes_pedidos.num_lote) and (lotes_pedidos.pedido = ") +
           QString::number(orderNumber) + u')';
}

QString GroupPaymentSql(const QString &codDH)
{
    return QStringLiteral("select first 1 pgto, sum(total) from pedidos_palm where coddh like ") +
           QuotedSqlString(QString(codDH.left(18) + u'%')) + QStringLiteral("group by 1 ") + QStringLiteral("order by 2 desc");
}

QString PaymentFormTotalSql(const QString &filter, char paymentForm)
{
    return QStringLiteral("select sum(pedidos_produtos.quantidade * pedidos_produtos.valor_unitario) ") + filter +
           QStringLiteral(" AND (PEDIDOS_PRODUTOS.TIPO_PAGAMENTO = '") + QChar::fromLatin1(paymentForm) + QStringLiteral("')");
}

QStringList CancellationsSql(int clientCode)
{
    return {QStringLiteral("SELECT SUBSTRING(PEDIDOS_PALM.CODDH FROM 1 FOR 18) AS CODDH,   PEDIDOS_PALM.DATA,                PEDIDOS_PALM.CODIGO_VENDEDOR,     VENDEDORES.NOME AS NOME_VENDEDOR, SUM(PEDIDOS_PALM.TOTAL) AS TOTAL  FROM PEDIDOS_PALM, VENDEDORES     WHERE (PEDIDOS_PALM.STATUS = 'EXCLUIR') AND (PEDIDOS_PALM.CODIGO_VENDEDOR = VENDEDORES.CODIGO) AND (PEDIDOS_PALM.CODIGO_CLIENTE = ") +
                ClientCodeText(clientCode) + u')',
            QStringLiteral("GROUP BY 1, 2, 3, 4")};
}

QString ReturnsSql(int clientCode)
{
    return QStringLiteral("SELECT LOTES_DEVOLUCOES.NUM_LOTE, LOTES_DEVOLUCOES.PEDIDO,  LOTES_DEVOLUCOES.CODIGO,  PRODUTOS.NOME,            PRODUTOS.FABRICANTE,      PRODUTOS.TIPO,            PRODUTOS.COR,             (LOTES_DEVOLUCOES.QUANTIDADE * LOTES_DEVOLUCOES.VALOR_UNITARIO) AS TOTAL, LOTES_DEVOLUCOES.VOLTAR_ESTOQUE FROM LOTES_DEVOLUCOES, PRODUTOS, PEDIDOS_PALM WHERE (LOTES_DEVOLUCOES.CODIGO = PRODUTOS.CODIGO) AND (LOTES_DEVOLUCOES.PEDIDO = PEDIDOS_PALM.PEDIDO) AND (PEDIDOS_PALM.CODIGO_CLIENTE = ") +
           ClientCodeText(clientCode) + u')';
}

} // namespace crivex
