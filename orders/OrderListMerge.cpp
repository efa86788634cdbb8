#include "orders/OrderListMerge.h"

#include "grid/TextUtils.h"
#include "platform/dataset/ClientDataSet.h"

namespace crivex {

namespace {

const QString OrderKeyFields = QStringLiteral("CODDH;CPF_CNPJ;COD_VENDEDOR");

Field &field(ClientDataSet &dataSet, const char *name)
{
    return dataSet.fieldByName(QString::fromLatin1(name));
}

} // namespace

OrderListMerge::OrderListMerge(ClientDataSet &orders)
    : orders_(orders), data_(field(orders, "DATA")), coddh_(field(orders, "CODDH")),
      nomeCliente_(field(orders, "NOME_CLIENTE")), cpfCnpj_(field(orders, "CPF_CNPJ")),
      codVendedor_(field(orders, "COD_VENDEDOR")), nomeVendedor_(field(orders, "NOME_VENDEDOR")),
      total_(field(orders, "TOTAL")), pgto_(field(orders, "PGTO")),
      autorizacao_(field(orders, "AUTORIZACAO")), db_(field(orders, "DB")),
      lote_(field(orders, "LOTE_COMPLETO")), cidade_(field(orders, "CIDADE")), uf_(field(orders, "UF")),
      flag_(field(orders, "FLAG")), residencial_(field(orders, "TELEFONE_RESIDENCIAL")),
      comercial_(field(orders, "TELEFONE_COMERCIAL")), celular_(field(orders, "CELULAR"))
{
}

void OrderListMerge::mergeBranch(ClientDataSet &result, const QString &branchDb,
                                 const std::function<void()> &afterRow)
{
    const Field &rCoddh = field(result, "CODDH");
    const Field &rCpfCnpj = field(result, "CPF_CNPJ");
    const Field &rCodVendedor = field(result, "COD_VENDEDOR");
    const Field &rData = field(result, "DATA");
    const Field &rNomeCliente = field(result, "NOME_CLIENTE");
    const Field &rNomeVendedor = field(result, "NOME_VENDEDOR");
    const Field &rPgto = field(result, "PGTO");
    const Field &rLote = field(result, "LOTE_COMPLETO");
    const Field &rAutorizacao = field(result, "AUTORIZACAO");
    const Field &rCidade = field(result, "CIDADE");
    const Field &rUf = field(result, "UF");
    const Field &rFlag = field(result, "FLAG");
    const Field &rResidencial = field(result, "TELEFONE_RESIDENCIAL");
    const Field &rComercial = field(result, "TELEFONE_COMERCIAL");
    const Field &rCelular = field(result, "CELULAR");
    const Field &rTotal = field(result, "TOTAL");

    for (result.first(); !result.eof(); result.next()) {
        const QString document = DigitsOnly(rCpfCnpj.asString());
        key_[0] = rCoddh.value();
        key_[1] = document;
        key_[2] = rCodVendedor.value();
        if (orders_.locate(OrderKeyFields, key_))
            orders_.edit();
        else
            orders_.append();
        const double total = rTotal.asFloat();
        // Cell to cell: a QVariant per value was most of the merge's own time.
        data_.setFrom(rData);
        coddh_.setFrom(rCoddh);
        nomeCliente_.setFrom(rNomeCliente);
        codVendedor_.setFrom(rCodVendedor);
        nomeVendedor_.setFrom(rNomeVendedor);
        pgto_.setFrom(rPgto);
        lote_.setFrom(rLote);
        cidade_.setFrom(rCidade);
        uf_.setFrom(rUf);
        residencial_.setFrom(rResidencial);
        comercial_.setFrom(rComercial);
        celular_.setFrom(rCelular);
        cpfCnpj_.setAsString(document);
        total_.setAsFloat(total_.asFloat() + total);
        // A later order of the group without an authorisation keeps the earlier text.
        if (!rAutorizacao.asString().isEmpty())
            autorizacao_.setFrom(rAutorizacao);
        db_.setAsString(branchDb);
        if (flag_.asInteger() == 0)
            flag_.setFrom(rFlag);
        orders_.post();
        grandTotal_ += total;
        afterRow();
    }
}

} // namespace crivex
