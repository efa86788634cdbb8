#pragma once

#include "analysis/core/OrderItems.h"
#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "platform/dataset/ClientDataSet.h"

#include <QWidget>

class QAction;
class QMenu;
class QTabWidget;

namespace crivex {

class DataGrid;

// The page "Produtos do Pedido": the items of the order group (Grade1, with its item menu) and
// the exchanges linked to it (GradeTroca), each on a page of its own.
class ItemsPage : public QWidget {
    Q_OBJECT

public:
    struct Ui {
        QTabWidget *PageProdutos;
        DataGrid *Grade1;
        DataGrid *GradeTroca;
        QMenu *MenuItens;
        QAction *AlterarQuantidade1;
        QAction *ExcluirProduto1;
    };

    // owner: the analysis window, which names the grids in the saved settings.
    explicit ItemsPage(QWidget *owner);
    ~ItemsPage() override;

    const Ui &ui() const { return ui_; }

    // One row per item of any branch (fields of ItemColumns).
    ClientDataSet CS_Pedidos_Produtos;
    TKovaIBTransaction Tr_Trocas;
    TKovaIBQuery Qry_Trocas;

    // Replaces the items by those of the group in every branch (see LoadItemsOfGroup), sorted
    // by order number at the first row; the grid follows also when the load fails.
    ItemTotals loadItems(const TIBDatabase &credentials, const QString &codDH, QStringList &orderKeys,
                         QHash<QString, QString> *joinedStatus = nullptr);
    // Opens Qry_Trocas on db for the group.
    void loadExchanges(TKovaIBDatabase &db, const QString &codDH);
    // Enables or disables the two entries of the item menu.
    void setItemEditing(bool enabled);

private:
    Ui ui_;
};

} // namespace crivex
