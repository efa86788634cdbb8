/*
 * Writes a planned demo world into Firebird: one run fills a single branch's database, another the
 * support database. Rows go through a bulk writer that keeps one prepared insert per table and one
 * transaction shared by those tables. For a branch the master data go first, then each order with
 * whatever hangs on it, and last the lots, which exist only as notes gathered while the orders
 * were written. Random details come from generators keyed by the section, branch, order or client
 * they belong to, so the sequence of draws matters within one of these parts but not between them.
 * Both runs end with a commit and return the number of rows inserted into each table.
 */
#include "tools/DemoWriter.h"

#include "platform/firebird/Firebird.h"
#include "tools/DemoCatalog.h"
#include "tools/DemoDocuments.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace crivex::demo {

namespace {

// Flags are stored as these words, the second with its accent. The old supervision record further
// down uses other spellings such as "S", "sim" and "NAO" on purpose.
const QString kYes = QStringLiteral("SIM");
const QString kNo = QStringLiteral("NÃO");

QString yesNo(bool value) { return value ? kYes : kNo; }

// Money goes in as exact decimal text, so that no binary rounding reaches NUMERIC columns.
QVariant money(qint64 cents)
{
    // The sign is taken off first because -5 / 100 is 0 and would lose the minus. So -5 gives
    // "-0.05", 1234 gives "12.34" and 500000 gives "5000.00"; the cents are padded to two digits.
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QChar(u'0'));
}

// Firebird tells an empty text from NULL, so a value that is absent has to be turned into NULL
// here.
QVariant textOrNull(const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); }
// A default-constructed QDate is invalid and stands for "no date" throughout the writer.
QVariant dateOrNull(const QDate &date) { return date.isValid() ? QVariant(date) : QVariant(); }

// Inserts rows through one prepared statement per table and commits every few thousand rows,
// so that a large demo neither holds one huge transaction nor pays a commit per row.
class BulkWriter {
public:
    // Every table prepares its statement on this one transaction, so a commit covers the rows of
    // all of them.
    explicit BulkWriter(FbAttachment &attachment) : transaction_(attachment) {}

    // One table's insert statement with its row count. It keeps a reference to its writer, which
    // owns it, so the writer must stay where it is for as long as the table is used.
    class Table {
    public:
        // Makes one placeholder per column: "a, b" becomes INSERT INTO t (a, b) VALUES (?, ?). The
        // names go into the text as they stand, since SQL has no placeholders for identifiers;
        // only the values are bound.
        Table(BulkWriter &writer, const QString &name, const QStringList &columns)
            : writer_(writer), name_(name),
              statement_(writer.transaction_,
                         QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(name, columns.join(QStringLiteral(", ")),
                                  QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", "))))
        {
        }
        // The values must match the column list given to table() in number and order. The row is
        // counted after execute(), so an exception there leaves it uncounted; rowWritten() comes
        // last because it may commit.
        void insert(const QVariantList &values)
        {
            statement_.bindAll(values);
            statement_.execute();
            ++rows_;
            writer_.rowWritten();
        }
        const QString &name() const { return name_; }
        qint64 rows() const { return rows_; }

    private:
        BulkWriter &writer_;
        QString name_;
        FbStatement statement_;
        qint64 rows_ = 0;
    };

    // Tables are held by pointer so that the references handed out stay valid when the vector
    // grows. Asking twice for the same name gives two statements, whose rows counts() adds
    // together.
    Table &table(const QString &name, const QStringList &columns)
    {
        tables_.push_back(std::make_unique<Table>(*this, name, columns));
        return *tables_.back();
    }

    // Commits what was inserted since the last full batch. It has to follow the last insert,
    // because fewer than 20000 rows may still be waiting.
    void finish()
    {
        if (transaction_.active())
            transaction_.commit();
    }

    // Counts rows inserted, whether or not they are committed yet. A table that was registered but
    // got no rows appears with 0.
    std::map<QString, qint64> counts() const
    {
        std::map<QString, qint64> result;
        for (const auto &t : tables_)
            result[t->name()] += t->rows();
        return result;
    }

private:
    void rowWritten()
    {
        // The limit counts rows of all tables together, so an order's rows can fall on both sides
        // of a commit, and a run that stops midway leaves its earlier batches in the database.
        if (++pending_ < 20000)
            return;
        transaction_.commit();
        // The same transaction object is started again, not replaced, because the prepared
        // statements were built on it.
        transaction_.start();
        pending_ = 0;
    }

    // Declared before the tables so that it is destroyed after them: their statements refer to it.
    FbTransaction transaction_;
    std::vector<std::unique_ptr<Table>> tables_;
    int pending_ = 0;
};

QStringList cols(const char *text)
{
    // Spaces are dropped so that the lists can be written readably. Adjacent literals join with
    // nothing in between, so a piece that continues on the next line must end in its comma:
    // "numero," and "bairro" would otherwise become one name.
    return QString::fromLatin1(text).split(u',', Qt::SkipEmptyParts).replaceInStrings(QStringLiteral(" "), QString());
}

// The wording agrees with the installments made in writeReceivables(): '3' is 30/60 and gives two,
// '4' falls to the default and gives three.
QString itemPaymentText(char payment)
{
    switch (payment) {
    case '1': return QStringLiteral("A VISTA");
    case '2': return QStringLiteral("30 DIAS");
    case '3': return QStringLiteral("30/60 DIAS");
    default: return QStringLiteral("30/60/90 DIAS");
    }
}

// An order line ready to be written. The product is an index into the catalogue, not its code;
// listCents is the catalogue price and unitCents the price charged, which itemsOf() keeps at one
// cent or more.
struct Item {
    int product;
    int quantity;
    qint64 listCents;
    qint64 unitCents;
    char payment;
};

// Fills one branch's database in a single run(). It keeps references to the world and the branch
// plan, which must outlive it. The id counters start at zero, so it expects tables that do not
// hold rows with the same ids.
class BranchWriter {
public:
    // Each column list here is matched by position in the method that inserts into that table; a
    // column added, removed or moved needs the same change in the values there. The branch's index
    // also goes into the generator keys, so changing the order of the branches changes their data.
    BranchWriter(FbAttachment &attachment, const WorldPlan &world, int branch)
        : world_(world), branch_(world.branches[size_t(branch)]), index_(branch), writer_(attachment),
          settings_(writer_.table(QStringLiteral("configuracoes"),
                                  cols("codigo, nome_filial, razao_social, cnpj, cidade, uf, excluir_cancelado_analise,"
                                       "raiz_centro_custo_receber, dias_tolerancia_atraso, limite_credito_padrao"))),
          reps_(writer_.table(QStringLiteral("vendedores"),
                              cols("codigo, nome, funcao, cod_fornecedor, ativo, telefone, e_mail"))),
          routes_(writer_.table(QStringLiteral("rotas_palm"), cols("cod_vendedor, sequencia, uf, cidade, dia_semana"))),
          products_(writer_.table(QStringLiteral("produtos"),
                                  cols("codigo, codigo_referencia, nome, fabricante, tipo, cor, unidade, peso, cat,"
                                       "preco_venda, comissao, estoque_atual"))),
          clients_(writer_.table(QStringLiteral("clientes"),
                                 cols("codigo, cpf_cnpj, nome_razao, fantasia, nome_popular, rg_ie, endereco, numero,"
                                      "bairro, cidade, cep, uf, telefone_comercial, telefone_residencial, celular,"
                                      "e_mail, data_cadastro, cod_vendedor, cd, flag, serasa, limite_credito"))),
          headers_(writer_.table(QStringLiteral("pedidos_mestre"),
                                 cols("pedido, coddh, data, cod_cliente, cod_vendedor, tipo_pedido, status,"
                                      "autorizacao, baixado, data_baixa, total, comissao, obs"))),
          palm_(writer_.table(QStringLiteral("pedidos_palm"),
                              cols("pedido, coddh, data, codigo_cliente, codigo_vendedor, status, lancado, pgto,"
                                   "lote_palm, lote_completo, total, obs"))),
          items_(writer_.table(QStringLiteral("pedidos_produtos"),
                               cols("cod_pedido, codigo, sequencia, tipo_pagamento, codigo_referencia, nome,"
                                    "quantidade, valor_original, valor_unitario, cor, tipo, peso, cat, comissao,"
                                    "comissao_adicional, pgto"))),
          removed_(writer_.table(QStringLiteral("pedidos_excluidos"),
                                 cols("pedido, data_exclusao, coddh, cod_cliente, cod_vendedor, total, autorizacao"))),
          receivables_(writer_.table(QStringLiteral("contas_receber"),
                                     cols("codigo, codigo_cliente, nome_cliente, documento, tipo_documento, historico,"
                                          "centro_custo, data_emissao, vencimento, valor, valor_baixado, data_baixa,"
                                          "baixado, perdido, cd, prest, pedido, coddh, vendedor, nome, id_doc,"
                                          "data_tag1, cobranca, data_cobranca, comissao_estornada"))),
          collection_(writer_.table(QStringLiteral("cobranca_filial"),
                                    cols("codigo, cliente, documento, dt_cobranca, dt_recebimento, data, historico,"
                                         "id_doc, vlr_original, vlr_recebido, obs, tipo, movimento, usuario"))),
          lots_(writer_.table(QStringLiteral("lotes_mestre"), cols("numero, carregamento, data, motorista, placa"))),
          lotOrders_(writer_.table(QStringLiteral("lotes_pedidos"), cols("num_lote, pedido"))),
          returns_(writer_.table(QStringLiteral("lotes_devolucoes"),
                                 cols("num_lote, pedido, codigo, quantidade, valor_unitario, voltar_estoque, motivo, data"))),
          exchanges_(writer_.table(QStringLiteral("trocas"),
                                   cols("id, pedido, nfe, coddh, codigo, quantidade, valor_unitario, data")))
    {
        // Groups the catalogue by class so that itemsOf() can draw a class first and a product
        // within it afterwards. It looks the class up with at(), which throws when a class has no
        // product, so the catalogue needs one in each of the classes 0 to 5.
        for (size_t i = 0; i < world.products.size(); ++i)
            byClass_[world.productClassOf(int(i))].push_back(int(i));
    }

    std::map<QString, qint64> run()
    {
        writeSettings();
        writeRepresentatives();
        writeProducts();
        writeClients();
        for (const OrderPlan &order : branch_.orders)
            writeOrder(order);
        // Has to follow the orders: lotFor() numbers the lots and notes their dates while the
        // orders are written.
        writeLots();
        writer_.finish();
        return writer_.counts();
    }

private:
    const Region &region() const { return regions()[size_t(branch_.region)]; }

    void writeSettings()
    {
        // Each section has a first key of its own (30 here, 31 for routes, 32 for stock, 33 for
        // clients, 40 for orders, 41 for lots), so that drawing more or less in one leaves the
        // data of the others as they were.
        Random r = Random::forKey(world_.seed, 30, quint64(index_));
        const Region &reg = region();
        settings_.insert({1, branch_.name,
                          QStringLiteral("%1 DISTRIBUIDORA DE PEÇAS LTDA").arg(branch_.name),
                          formatDocument(makeCnpj(r)), reg.city, reg.uf, yesNo(branch_.deleteCancelled),
                          QStringLiteral("1.01"), 5, money(500000)});
    }

    void writeRepresentatives()
    {
        // All representatives of the world go into each branch's table, since registrations and
        // orders point into the world's list. Only the routes below are limited to the branch's
        // own. A supplier of 0 means none and becomes NULL.
        for (const Representative &rep : world_.reps)
            reps_.insert({rep.code, rep.name, rep.function, rep.supplier ? QVariant(rep.supplier) : QVariant(),
                          yesNo(rep.active), rep.phone, QVariant()});
        Random r = Random::forKey(world_.seed, 31, quint64(index_));
        const auto &cities = region().cities;
        for (int repIndex : branch_.reps) {
            const Representative &rep = world_.reps[size_t(repIndex)];
            const int stops = r.range(3, 7);
            int sequence = 0;
            for (int s = 0; s < stops; ++s) {
                // Cities are drawn independently, so a route can visit the same one twice.
                const City &city = cities[r.below(quint32(cities.size()))];
                // The weekday runs from 1 to 5 and starts over: seven stops fall on days 1, 2, 3,
                // 4, 5, 1 and 2, while the sequence goes on from 1 to 7.
                routes_.insert({rep.code, ++sequence, city.uf, city.name, 1 + s % 5});
            }
        }
    }

    void writeProducts()
    {
        Random r = Random::forKey(world_.seed, 32, quint64(index_));
        for (size_t i = 0; i < world_.products.size(); ++i) {
            const Product &p = world_.products[i];
            // Class 5 is treated apart here and in itemsOf(): its own unit, smaller stock and
            // smaller quantities.
            const bool bike = world_.productClassOf(int(i)) == 5;
            // About 6 in 100 products are out of stock. For those the second draw is skipped,
            // which shifts the draws of the products after them but still gives the same result
            // for the same seed.
            const int stock = r.percent(6) ? 0 : r.range(1, bike ? 40 : 600);
            // The weight is written as exact decimal text in kilograms: 75 g gives "0.075" and
            // 1250 g gives "1.250". Without the padding to three digits 75 g would read as 0.75.
            // The commission is held in tenths, so 45 is stored as 4.5.
            products_.insert({p.code, p.reference, p.name, p.maker, p.type, p.colour,
                              bike ? QStringLiteral("UN") : QStringLiteral("PC"),
                              QStringLiteral("%1.%2").arg(p.weightGrams / 1000).arg(p.weightGrams % 1000, 3, 10, QChar(u'0')),
                              p.cat, money(p.priceCents), p.commissionTenths / 10.0, stock});
        }
    }

    void writeClients()
    {
        for (const Registration &reg : branch_.clients) {
            const Party &p = world_.parties[size_t(reg.party)];
            const City &city = regions()[size_t(p.region)].cities[size_t(p.city)];
            const QString document = reg.punctuated ? formatDocument(p.document) : p.document;
            // One generator per client code, so that adding or removing a registration does not
            // change another client's draws.
            Random r = Random::forKey(world_.seed, 33, quint64(index_), quint64(reg.code));
            // Phones are written in the branch's own style, so the same party can look different
            // from branch to branch. The credit limit is 5 to 300 times 10000 cents, that is
            // 500.00 to 30000.00.
            clients_.insert({reg.code, document, p.name, textOrNull(p.fantasia), p.nomePopular, p.rgIe,
                             p.street, p.number, p.district, city.name, p.cep, city.uf,
                             textOrNull(formatPhone(p.phoneBusiness, reg.phoneStyle)),
                             textOrNull(formatPhone(p.phoneHome, reg.phoneStyle)),
                             textOrNull(formatPhone(p.mobile, reg.phoneStyle)), textOrNull(p.email),
                             p.registered, world_.reps[size_t(reg.rep)].code,
                             r.percent(70) ? QVariant(branch_.name) : QVariant(QString()), p.flag,
                             yesNo(p.serasa), money(qint64(r.range(5, 300)) * 10000)});
        }
    }

    // --- orders ----------------------------------------------------------------------------
    std::vector<Item> itemsOf(const OrderPlan &o, Random &r) const
    {
        std::vector<Item> items;
        // Fixed items draw nothing, so the later details of such an order start from the beginning
        // of its generator's sequence.
        if (!o.items.empty()) {
            for (const FixedItem &f : o.items) {
                const qint64 list = world_.products[size_t(f.product)].priceCents;
                // The difference is added to the list price, 1000 with -50 giving 950, and the
                // result never falls below one cent.
                items.push_back({f.product, f.quantity, list, std::max<qint64>(1, list + f.priceDeltaCents),
                                 f.payment});
            }
            return items;
        }
        // This is the number of attempts, from 1 to 8, and so only an upper limit for the lines of
        // the order.
        const int count = 1 + r.weighted({15, 20, 20, 15, 10, 8, 7, 5});
        std::vector<int> used;
        for (int i = 0; i < count; ++i) {
            const int productClass = r.weighted({60, 8, 8, 8, 10, 6});
            const std::vector<int> &candidates = byClass_.at(productClass);
            const int product = candidates[r.below(quint32(candidates.size()))];
            // A product appears once per order. A repeated draw is dropped, not drawn again, so
            // the order gets fewer lines; the first attempt cannot repeat anything, so there is at
            // least one.
            if (std::find(used.begin(), used.end(), product) != used.end())
                continue;
            used.push_back(product);
            const qint64 list = world_.products[size_t(product)].priceCents;
            qint64 unit = list;
            // Of 100 lines about 60 are at list price, 20 are 1 to 15 percent below it and 20 are
            // 1 to 10 percent above. The change is at least one cent, because integer division
            // would turn 1 percent of 50 cents into 0.
            switch (r.weighted({60, 20, 20})) {
            case 1: unit = list - std::max<qint64>(1, list * r.range(1, 15) / 100); break;
            case 2: unit = list + std::max<qint64>(1, list * r.range(1, 10) / 100); break;
            default: break;
            }
            // Outside class 5 quantities are odd: the weighted index 0 to 6 is doubled and one is
            // added, giving 1, 3, 5 and so on up to 13.
            const int quantity = productClass == 5 ? r.range(1, 3) : 1 + r.weighted({30, 20, 15, 10, 10, 8, 7}) * 2;
            char payment = o.payment;
            // Every second attempt takes the neighbouring payment code: '1' becomes '2', and any
            // other goes one down, as '3' to '2'. The first line thus keeps the order's own
            // payment. The test uses the attempt's index, so dropped duplicates count too.
            if (o.twoPayments && i % 2 == 1)
                payment = o.payment == '1' ? '2' : char(o.payment - 1);
            // A one-cent product with a discount would come out at 0, so the price is raised to
            // one cent again.
            items.push_back({product, quantity, list, std::max<qint64>(1, unit), payment});
        }
        return items;
    }

    // Writes an order with everything that depends on it. One generator serves the items, the
    // settlement date, exchanges, returns and receivables in turn, so a draw added in the middle
    // changes all later details of the same order but no other order.
    void writeOrder(const OrderPlan &o)
    {
        Random r = Random::forKey(o.seed, 40, quint64(index_), quint64(o.pedido));
        const Registration &reg = branch_.clients[size_t(o.client)];
        const Party &party = world_.parties[size_t(reg.party)];
        const Representative &rep = world_.reps[size_t(o.rep)];
        const std::vector<Item> items = itemsOf(o, r);

        qint64 total = 0;
        qint64 commissionMillis = 0; // cents x tenths of a percent
        for (const Item &item : items) {
            total += item.unitCents * item.quantity;
            commissionMillis += item.unitCents * item.quantity * world_.products[size_t(item.product)].commissionTenths;
        }
        // 1000 tenths of a percent are the whole amount, hence the division; adding 500 rounds to
        // the nearest cent. For 35 cents at 4.5 percent, 35 x 45 = 1575, plus 500 is 2075, giving
        // 2 cents. Rounding once on the sum avoids adding up one rounding error per item.
        const qint64 commission = (commissionMillis + 500) / 1000;

        const QString headerStatus = o.status == OrderStatus::Analise ? QStringLiteral("ANALISE")
                                     : o.status == OrderStatus::Apto  ? QStringLiteral("APTO")
                                                                      : QStringLiteral("CANCELADO");
        // The two tables name a cancelled order differently: CANCELADO in pedidos_mestre, EXCLUIR
        // in pedidos_palm. The other two statuses read the same in both.
        const QString palmStatus = o.status == OrderStatus::Analise ? QStringLiteral("ANALISE")
                                   : o.status == OrderStatus::Apto  ? QStringLiteral("APTO")
                                                                    : QStringLiteral("EXCLUIR");
        // An order that is not settled keeps an invalid date, which is stored as NULL, and takes
        // no draw.
        const QDate settledOn = o.settled ? o.date.addDays(r.range(2, 6)) : QDate();

        if (!o.coddh.isEmpty()) {
            // A reapproved order has status APTO but is still marked as not released in the
            // handheld table.
            const bool released = o.status == OrderStatus::Apto && !o.reapproved;
            palm_.insert({o.pedido, o.coddh, o.date, reg.code, rep.code, palmStatus, yesNo(released),
                          textOrNull(o.pgto), o.batch, yesNo(!o.batchIncomplete), money(total), textOrNull(o.obs)});
        }
        // A deleted order keeps its handheld row, if it had one, and gets a row in
        // pedidos_excluidos. Returning here is what leaves it without a header, items, lot,
        // returns or receivables.
        if (o.headerDeleted) {
            removed_.insert({o.pedido, o.date.addDays(3), textOrNull(o.coddh), reg.code, rep.code, money(total),
                             textOrNull(o.autorizacao)});
            return;
        }
        // The note goes into the header only when the order has no handheld row; otherwise that
        // row already carries it.
        headers_.insert({o.pedido, textOrNull(o.coddh), o.date, reg.code, rep.code, o.tipoPedido, headerStatus,
                         textOrNull(o.autorizacao), yesNo(o.settled), dateOrNull(settledOn), money(total),
                         money(commission), o.coddh.isEmpty() ? textOrNull(o.obs) : QVariant()});
        int sequence = 0;
        for (const Item &item : items) {
            const Product &p = world_.products[size_t(item.product)];
            // The additional commission is 30 percent of what was charged above list price, per
            // unit and rounded to the nearest cent: 25 cents above gives (75 + 5) / 10 = 8. At or
            // below list price it is 0.
            const qint64 above = item.unitCents - item.listCents;
            items_.insert({o.pedido, p.code, ++sequence, QString(QChar(item.payment)), p.reference, p.name,
                           item.quantity, money(item.listCents), money(item.unitCents), p.colour, p.type,
                           QStringLiteral("%1.%2").arg(p.weightGrams / 1000).arg(p.weightGrams % 1000, 3, 10, QChar(u'0')),
                           p.cat, p.commissionTenths / 10.0, money(above > 0 ? (above * 3 + 5) / 10 : 0),
                           itemPaymentText(item.payment)});
        }

        // 0 means that the order is in no lot.
        int lot = 0;
        // The lot comes first because the returns and receivables below carry its number.
        if (o.lot)
            lot = lotFor(o);
        if (o.exchange)
            writeExchanges(o, r);
        // Returns are recorded against a lot, so an order without one gets none even when its plan
        // asks for them.
        if (o.returns && lot)
            writeReturns(o, items, lot, r);
        // Only a settled order with status APTO produces receivables, and through them collection
        // entries.
        if (o.settled && o.status == OrderStatus::Apto)
            writeReceivables(o, reg, party, rep, total, lot, r);
    }

    int lotFor(const OrderPlan &o)
    {
        // A lot takes the orders of one day whose representative indexes leave the same remainder
        // by 3, so indexes 1, 4 and 7 share one. Multiplying the day by 4 leaves room for the
        // remainders 0 to 2, so the keys of two days cannot meet.
        const qint64 key = o.date.toJulianDay() * 4 + o.rep % 3;
        auto found = lotOfKey_.find(key);
        if (found == lotOfKey_.end()) {
            // The size is read before the new entry goes in, so the first lot is 3001 and the
            // numbers have no gaps.
            const int number = 3001 + int(lotOfKey_.size());
            found = lotOfKey_.emplace(key, number).first;
            // Noted once per lot, for writeLots(), which runs after all the orders.
            lotDates_.push_back({number, o.date});
        }
        lotOrders_.insert({found->second, o.pedido});
        return found->second;
    }

    void writeLots()
    {
        std::map<qint64, int> loadOfDay;
        for (const auto &[number, date] : lotDates_) {
            Random r = Random::forKey(world_.seed, 41, quint64(index_), quint64(number));
            // Lots of the same day share a load, numbered from 801 in the order in which the days
            // first appear. The number is assigned even if this lot is then written without one,
            // so a load number may be missing from the table.
            auto load = loadOfDay.find(date.toJulianDay());
            if (load == loadOfDay.end())
                load = loadOfDay.emplace(date.toJulianDay(), 801 + int(loadOfDay.size())).first;
            // Some lots left the depot before they were put on a load (always the first one).
            const bool noLoad = number == 3001 || r.percent(5);
            const QVariant carregamento = noLoad ? QVariant() : QVariant(load->second);
            // Three letters, a digit, a letter and two digits, such as ABC1D23.
            const QString plate = QStringLiteral("%1%2%3%4%5")
                                      .arg(QChar(u'A' + r.below(26)))
                                      .arg(QChar(u'A' + r.below(26)))
                                      .arg(QChar(u'A' + r.below(26)))
                                      .arg(r.below(10))
                                      .arg(QStringLiteral("%1%2").arg(QChar(u'A' + r.below(26))).arg(r.range(10, 99)));
            // The lot is dated the day after its orders. The driver is the first word of a
            // representative's name followed by MOTORISTA, so "JOSE LIMA" would give "JOSE
            // MOTORISTA".
            lots_.insert({number, carregamento, date.addDays(1),
                          world_.reps[r.below(quint32(world_.reps.size()))].name.section(u' ', 0, 0)
                              + QStringLiteral(" MOTORISTA"),
                          plate});
        }
    }

    void writeExchanges(const OrderPlan &o, Random &r)
    {
        const int count = r.range(1, 2);
        for (int i = 0; i < count; ++i) {
            // Drawn from the whole catalogue and valued at list price, so the product exchanged
            // need not be on the order.
            const int product = r.below(quint32(world_.products.size()));
            // Linked by the group's code or by the whole code of one of its orders.
            const QString code = i == 0 ? o.coddh.left(18) : o.coddh;
            // The ids run on over all orders of the branch. The first exchange of an order carries
            // at most 18 characters of its code, a second one the whole code.
            exchanges_.insert({++exchangeId_, o.pedido, r.range(100000, 999999), code,
                               world_.products[size_t(product)].code, r.range(1, 3),
                               money(world_.products[size_t(product)].priceCents), o.date});
        }
    }

    void writeReturns(const OrderPlan &o, const std::vector<Item> &items, int lot, Random &r)
    {
        // At most the first two items come back: the first in every case, the second in half of
        // them.
        for (size_t i = 0; i < items.size() && i < 2; ++i) {
            if (i == 1 && !r.percent(50))
                break;
            const Item &item = items[i];
            // The quantity returned lies between 1 and the quantity ordered, at the price charged.
            // The draws inside the braces run from left to right, as the language guarantees for
            // braced lists, so moving a drawn column changes the data.
            returns_.insert({lot, o.pedido, world_.products[size_t(item.product)].code,
                             r.range(1, item.quantity), money(item.unitCents), yesNo(r.percent(75)),
                             returnReasons()[r.below(quint32(returnReasons().size()))], o.date.addDays(2)});
        }
    }

    // --- receivables -------------------------------------------------------------------------
    ReceivableKind drawKind(const QDate &due, Random &r) const
    {
        const QDate today = world_.today;
        // A receivable due today still counts as not yet due.
        if (due >= today)
            return r.percent(80) ? ReceivableKind::Due : ReceivableKind::PaidEarly;
        // The weights add up to 100: on time 25, early 25, late 35, overdue 11 and lost 4.
        const int k = r.weighted({25, 25, 35, 11, 4});
        // A loss needs more than 120 days since the due date, because writeCollection() enters it
        // 120 days after that date and the entry must lie in the past. A younger one stays merely
        // overdue.
        if (k == 4)
            return due < today.addDays(-120) ? ReceivableKind::Lost : ReceivableKind::Overdue;
        return k == 0 ? ReceivableKind::PaidOnTime
               : k == 1 ? ReceivableKind::PaidEarly
               : k == 2 ? ReceivableKind::PaidLate
                        : ReceivableKind::Overdue;
    }

    // Splits the order's total into installments and gives each a situation, either fixed by the
    // plan or drawn. Payment dates, amounts, flags and collection entries all follow from that
    // situation, so they agree with one another.
    void writeReceivables(const OrderPlan &o, const Registration &reg, const Party &party,
                          const Representative &rep, qint64 total, int lot, Random &r)
    {
        const QDate today = world_.today;
        const int invoice = 50001 + o.pedido;
        // Codes '1' and '2' both give one installment and differ only in the due date; '3' gives
        // two and '4' gives three. Situations fixed in the plan set the number instead.
        int installments = o.payment == '1' ? 1 : o.payment - '1';
        if (!o.receivables.empty())
            installments = int(o.receivables.size());
        const bool cheque = o.pgto.contains(QStringLiteral("CHEQUE"));
        for (int k = 1; k <= installments; ++k) {
            // The cents left over by the division go to the first installment, so the parts add up
            // to the total: 10000 in three gives 3334, 3333 and 3333.
            qint64 value = total / installments + (k == 1 ? total % installments : 0);
            // A cash sale falls due on the day of the order, the others every 30 days. With fixed
            // situations even a cash order uses the 30-day steps.
            QDate due = o.payment == '1' && o.receivables.empty() ? o.date : o.date.addDays(30 * k);
            ReceivableKind kind;
            if (!o.receivables.empty()) {
                kind = o.receivables[size_t(k - 1)];
                // These due dates count from today, not from the order, so that the situation
                // holds whatever the order's date: the first Due falls 30 days ahead and the first
                // Overdue 35 days back. The kinds not listed keep the date from the order.
                switch (kind) {
                case ReceivableKind::Due: due = today.addDays(10 + 20 * k); break;
                case ReceivableKind::DueToday: due = today; break;
                case ReceivableKind::Overdue: due = today.addDays(-25 - 10 * k); break;
                case ReceivableKind::OverdueYesterday: due = today.addDays(-1); break;
                case ReceivableKind::Lost: due = today.addDays(-280); break;
                default: break;
                }
            } else {
                kind = drawKind(due, r);
            }
            if (kind == ReceivableKind::Due && due < today)
                kind = ReceivableKind::Overdue;

            // Cash decides first, then the words found in the order's payment text; BL is what
            // remains.
            QString type = o.payment == '1' ? QStringLiteral("DN") : cheque ? QStringLiteral("CH")
                                              : o.pgto.contains(QStringLiteral("DUPLICATA")) ? QStringLiteral("DP")
                                                                                             : QStringLiteral("BL");
            // These are codes of the cost-centre register that writeSupport() fills; a change
            // there has to be made here too.
            QString centre = type == QStringLiteral("CH") ? QStringLiteral("1.01.002")
                             : type == QStringLiteral("DN") ? QStringLiteral("1.01.004")
                                                            : QStringLiteral("1.01.001");
            if (r.percent(2))
                centre = QStringLiteral("9.01"); // a code the cost-centre register lacks
            QString history = QStringLiteral("VENDA NF %1 PARC %2/%3").arg(invoice).arg(k).arg(installments);
            QDate returnedOn;
            // A bounced cheque replaces the type, cost centre and history chosen above, whatever
            // the order's payment was, so it also never keeps the unknown centre. A due date of
            // today or later is moved to 60 days ago, since a cheque cannot have bounced before it
            // was due.
            if (kind == ReceivableKind::BouncedCheque) {
                type = QStringLiteral("CH");
                centre = QStringLiteral("1.01.003");
                history = QStringLiteral("CHEQUE DEVOLVIDO - ALÍNEA 11");
                if (due >= today)
                    due = today.addDays(-60);
                returnedOn = due.addDays(2);
            }

            QDate paidOn;
            qint64 paid = 0;
            bool settled = false;
            bool lost = false;
            switch (kind) {
            // Counting back from the earlier of due date and today keeps an early payment in the
            // past even when the due date is still to come.
            case ReceivableKind::PaidEarly: paidOn = std::min(due, today).addDays(-r.range(1, 5)); break;
            case ReceivableKind::PaidOnTime: paidOn = due; break;
            // Three to 40 days after the due date, but no later than today.
            case ReceivableKind::PaidLate: paidOn = std::min(today, due.addDays(r.range(3, 40))); break;
            case ReceivableKind::Lost: lost = true; break;
            default: break;
            }
            if (paidOn.isValid()) {
                // A payment cannot come before its order. A cash sale due on the 10th and paid
                // "three days early" would land on the 7th and is moved back to the 10th.
                if (paidOn < o.date)
                    paidOn = o.date;
                settled = true;
                paid = value;
            } else if (r.percent(15)) {
                // About 15 in 100 unpaid receivables, lost ones included, got 20 to 60 percent of
                // their value: 10000 at 35 percent is 3500. They stay unsettled and have no
                // payment date.
                paid = value * r.range(20, 60) / 100; // partly paid
            }
            // Lost receivables and bounced cheques count as overdue too, being unsettled; one due
            // today does not.
            const bool overdue = !settled && due < today;
            const bool charged = overdue && r.percent(70);
            // A week after the due date, or yesterday if that week has not passed yet.
            const QDate chargedOn = charged ? std::min(today.addDays(-1), due.addDays(7)) : QDate();
            // A bounced cheque is known by a number of its own, any other receivable by invoice
            // and installment, such as 51201/2 for the second part of order 1200.
            const QString document = type == QStringLiteral("CH") && kind == ReceivableKind::BouncedCheque
                                         ? QStringLiteral("CH%1").arg(r.range(100000, 999999))
                                         : QStringLiteral("%1/%2").arg(invoice).arg(k);
            const QString idDoc = type == QStringLiteral("BL") ? QStringLiteral("%1").arg(r.range(10000000, 99999999))
                                  : type == QStringLiteral("CH") ? QStringLiteral("BANCO 001 AG %1").arg(r.range(1000, 9999))
                                                                 : QString();
            const int code = ++receivableId_;
            receivables_.insert({code, reg.code, party.name, document, type, history, centre, o.date.addDays(1), due,
                                 money(value), money(paid), dateOrNull(paidOn), yesNo(settled), yesNo(lost),
                                 r.percent(50) ? QVariant(branch_.name) : QVariant(QString()),
                                 lot ? QVariant(lot) : QVariant(), o.pedido, textOrNull(o.coddh), rep.code,
                                 rep.name, textOrNull(idDoc), dateOrNull(returnedOn), yesNo(charged || lost),
                                 dateOrNull(chargedOn), yesNo(lost)});
            // The entries refer to the receivable by client and document, not by its codigo, so
            // both must be the values just written.
            writeCollection(reg.code, document, idDoc, kind, due, paidOn, value, paid, returnedOn, r);
        }
    }

    // Writes the collection entries that fit a receivable's situation: charges, loss or returned
    // cheque first, then the money received, if any.
    void writeCollection(int client, const QString &document, const QString &idDoc, ReceivableKind kind,
                         const QDate &due, const QDate &paidOn, qint64 value, qint64 paid,
                         const QDate &returnedOn, Random &r)
    {
        const QDate today = world_.today;
        // One person handles all entries of a receivable. The draw is made even when no entry
        // follows.
        const QString user = analysts()[r.below(quint32(analysts().size()))];
        const auto row = [&](const QDate &chargedOn, const QDate &receivedOn, const QString &history,
                             qint64 received, const QString &obs, const QString &type, const QString &movement) {
            // The general date column takes the date of receipt when there is one, otherwise that
            // of the charge, so each caller has to give at least one of the two.
            collection_.insert({++collectionId_, client, document, dateOrNull(chargedOn), dateOrNull(receivedOn),
                                receivedOn.isValid() ? receivedOn : chargedOn, history, textOrNull(idDoc),
                                money(value), money(received), textOrNull(obs), type, movement, user});
        };
        static const QStringList promises = {
            QStringLiteral("CLIENTE PROMETEU PAGAR NA SEXTA"), QStringLiteral("NÃO ATENDE O TELEFONE"),
            QStringLiteral("PEDIU PRORROGAÇÃO DE 15 DIAS"), QStringLiteral("ENVIADO E-MAIL COM 2ª VIA"),
            QStringLiteral("VISITA DO REPRESENTANTE AGENDADA")};
        const auto charges = [&](int count) {
            for (int i = 1; i <= count; ++i) {
                // Attempts fall 12, 21 and 30 days after the due date, and the first that is not
                // before today ends the series. A receivable that was due yesterday therefore has
                // none, whatever number was asked for.
                const QDate on = due.addDays(3 + 9 * i);
                if (on >= today)
                    break;
                row(on, QDate(), QStringLiteral("COBRANÇA %1").arg(i), 0,
                    promises[r.below(quint32(promises.size()))], QStringLiteral("CB"), QStringLiteral("COBRANÇA"));
            }
        };
        switch (kind) {
        case ReceivableKind::PaidLate:
            charges(r.range(1, 2));
            break;
        case ReceivableKind::Overdue:
        case ReceivableKind::OverdueYesterday:
            charges(r.range(1, 3));
            break;
        case ReceivableKind::Lost:
            charges(3);
            // Both sources of this kind are old enough for the date: the fixed one was due 280
            // days ago, a drawn one more than 120.
            row(due.addDays(120), QDate(), QStringLiteral("ENVIADO P/ PERDAS"), 0,
                QStringLiteral("ESGOTADAS AS TENTATIVAS DE COBRANÇA"), QStringLiteral("PD"),
                QStringLiteral("PERDA"));
            break;
        case ReceivableKind::BouncedCheque:
            row(returnedOn, QDate(), QStringLiteral("CHEQUE DEVOLVIDO"), 0, QStringLiteral("ALÍNEA 11 - SEM FUNDOS"),
                QStringLiteral("DV"), QStringLiteral("DEVOLUÇÃO"));
            charges(1);
            break;
        default:
            break;
        }
        // A valid payment date means paid in full. Otherwise an amount above 0 is a part payment,
        // dated two days before the due date or today if that is earlier.
        if (paidOn.isValid())
            row(QDate(), paidOn, QStringLiteral("RECEBIMENTO"), paid, QString(), QStringLiteral("RC"),
                QStringLiteral("BAIXA"));
        else if (paid > 0)
            row(QDate(), std::min(today, due.addDays(-2)), QStringLiteral("RECEBIMENTO PARCIAL"), paid, QString(),
                QStringLiteral("RC"), QStringLiteral("BAIXA PARCIAL"));
    }

    const WorldPlan &world_;
    const BranchPlan &branch_;
    int index_;
    // Must stay above the table references: members are initialized in the order of their
    // declaration, and each reference comes from a call on this writer.
    BulkWriter writer_;
    BulkWriter::Table &settings_, &reps_, &routes_, &products_, &clients_, &headers_, &palm_, &items_, &removed_,
        &receivables_, &collection_, &lots_, &lotOrders_, &returns_, &exchanges_;
    // Product class to catalogue indexes, filled once in the constructor.
    std::map<int, std::vector<int>> byClass_;
    std::map<qint64, int> lotOfKey_;
    // Number and date of each lot, in the order of the numbers; writeLots() turns them into rows.
    std::vector<std::pair<int, QDate>> lotDates_;
    // Each of these ids is raised before use, so the first row gets 1.
    int exchangeId_ = 0;
    int receivableId_ = 0;
    int collectionId_ = 0;
};

// --- support database ---------------------------------------------------------------------

enum class Column : quint8 { Key, Phone, YesNo, Text, Memo, Option, Integer, Amount, Date };

// A column's name and the kind that tells supervisionRecord() which value to start it with. The
// same list supplies the column names of the insert, so names and values keep the same order.
struct SupervisionColumn {
    const char *name;
    Column kind;
};

// The questionnaire's columns in the order of its write statement.
const SupervisionColumn kSupervision[] = {
    {"CPF_CNPJ", Column::Key}, {"TELEFONE_VIZ", Column::Phone}, {"TELEFONE_OREL", Column::Phone},
    {"TITULAR_EMPRESA", Column::YesNo}, {"NAO_TITULAR_PROPRIETARIO", Column::Text},
    {"NAO_TITULAR_CPF_CNPJ", Column::Text}, {"NAO_TITULAR_NOME_POPULAR", Column::Text},
    {"NAO_TITULAR_COMPRADOR", Column::Text}, {"COMPRA_OUTROS", Column::YesNo},
    {"COMPRA_OUTROS_QUAL", Column::Text}, {"COMPRA_OUTROS_CPF_CNPJ", Column::Text},
    {"COMPRA_OUTROS_MOTIVO", Column::Text}, {"PREDIO_PROPRIO", Column::YesNo}, {"PORTE", Column::Option},
    {"COM_OFICINA", Column::YesNo}, {"TRABALHA_OUTROS", Column::YesNo},
    {"TRABALHA_OUTROS_MERCEARIA", Column::YesNo}, {"TRAB_OUTROS_SUPERMERCADO", Column::YesNo},
    {"TRAB_OUTROS_BAR", Column::YesNo}, {"TRAB_OUTROS_POSTO", Column::YesNo},
    {"TRAB_OUTROS_MOTOS", Column::YesNo}, {"TRAB_OUTROS_AUTOMOVEIS", Column::YesNo},
    {"TRAB_OUTROS_ELETRO", Column::YesNo}, {"TRAB_OUTROS_CONSTRUCAO", Column::YesNo},
    {"TRAB_OUTROS_CONFECCOES", Column::YesNo}, {"TRAB_OUTROS_DIVERSOS", Column::Text},
    {"CLIENTE_SEMPRE_NEGOCIO", Column::YesNo}, {"PAGA_COM_DINHEIRO", Column::YesNo},
    {"PAGA_COM_CH_PROPRIO", Column::YesNo}, {"PAGA_COM_CH_TERCEIRO", Column::YesNo},
    {"PAGA_COM_DUPLICATA", Column::YesNo}, {"PAGA_COM_PROMISSORIA", Column::YesNo},
    {"FORMA_PGTO", Column::Option}, {"PRAZOS_PRATICADOS_VISTA_DN", Column::YesNo},
    {"PRAZOS_PRATICADOS_VISTA_CH", Column::YesNo}, {"PRAZOS_PRATICADOS_30_CH", Column::YesNo},
    {"PRAZOS_PRATICADOS_3060_CH", Column::YesNo}, {"PRAZOS_PRATICADOS_306090_CH", Column::YesNo},
    {"PRAZOS_ENTREGA_VISTA", Column::YesNo}, {"PRAZOS_ENTREGA_VISTA_DN", Column::YesNo},
    {"PRAZOS_ENTREGA_VISTA_CH", Column::YesNo}, {"PRAZOS_ENTREGA_VISTA_DP_PR", Column::Option},
    {"VENDAS_ATIVAS", Column::YesNo}, {"VENDAS_LIMITE", Column::Amount},
    {"INFORMACOES_FORNECEDORES", Column::Option}, {"TEMPO_COMERCIO", Column::Integer},
    {"TEMPO_COMERCIO_PECAS", Column::Integer}, {"COMPRA_TARPELO", Column::YesNo},
    {"COMPRA_MUNFRA", Column::YesNo}, {"COMPRA_DRAVEL", Column::YesNo}, {"COMPRA_OLTRANE", Column::YesNo},
    {"COMPRA_QUESBO", Column::YesNo}, {"COMPRA_VESQUIN", Column::YesNo}, {"COMPRA_LINTOR", Column::YesNo},
    {"COMPRA_OUTRO1", Column::YesNo}, {"COMPRA_OUTRO2", Column::YesNo}, {"COMPRA_OUTRO3", Column::YesNo},
    {"COMPRA_TARPELO_VALOR", Column::Amount}, {"COMPRA_MUNFRA_VALOR", Column::Amount},
    {"COMPRA_DRAVEL_VALOR", Column::Amount}, {"COMPRA_OLTRANE_VALOR", Column::Amount},
    {"COMPRA_QUESBO_VALOR", Column::Amount}, {"COMPRA_VESQUIN_VALOR", Column::Amount},
    {"COMPRA_LINTOR_VALOR", Column::Amount}, {"COMPRA_OUTRO1_VALOR", Column::Amount},
    {"COMPRA_OUTRO2_VALOR", Column::Amount}, {"COMPRA_OUTRO3_VALOR", Column::Amount},
    {"COMPRA_INDUSTRIA", Column::YesNo}, {"COMPRA_INUSTRIA_QUAIS", Column::Memo},
    {"REC_NAGATIVA", Column::YesNo}, {"REC_NAGATIVA_PRECO", Column::YesNo},
    {"REC_NAGATIVA_MERCADORIA", Column::YesNo}, {"REC_NAGATIVA_VARIEDADE", Column::YesNo},
    {"REC_NAGATIVA_ENTREGA", Column::YesNo}, {"REC_NAGATIVA_OUTRAS", Column::Memo},
    {"ASSISTIDO", Column::YesNo}, {"A_NUNCA_VISITADO", Column::YesNo},
    {"A_VISITADO_ALGUMA_VEZ", Column::YesNo}, {"A_VISITADO_NAO_CONVENCEU", Column::YesNo},
    {"A_VISITADO_NAO_ARTICULISTA", Column::YesNo}, {"A_PROBLEMAS", Column::YesNo},
    {"A_PROBLEMAS_QUAL", Column::Text}, {"RELAC_CLIENTE_REP", Column::Option},
    {"RELAC_CLIENTE_REP_NOTA", Column::Integer}, {"OBS", Column::Memo}, {"SUPERVISOR1", Column::Text},
    {"SUPERVISOR2", Column::Text}, {"SUPERVISOR1_DATA", Column::Date}, {"SUPERVISOR2_DATA", Column::Date},
    {"TELEFONE_FAM", Column::Phone},
};

// The phone mask with blanks in place of the digits. It stands for an unanswered phone question
// and is a text, not NULL.
const QString kEmptyPhone = QStringLiteral("(  )     -    ");

// With area 14 this gives numbers such as (14) 3227-9090: a first digit of 2 or 3, then three
// digits and four.
QString maskedPhone(const QString &area, Random &r)
{
    return QStringLiteral("(%1) %2%3-%4")
        .arg(area)
        .arg(r.range(2, 3))
        .arg(r.range(100, 999))
        .arg(r.range(1000, 9999));
}

// Number of options of each option column.
int optionCount(const QString &name)
{
    // Options are numbered from 0, so these two columns hold 0 or 1 and the others 0 to 2.
    if (name == QLatin1String("PRAZOS_ENTREGA_VISTA_DP_PR") || name == QLatin1String("INFORMACOES_FORNECEDORES"))
        return 2;
    return 3;
}

// Builds one questionnaire in layers: first a value by kind for each column, then supervisors,
// amounts and notes, and last the two special records. A later layer overwrites an earlier one, so
// their order decides what remains.
QVariantList supervisionRecord(const WorldPlan &world, const Party &party, bool star, Random &r)
{
    const QString area = regions()[size_t(party.region)].cities[size_t(party.city)].areaCode;
    QVariantList values;
    for (const SupervisionColumn &c : kSupervision) {
        const QString name = QString::fromLatin1(c.name);
        switch (c.kind) {
        case Column::Key: values << party.document; break;
        case Column::Phone: values << (r.percent(55) ? maskedPhone(area, r) : kEmptyPhone); break;
        // Buying through others is kept rarer, at 15 percent, than the other answers at 45.
        case Column::YesNo: values << yesNo(r.percent(name == QLatin1String("COMPRA_OUTROS") ? 15 : 45)); break;
        case Column::Text: values << QString(); break;
        case Column::Memo: values << QVariant(); break;
        // An index into the column's options; -1, used in the special records below, means that
        // none is chosen.
        case Column::Option: values << int(r.below(quint32(optionCount(name)))); break;
        case Column::Integer:
            values << (name == QLatin1String("RELAC_CLIENTE_REP_NOTA") ? r.range(3, 10) : r.range(1, 30));
            break;
        // Starts as NULL, but the loop over the amount columns below gives each of them a value.
        case Column::Amount: values << QVariant(); break;
        case Column::Date: values << QVariant(); break;
        }
    }
    // Replaces a value by column name. A name that kSupervision does not hold changes nothing, so
    // it must be spelt as in the list, including forms such as COMPRA_INUSTRIA_QUAIS.
    const auto set = [&](const char *column, const QVariant &value) {
        for (size_t i = 0; i < std::size(kSupervision); ++i)
            if (qstrcmp(kSupervision[i].name, column) == 0)
                values[qsizetype(i)] = value;
    };
    const QString supervisor = supervisors()[r.below(quint32(supervisors().size()))];
    set("SUPERVISOR1", supervisor);
    set("SUPERVISOR1_DATA", world.today.addDays(-r.range(5, 400)));
    if (r.percent(40)) {
        set("SUPERVISOR2", supervisors()[r.below(quint32(supervisors().size()))]);
        set("SUPERVISOR2_DATA", world.today.addDays(-r.range(1, 200)));
    }
    // Half of the amounts are 0.00, the rest 50.00 to 8000.00 in steps of 10.00.
    for (const char *amount : {"VENDAS_LIMITE", "COMPRA_TARPELO_VALOR", "COMPRA_MUNFRA_VALOR", "COMPRA_DRAVEL_VALOR",
                               "COMPRA_OLTRANE_VALOR", "COMPRA_QUESBO_VALOR", "COMPRA_VESQUIN_VALOR",
                               "COMPRA_LINTOR_VALOR", "COMPRA_OUTRO1_VALOR", "COMPRA_OUTRO2_VALOR",
                               "COMPRA_OUTRO3_VALOR"})
        set(amount, money(r.percent(50) ? qint64(r.range(5, 800)) * 1000 : 0));
    if (r.percent(30))
        set("OBS", QStringLiteral("Cliente antigo da região.\r\nPrefere entrega pela manhã."));
    if (r.percent(20)) {
        set("COMPRA_INDUSTRIA", kYes);
        set("COMPRA_INUSTRIA_QUAIS", QStringLiteral("Fábrica de aros em Jaú\r\nDistribuidor de pneus de Bauru"));
    }

    // Comes after the draws above, so columns not named here keep ordinary drawn values.
    if (party.document == world.facts.oldSupervisionDocument) {
        // Typed before the questionnaire had its lists and masks: values the lists do not hold,
        // nulls, unmasked phones and option groups never answered.
        set("TELEFONE_VIZ", QVariant());
        set("TELEFONE_OREL", area + QStringLiteral("32214455"));
        set("TELEFONE_FAM", QVariant());
        set("TITULAR_EMPRESA", QStringLiteral("S"));
        set("COMPRA_OUTROS", QVariant());
        set("PREDIO_PROPRIO", QStringLiteral("sim"));
        set("COM_OFICINA", QVariant());
        set("TRABALHA_OUTROS", QStringLiteral("N"));
        set("COMPRA_INDUSTRIA", QStringLiteral("?"));
        set("REC_NAGATIVA", QVariant());
        set("ASSISTIDO", QStringLiteral("NAO"));
        set("TRABALHA_OUTROS_MERCEARIA", QStringLiteral("S"));
        set("PAGA_COM_DINHEIRO", QVariant());
        // All five option columns are set to -1, the value for no choice.
        for (const char *option : {"PORTE", "FORMA_PGTO", "PRAZOS_ENTREGA_VISTA_DP_PR", "INFORMACOES_FORNECEDORES",
                                   "RELAC_CLIENTE_REP"})
            set(option, -1);
        set("TEMPO_COMERCIO", QVariant());
        set("RELAC_CLIENTE_REP_NOTA", QVariant());
        set("VENDAS_LIMITE", QVariant());
        set("SUPERVISOR1", QStringLiteral("Carlos (antigo)"));
        set("SUPERVISOR1_DATA", QVariant());
        set("SUPERVISOR2", QVariant());
        set("SUPERVISOR2_DATA", QVariant());
        set("OBS", QStringLiteral("Ficha passada do papel."));
    }

    // Applied last, so these values would also win over those of the old record.
    if (star) {
        // The full questionnaire: owner not the client, other buyers, complaints, a workshop
        // among the other businesses, a second visit not yet made and two option groups unset.
        set("TELEFONE_VIZ", maskedPhone(area, r));
        set("TELEFONE_OREL", kEmptyPhone);
        set("TELEFONE_FAM", QStringLiteral("(%1) 3227-9090").arg(area));
        set("TITULAR_EMPRESA", kNo);
        set("NAO_TITULAR_PROPRIETARIO", QStringLiteral("ARLINDO PEREIRA DA COSTA"));
        set("NAO_TITULAR_CPF_CNPJ", QStringLiteral("529.982.247-25"));
        set("NAO_TITULAR_NOME_POPULAR", QStringLiteral("SEU ARLINDO"));
        set("NAO_TITULAR_COMPRADOR", QStringLiteral("MARCOS (FILHO)"));
        set("COMPRA_OUTROS", kYes);
        set("COMPRA_OUTROS_QUAL", QStringLiteral("ESTRELA BIKES FILIAL CENTRO"));
        set("COMPRA_OUTROS_CPF_CNPJ", QStringLiteral("11.222.333/0001-81"));
        set("COMPRA_OUTROS_MOTIVO", QStringLiteral("SEGUNDA LOJA DA FAMÍLIA"));
        set("TRABALHA_OUTROS", kYes);
        set("TRAB_OUTROS_DIVERSOS", QStringLiteral("OFICINA"));
        set("REC_NAGATIVA", kYes);
        set("REC_NAGATIVA_ENTREGA", kYes);
        set("REC_NAGATIVA_OUTRAS", QStringLiteral("Reclamou da embalagem dos aros.\r\nPediu visita do supervisor."));
        set("ASSISTIDO", kNo);
        set("A_PROBLEMAS", kYes);
        set("A_PROBLEMAS_QUAL", QStringLiteral("ENTREGA ATRASADA EM NOVEMBRO"));
        set("PORTE", -1);
        set("PRAZOS_ENTREGA_VISTA_DP_PR", -1);
        set("RELAC_CLIENTE_REP", 1);
        set("RELAC_CLIENTE_REP_NOTA", 7);
        set("SUPERVISOR1", QStringLiteral("HÉLIO MARTINS"));
        set("SUPERVISOR1_DATA", world.today.addDays(-34));
        set("SUPERVISOR2", QStringLiteral("SANDRA REGINA"));
        set("SUPERVISOR2_DATA", QVariant());
    }
    return values;
}

} // namespace

// The index selects the plan in world.branches. The result maps each table's name to the rows
// inserted.
std::map<QString, qint64> writeBranch(FbAttachment &attachment, const WorldPlan &world, int branch)
{
    return BranchWriter(attachment, world, branch).run();
}

// Fills the support database: head office settings, cost centres, the register of branches and the
// supervision records. The world needs at least one branch, since the closed branch's path and the
// supervised clients are taken from the first.
std::map<QString, qint64> writeSupport(FbAttachment &attachment, const WorldPlan &world)
{
    BulkWriter writer(attachment);
    auto &settings = writer.table(QStringLiteral("configuracoes"),
                                  cols("codigo, nome_filial, razao_social, cnpj, cidade, uf, excluir_cancelado_analise,"
                                       "raiz_centro_custo_receber, dias_tolerancia_atraso, limite_credito_padrao"));
    Random r = Random::forKey(world.seed, 50);
    settings.insert({1, QStringLiteral("MATRIZ"), QStringLiteral("VORMEK DISTRIBUIDORA DE PEÇAS LTDA"),
                     formatDocument(makeCnpj(r)), regions()[0].city, regions()[0].uf, kNo, QStringLiteral("1.01"), 5,
                     money(500000)});

    auto &centres = writer.table(QStringLiteral("centro_custos"), cols("codigo, descricao, tipo"));
    const std::pair<const char *, const char *> tree[] = {
        {"1", "RECEITAS"},
        {"1.01", "CONTAS A RECEBER"},
        {"1.01.001", "VENDAS A PRAZO"},
        {"1.01.002", "CHEQUES PRÉ-DATADOS"},
        {"1.01.003", "CHEQUES DEVOLVIDOS"},
        {"1.01.004", "VENDAS À VISTA"},
        {"1.02", "RECEITAS FINANCEIRAS"},
        {"1.02.001", "JUROS RECEBIDOS"},
        {"2", "DESPESAS"},
        {"2.01", "CONTAS A PAGAR"},
        {"2.01.001", "FORNECEDORES"},
        {"2.01.002", "FRETES"},
    };
    for (const auto &[code, name] : tree) {
        const QString c = QString::fromLatin1(code);
        // Codes under 1 are marked R and the rest P. The names hold accented letters and are read
        // as UTF-8, while the codes are plain ASCII.
        centres.insert({c, QString::fromUtf8(name), c.startsWith(u'1') ? QStringLiteral("R") : QStringLiteral("P")});
    }

    auto &register_ = writer.table(QStringLiteral("filiais_pf"), cols("codigo, nome, db, ativo, cidade, uf"));
    int code = 0;
    for (const BranchPlan &b : world.branches) {
        const Region &region = regions()[size_t(b.region)];
        register_.insert({++code, b.name, b.path, yesNo(b.activeInRegister), region.city, region.uf});
    }
    // A branch closed long ago; its database is gone and nobody may look for it.
    const QString closedPath = world.branches.front().path.section(u'/', 0, -2) + QStringLiteral("/ANTIGA.fdb");
    // The path is the first branch's with the file name replaced: "/demo/A.fdb" would give
    // "/demo/ANTIGA.fdb". The entry takes the next code after the real branches and is marked
    // inactive.
    register_.insert({++code, QStringLiteral("ANTIGA"), closedPath, kNo, regions()[0].city, regions()[0].uf});

    QStringList names;
    // Taken from the list that supervisionRecord() walks, so a column added there reaches both the
    // statement and the values.
    for (const SupervisionColumn &c : kSupervision)
        names << QString::fromLatin1(c.name);
    auto &supervision = writer.table(QStringLiteral("supervisao_clientes"), names);
    std::vector<int> done;
    for (const Registration &reg : world.branches.front().clients) {
        const Party &party = world.parties[size_t(reg.party)];
        // A party without a document is passed over because the document fills the key column,
        // CPF_CNPJ. One registered twice in the branch gets a single record.
        if (!party.supervised || party.document.isEmpty()
            || std::find(done.begin(), done.end(), reg.party) != done.end())
            continue;
        done.push_back(reg.party);
        // Keyed by the party, so one client's record does not depend on how many others are
        // supervised.
        Random pr = Random::forKey(world.seed, 51, quint64(reg.party));
        // The party at index 0 is the one that gets the full questionnaire.
        supervision.insert(supervisionRecord(world, party, reg.party == 0, pr));
    }
    writer.finish();
    return writer.counts();
}

} // namespace crivex::demo
