#pragma once

// The demo's world before it is written: people and shops, their registrations in each
// branch, the representatives, the catalogue and the order headers. Details that belong to one
// order only (items, receivables, lots, returns) are drawn while writing, each order from a
// generator of its own, so that they need no memory here.

#include "tools/DemoData.h"
#include "tools/DemoRandom.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace crivex::demo {

// A client as a person or a shop; it may be registered in several branches.
struct Party {
    QString document; // digits; empty for a registration made without one
    bool company = false;
    QString name;
    QString fantasia;
    QString nomePopular;
    QString rgIe;
    QString street;
    QString number;
    QString district;
    int region = 0;
    int city = 0;
    QString cep;
    QString phoneHome; // digits, empty when none; "0000000000" for a placeholder
    QString phoneBusiness;
    QString mobile;
    QString email;
    QDate registered;
    int flag = 0;
    bool serasa = false;
    bool supervised = false; // has a supervision record
};

// A party's registration in one branch.
struct Registration {
    int party = 0;
    int code = 0;           // clientes.codigo in that branch
    bool punctuated = true; // cpf_cnpj stored with its punctuation
    int phoneStyle = 0;     // how the branch writes phone numbers
    int rep = 0;            // representative index
};

struct Representative {
    int code = 0;
    QString name;
    QString function;
    int supplier = 0; // 0: none
    bool active = true;
    QString phone;
    std::vector<int> branches; // branches it sells for
};

struct Product {
    int code = 0;
    int reference = 0;
    QString name;
    QString type;
    QString maker;
    QString colour;
    int weightGrams = 0;
    int cat = 0;
    qint64 priceCents = 0;
    int commissionTenths = 0; // tenths of a percent
};

enum class OrderStatus : quint8 { Analise, Apto, Cancelado };

// A receivable situation an order is made to have, for the fixed situations.
enum class ReceivableKind : quint8 {
    Due, DueToday, Overdue, OverdueYesterday, PaidEarly, PaidOnTime, PaidLate, Lost, BouncedCheque
};

struct FixedItem {
    int product = 0; // index into the catalogue
    int quantity = 1;
    int priceDeltaCents = 0; // charged minus list price
    char payment = '2';
};

struct OrderPlan {
    int pedido = 0;
    QDate date;
    int client = 0; // index into the branch's registrations
    int rep = 0;    // representative index
    QString coddh;  // empty: not captured on a handheld
    OrderStatus status = OrderStatus::Apto;
    bool settled = false;      // baixado
    bool reapproved = false;
    bool headerDeleted = false; // removed by excluir_pedido, only the handheld header stays
    bool batchIncomplete = false;
    int batch = 0;
    char payment = '2';
    bool twoPayments = false;
    bool exchange = false;
    bool returns = false;
    bool lot = false;
    bool numberedLast = false; // numbered after the branch's other orders
    QString tipoPedido;
    QString autorizacao;
    QString obs;
    QString pgto;
    quint64 seed = 0; // details of this order
    std::vector<FixedItem> items;               // empty: drawn from the seed
    std::vector<ReceivableKind> receivables;    // empty: drawn from the seed
};

struct BranchPlan {
    QString name;
    QString path;
    int region = 0;
    bool decisionsAllowed = true;
    bool activeInRegister = true;
    bool deleteCancelled = false; // configuracoes.excluir_cancelado_analise
    std::vector<Registration> clients;
    std::vector<int> reps; // representatives of this branch
    std::vector<OrderPlan> orders;
};

struct WorldPlan {
    QDate today;
    quint64 seed = 0;
    std::vector<Party> parties;
    std::vector<Representative> reps;
    std::vector<Product> products;
    std::vector<BranchPlan> branches;
    DemoFacts facts;

    int productClassOf(int productIndex) const;
};

WorldPlan planWorld(const DemoOptions &options, const QString &outDir, const QDate &today);

// Phone digits as a branch writes them (several punctuation styles).
QString formatPhone(const QString &digits, int style);

} // namespace crivex::demo
