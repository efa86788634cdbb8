#include "orders/OrderListColumns.h"

#include "grid/DataGrid.h"
#include "grid/GridColumns.h"
#include "orders/OrderListColours.h"
#include "platform/system/Formats.h"

#include <QHeaderView>

namespace crivex {

namespace {

// In the list's field order; a width of 0 is a field the grid does not show. Phones keep the
// width of their columns: a shorter field would cut digits that the shared-phone check compares.
constexpr GridColumn orderColumns[] = {
    {"DATA", FieldType::Date, 0, u"Data", 10},
    {"CODDH", FieldType::String, 20, u"Cód DH", 18},
    {"NOME_CLIENTE", FieldType::String, 50, u"Nome Cliente", 29},
    {"CPF_CNPJ", FieldType::String, 14, u"CPF/CNPJ", 14},
    {"COD_VENDEDOR", FieldType::Integer, 0, u"Cód Vendedor", 11},
    {"NOME_VENDEDOR", FieldType::String, 50, u"Nome Vendedor", 18},
    {"TOTAL", FieldType::Float, 0, u"Total", 11, MoneyFormat},
    {"PGTO", FieldType::String, 100, u"Pgto", 6},
    {"AUTORIZACAO", FieldType::Memo, 0, u"", 0},
    {"DB", FieldType::String, 255, u"", 0}, // as wide as the register's column: a cut one reaches no branch
    {"LOTE_COMPLETO", FieldType::String, 3, u"Lote Comp.", 0},
    {"CIDADE", FieldType::String, 30, u"Cidade", 19},
    {"UF", FieldType::String, 2, u"", 3},
    {"FLAG", FieldType::Integer, 0, u"", 0},
    {"TELEFONE_RESIDENCIAL", FieldType::String, 20, u"", 0},
    {"TELEFONE_COMERCIAL", FieldType::String, 20, u"", 0},
    {"CELULAR", FieldType::String, 20, u"", 0},
    // The credit checks the order fails, filled once the list shows; empty when not known.
    {"VERIFICACOES", FieldType::Integer, 0, u"Verificações", 10},
};

// The grid's columns, in the grid's order.
constexpr const char *gridFields[] = {"DATA",     "CODDH",        "NOME_CLIENTE",  "CIDADE", "UF",
                                      "CPF_CNPJ", "COD_VENDEDOR", "NOME_VENDEDOR", "TOTAL",  "VERIFICACOES",
                                      "PGTO"};

} // namespace

void BuildOrderListFields(ClientDataSet &orders)
{
    AddGridFields(orders, orderColumns);
    orders.createDataSet();
}

void ShowOrderListColumns(DataGrid &grid, ClientDataSet &orders)
{
    QStringList fields;
    for (const char *field : gridFields)
        fields << QString::fromLatin1(field);
    grid.setDataSet(&orders, fields);
    grid.setColorRule(&GradeGetCellParams);

    const int digit = grid.fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (const GridColumn &c : orderColumns) {
        const int column = c.widthChars > 0 ? grid.gridModel().columnOfField(QString::fromLatin1(c.field)) : -1;
        if (column >= 0)
            grid.setColumnWidth(column, c.widthChars * digit + 12);
    }
    grid.horizontalHeader()->setStretchLastSection(true);
}

} // namespace crivex
