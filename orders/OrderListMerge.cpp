#include "orders/OrderListMerge.h"

#include "grid/TextUtils.h"
#include "platform/ClientDataSet.h"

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
        data_.setValue(rData.value());
        coddh_.setValue(key_[0]);
        nomeCliente_.setValue(rNomeCliente.value());
        codVendedor_.setValue(key_[2]);
        nomeVendedor_.setValue(rNomeVendedor.value());
        pgto_.setValue(rPgto.value());
        lote_.setValue(rLote.value());
        cidade_.setValue(rCidade.value());
        uf_.setValue(rUf.value());
        residencial_.setValue(rResidencial.value());
        comercial_.setValue(rComercial.value());
        celular_.setValue(rCelular.value());
        cpfCnpj_.setValue(document);
        total_.setValue(total_.asFloat() + total);
        // A later order of the group without an authorisation keeps the earlier text.
        if (!rAutorizacao.asString().isEmpty())
            autorizacao_.setValue(rAutorizacao.value());
        db_.setValue(branchDb);
        if (flag_.asInteger() == 0)
            flag_.setValue(rFlag.value());
        orders_.post();
        grandTotal_ += total;
        afterRow();
    }
}

} // namespace crivex
