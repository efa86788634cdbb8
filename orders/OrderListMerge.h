#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace crivex {

class ClientDataSet;
class Field;

// Merges the rows of one branch's order list statement into the window's list: rows with the
// same group code, client document (its digits) and representative become one row with the
// summed total, and the other columns come from the row merged last. The list's fields are
// resolved once, at construction.
class OrderListMerge {
public:
    explicit OrderListMerge(ClientDataSet &orders);

    // Every row of result, in result order; branchDb is the DB of every row merged. afterRow runs
    // once per merged row.
    void mergeBranch(ClientDataSet &result, const QString &branchDb,
                     const std::function<void()> &afterRow);
    // The sum of the totals of every row merged, added up in merge order.
    double grandTotal() const { return grandTotal_; }

private:
    ClientDataSet &orders_;
    Field &data_, &coddh_, &nomeCliente_, &cpfCnpj_, &codVendedor_, &nomeVendedor_, &total_, &pgto_,
        &autorizacao_, &db_, &lote_, &cidade_, &uf_, &flag_, &residencial_, &comercial_, &celular_;
    QVariantList key_{QVariant(), QVariant(), QVariant()};
    double grandTotal_ = 0;
};

} // namespace crivex
