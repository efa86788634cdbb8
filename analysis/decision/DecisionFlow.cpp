#include "analysis/decision/DecisionFlow.h"

#include "analysis/decision/UMotivo.h"
#include "platform/system/Dialogs.h"

#include <QLabel>

namespace crivex {

std::optional<DecisionReason> AskDecisionReason(QWidget *parent, Decision decision)
{
    const bool approve = decision == Decision::Apto;
    TFormMotivo dialog(parent);
    dialog.setWindowTitle(approve ? QStringLiteral("Observações") : QStringLiteral("Motivo"));
    dialog.ui().LMotivo->setText(approve ? QStringLiteral("Observações para Motoristas/Outros")
                                         : QStringLiteral("Especifique um Motivo"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return DecisionReason{dialog.text(), dialog.sendToMemo()};
}

void DecideOrderKeys(QWidget *parent, const BranchAccess &access, const TIBDatabase &credentials,
                     const QStringList &keys, Decision decision, const QString &orderStatus, const QString &text,
                     const std::function<void(qint32 order)> &written)
{
    if (decision == Decision::NaoApto && IsBlankReason(text)) {
        Dialogs::current().acknowledge(parent, QStringLiteral("Motivo não especificado."));
        return;
    }
    // The keys as they were when the decision began, whatever grows them meanwhile.
    for (const QString &entry : QStringList(keys)) {
        const OrderKeyParts key = SplitOrderKey(entry);
        const KeyOutcome outcome = WriteDecision(access, credentials, key, decision, orderStatus, text);
        if (!outcome.written) {
            Dialogs::current().information(parent, ChangedOrderMessage(key.order, outcome));
            continue;
        }
        written(key.order);
    }
}

} // namespace crivex
