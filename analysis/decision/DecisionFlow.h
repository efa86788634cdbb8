#pragma once

#include "analysis/decision/Decision.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace crivex {

struct BranchAccess;
class TIBDatabase;

// What the analyst typed in the reason dialog of a decision.
struct DecisionReason {
    QString text;
    bool sendToMemo = true;
};

// The reason dialog, titled for the decision ("Observações" for Apto, "Motivo" for Não Apto);
// nothing when the analyst cancelled.
std::optional<DecisionReason> AskDecisionReason(QWidget *parent, Decision decision);

// Writes the decision to every order key, each in its branch (WriteDecision). An order another
// analysis changed meanwhile is left alone and named to the analyst; written(order) follows each
// key written, before the next key is tried. A blank refusal writes nothing and says so.
void DecideOrderKeys(QWidget *parent, const BranchAccess &access, const TIBDatabase &credentials,
                     const QStringList &keys, Decision decision, const QString &orderStatus, const QString &text,
                     const std::function<void(qint32 order)> &written);

} // namespace crivex
