#include "orders/OrderListFilters.h"

#include "data/BranchList.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "orders/OrderListSql.h"
#include "orders/UCrivex.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/system/EventPump.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>

namespace crivex {

namespace {

// A combo box as wide as `wide` characters where the row has room, and down to `narrow` on a
// narrow screen (its text cut), so that the filters' row never widens the window.
void sizeCombo(QComboBox &combo, int wide, int narrow)
{
    combo.setMinimumContentsLength(wide);
    combo.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box's width grows by one wide letter per character of its length.
    combo.setMinimumWidth(combo.minimumSizeHint().width() - (wide - narrow) * combo.fontMetrics().horizontalAdvance(u'X'));
}

} // namespace

void BuildOrderListFilters(TFormPrincipal &form)
{
    form.CTipo = new QComboBox(&form);
    form.CTipo->setObjectName(QStringLiteral("CTipo"));
    form.CTipo->addItems(OrderStatusFilterNames());
    form.CTipo->setCurrentIndex(0);

    form.CCDs = new QComboBox(&form);
    form.CCDs->setObjectName(QStringLiteral("CCDs"));
    sizeCombo(*form.CCDs, 14, 10);

    form.CAgrupado = new QCheckBox(QStringLiteral("Motrar todos os CD's"), &form);
    form.CAgrupado->setObjectName(QStringLiteral("CAgrupado"));

    form.CRepresentantes = new QComboBox(&form);
    form.CRepresentantes->setObjectName(QStringLiteral("CRepresentantes"));
    sizeCombo(*form.CRepresentantes, 26, 12);
}

void LocateBranch(ClientDataSet &branches, const QString &name)
{
    branches.first();
    branches.locate(ZELConsts::BranchNameField, name);
}

void FillBranchCombo(QComboBox &combo, ClientDataSet &branches, const QString &storeDefault)
{
    combo.clear();
    const Field &nome = branches.fieldByName(ZELConsts::BranchNameField);
    for (branches.first(); !branches.eof(); branches.next())
        combo.addItem(nome.asString());

    int selected = -1;
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemText(i).compare(storeDefault, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    combo.setCurrentIndex(selected);
}

void ConnectMainDatabase(TIBDatabase &mainDb, const QString &branchName)
{
    ClientDataSet &branches = BranchList();
    LocateBranch(branches, branchName);
    mainDb.setConnected(false);
    mainDb.setDatabaseName(branches.fieldByName(ZELConsts::BranchDbField).asString());
    mainDb.setConnected(true);
}

void FillRepresentatives(QComboBox &combo, QProgressBar &progressBar, const TIBDatabase &mainDb)
{
    WriteRepresentativesCache(mainDb);
    const std::unique_ptr<ClientDataSet> reps = LoadCacheFile(ZELConsts::RepresentativesFile);
    reps->first();
    const Field &codigo = reps->fieldByName(ZELConsts::RepresentativeCodeField);
    const Field &nome = reps->fieldByName(ZELConsts::RepresentativeNameField);

    progressBar.setMaximum(reps->recordCount());
    progressBar.setValue(0);
    progressBar.show();
    combo.clear();
    int progress = 0;
    EventPump pump([&] { progressBar.setValue(progress); });
    for (; !reps->eof(); reps->next()) {
        ++progress;
        // The entry shows the code cut to four characters; the filter takes the code itself,
        // so a five-digit code does not select the orders of another representative.
        combo.addItem(PadText(u'0', u'A', codigo.asString(), 4) + QStringLiteral(" - ") + nome.asString(),
                      codigo.asInteger());
        pump.tick();
    }
    progressBar.setValue(0);
    progressBar.hide();
    combo.insertItem(0, AllBranches);
    combo.setCurrentIndex(0);
}

} // namespace crivex
