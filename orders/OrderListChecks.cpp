#include "orders/OrderListChecks.h"

#include "analysis/credit/ListChecks.h"
#include "controls/ElidedLabel.h"
#include "data/Utils.h"
#include "orders/UCrivex.h"
#include "platform/system/Errors.h"
#include "platform/system/EventPump.h"

#include <QComboBox>
#include <QLabel>

namespace crivex {

namespace {

// The "APTOS" entry of CTipo: its orders are among the approved ones already.
constexpr int ApprovedEntry = 2;

} // namespace

QLabel *MakeOrderChecksNote(QWidget *parent)
{
    // A branch's error may be long: cut to the bar's room, whole in the tooltip.
    auto *note = new ElidedLabel(parent);
    note->setObjectName(QStringLiteral("LVerificacoes"));
    note->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    note->hide();
    return note;
}

std::future<ListCreditFigures> StartOrderChecks(TFormPrincipal &form)
{
    // Read here, on the window's thread: the settings (written on first use) and the components.
    struct Source {
        TIBDatabase support;
        TIBDatabase main;
        QDate reference = ReadCachedCurrentDate().date();
        CreditThresholds thresholds = LoadCreditThresholds();
    };
    auto source = std::make_shared<Source>();
    for (auto [copy, from] : {std::pair{&source->support, &form.DBSuporte}, std::pair{&source->main, &form.AIBZEL}}) {
        copy->setLoginPrompt(false);
        copy->setDatabaseName(from->DatabaseName());
        copy->setParams(from->Params());
    }
    return std::async(std::launch::async, [source] {
        return LoadListCreditFigures(source->support, source->main, source->reference, source->thresholds);
    });
}

void DropOrderChecks(std::future<ListCreditFigures> &figures)
{
    if (!figures.valid())
        return;
    EventPump pump;
    while (figures.wait_for(std::chrono::milliseconds(30)) != std::future_status::ready)
        pump.pump();
}

void FillOrderChecks(TFormPrincipal &form)
{
    FillOrderChecks(form, StartOrderChecks(form));
}

void FillOrderChecks(TFormPrincipal &form, std::future<ListCreditFigures> pending)
{
    ClientDataSet &orders = form.CS_Pedidos;
    form.LVerificacoes->hide();
    DropOrderChecks(pending);
    if (orders.isEmpty())
        return;
    const bool approvedList = form.CTipo->currentIndex() == ApprovedEntry;
    ListCreditFigures figures;
    try {
        figures = pending.get();
    } catch (const Error &e) {
        // The list stands as it is; only the column is missing.
        form.LVerificacoes->setText(QStringLiteral("Verificações não calculadas: ") + e.message());
        form.LVerificacoes->show();
        return;
    }
    if (!figures.unreachable.isEmpty()) {
        form.LVerificacoes->setText(QStringLiteral("Verificações: sem resposta de ") +
                                    figures.unreachable.join(QStringLiteral(", ")));
        form.LVerificacoes->show();
    }

    // Row by row whatever order the analyst sorted the list in meanwhile; the current row stays.
    const Field &document = orders.fieldByName(QStringLiteral("CPF_CNPJ"));
    const Field &total = orders.fieldByName(QStringLiteral("TOTAL"));
    const Field &branch = orders.fieldByName(QStringLiteral("DB"));
    Field &failing = orders.fieldByName(QStringLiteral("VERIFICACOES"));
    const int current = orders.recNo();
    for (orders.first(); !orders.eof(); orders.next()) {
        const std::optional<int> count =
            figures.failingChecks(document.asString(), total.asFloat(), branch.asString(), approvedList);
        orders.edit();
        if (count)
            failing.setAsInteger(*count);
        else
            failing.clear();
        orders.post();
    }
    orders.setRecNo(current);
}

} // namespace crivex
