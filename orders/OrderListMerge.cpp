#include "orders/OrderListMerge.h"

#include "grid/TextUtils.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/Errors.h"

#include <QHash>

#include <optional>

namespace crivex {

namespace {

constexpr quint32 emptySlot = 0xffffffffu;

Field &field(ClientDataSet &dataSet, const char *name)
{
    return dataSet.fieldByName(QString::fromLatin1(name));
}

QStringView textOf(const std::vector<char16_t> &text, quint32 at, quint32 length)
{
    return QStringView(text.data() + at, qsizetype(length));
}

std::size_t keyHash(bool coddhNull, QStringView coddh, QStringView digits, bool vendedorNull, qint64 vendedor)
{
    std::size_t h = coddhNull ? 0x5bd1e995u : qHash(coddh);
    h = qHashMulti(h, digits, vendedorNull, vendedorNull ? 0 : vendedor);
    return h;
}

// A list cell keeps at most its field's size of a text.
quint32 keptLength(const Field &f, quint32 length)
{
    return f.size() > 0 ? std::min(length, quint32(f.size())) : length;
}

} // namespace

OrderListRows::OrderListRows(ClientDataSet &result)
{
    const Field &coddh = field(result, "CODDH");
    const Field &document = field(result, "CPF_CNPJ");
    const Field &vendedor = field(result, "COD_VENDEDOR");
    keys.reserve(size_t(result.recordCount()));
    for (result.first(); !result.eof(); result.next()) {
        Key k{};
        k.at = quint32(text.size());
        k.coddhNull = coddh.isNull();
        if (!k.coddhNull) {
            const QString code = coddh.asString();
            text.insert(text.end(), code.utf16(), code.utf16() + code.size());
            k.coddhLength = quint32(code.size());
        }
        const QString digits = DigitsOnly(document.asString());
        text.insert(text.end(), digits.utf16(), digits.utf16() + digits.size());
        k.digitsLength = quint32(digits.size());
        k.vendedorNull = vendedor.isNull();
        k.vendedor = k.vendedorNull ? 0 : vendedor.asLargeInt();
        k.hash = keyHash(k.coddhNull, textOf(text, k.at, k.coddhLength),
                         textOf(text, k.at + k.coddhLength, k.digitsLength), k.vendedorNull, k.vendedor);
        keys.push_back(k);
    }
}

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
    // Its own key table finds the list's rows by their place, which only an empty list in load
    // order, filled by this merge alone, keeps.
    if (!orders.isEmpty() || orders.filtered() || !orders.indexName().isEmpty() || !orders.indexFieldNames().isEmpty())
        throw DataSetError(QStringLiteral("A junção da lista de pedidos começa numa lista vazia, sem ordem nem filtro."));
}

// The list row with the key, as the data set's locate compares: nulls only with nulls, texts
// whole (the list keeps them cut to its fields' sizes), numbers by value; -1 when none.
int OrderListMerge::find(const OrderListRows &rows, const OrderListRows::Key &k) const
{
    if (table_.empty())
        return -1;
    const QStringView coddh = textOf(rows.text, k.at, k.coddhLength);
    const QStringView digits = textOf(rows.text, k.at + k.coddhLength, k.digitsLength);
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = k.hash & mask; table_[i] != emptySlot; i = (i + 1) & mask) {
        const ListKey &l = keys_[table_[i]];
        if (l.hash != k.hash || l.coddhNull != k.coddhNull || l.vendedorNull != k.vendedorNull ||
            (!l.vendedorNull && l.vendedor != k.vendedor))
            continue;
        if ((!l.coddhNull && textOf(keyText_, l.at, l.coddhLength) != coddh) ||
            textOf(keyText_, l.at + l.coddhLength, l.digitsLength) != digits)
            continue;
        return int(table_[i]); // the first such row: a key is in the table once
    }
    return -1;
}

// The key of the row just appended, as its cells will hold it.
void OrderListMerge::remember(const OrderListRows &rows, const OrderListRows::Key &k)
{
    ListKey l{};
    l.hash = k.hash;
    l.at = quint32(keyText_.size());
    l.coddhNull = k.coddhNull;
    l.coddhLength = keptLength(coddh_, k.coddhLength);
    l.digitsLength = keptLength(cpfCnpj_, k.digitsLength);
    l.vendedorNull = k.vendedorNull;
    l.vendedor = k.vendedor;
    const char16_t *text = rows.text.data() + k.at;
    keyText_.insert(keyText_.end(), text, text + l.coddhLength);
    keyText_.insert(keyText_.end(), text + k.coddhLength, text + k.coddhLength + l.digitsLength);
    const quint32 row = quint32(keys_.size());
    keys_.push_back(l);

    if ((keys_.size()) * 2 > table_.size()) {
        table_.assign(std::max<std::size_t>(64, table_.size() * 2), emptySlot);
        for (quint32 r = 0; r < keys_.size(); ++r) {
            std::size_t i = keys_[r].hash & (table_.size() - 1);
            while (table_[i] != emptySlot)
                i = (i + 1) & (table_.size() - 1);
            table_[i] = r;
        }
        return;
    }
    std::size_t i = l.hash & (table_.size() - 1);
    while (table_[i] != emptySlot)
        i = (i + 1) & (table_.size() - 1);
    table_[i] = row;
}

// Room for the branch's rows in the list, so that no column grows row by row.
void OrderListMerge::reserveFor(ClientDataSet &result, const QString &branchDb, const OrderListRows &rows)
{
    const int count = result.recordCount();
    orders_.reserveRows(count);
    for (const char *name : {"CODDH", "NOME_CLIENTE", "NOME_VENDEDOR", "PGTO", "LOTE_COMPLETO", "AUTORIZACAO",
                             "CIDADE", "UF", "TELEFONE_RESIDENCIAL", "TELEFONE_COMERCIAL", "CELULAR"})
        orders_.reserveText(field(orders_, name).index(), result.textUnits(field(result, name).index()));
    orders_.reserveText(cpfCnpj_.index(), rows.text.size());
    orders_.reserveText(db_.index(), size_t(count) * size_t(branchDb.size()));
    keys_.reserve(keys_.size() + size_t(count));
    keyText_.reserve(keyText_.size() + rows.text.size());
}

void OrderListMerge::mergeBranch(ClientDataSet &result, const QString &branchDb,
                                 const std::function<void()> &afterRow, const OrderListRows *rows)
{
    std::optional<OrderListRows> own;
    if (!rows)
        rows = &own.emplace(result);
    if (rows->keys.size() != size_t(result.recordCount()))
        throw DataSetError(QStringLiteral("As chaves preparadas não correspondem às linhas do CD."));

    const Field &rCoddh = field(result, "CODDH");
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
    reserveFor(result, branchDb, *rows);

    std::size_t i = 0;
    for (result.first(); !result.eof(); result.next(), ++i) {
        const OrderListRows::Key &k = rows->keys[i];
        const int row = find(*rows, k);
        if (row >= 0) {
            orders_.setRecNo(row + 1);
            orders_.edit();
        } else {
            orders_.append();
            remember(*rows, k);
        }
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
        cpfCnpj_.setAsString(QString::fromRawData(reinterpret_cast<const QChar *>(rows->text.data() + k.at + k.coddhLength),
                                                  qsizetype(k.digitsLength)));
        total_.setAsFloat(total_.asFloat() + total);
        // A later order of the group without an authorisation keeps the earlier text.
        if (!rAutorizacao.isNull() && !rAutorizacao.asString().isEmpty())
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
