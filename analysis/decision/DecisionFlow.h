#pragma once

#include "analysis/decision/Decision.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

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

// A decision this window wrote to a key; not confirmed: sent, and its answer was lost.
struct WrittenDecision {
    Decision decision;
    QString text;
    bool confirmed = true;

    bool same(Decision other, const QString &otherText) const { return decision == other && text == otherText; }
};

// What a window knows of the order keys a decision writes: the status each order header had when
// its key joined the window (the analysed group's when its items loaded, a history order's when its
// items were shown), which a write by this window replaces by the status it wrote; and the
// decision this window wrote to a key.
struct DecisionKeys {
    const QStringList &keys;
    QHash<QString, QString> &status;
    QHash<QString, WrittenDecision> &written;
};

// One key of a decision and what its write came to.
struct KeyReport {
    qint32 order = 0;
    // The key's memo note goes in now: written now, or found already written by a write whose
    // answer was lost.
    bool noted() const
    {
        return outcome.result == KeyResult::Written || outcome.result == KeyResult::AlreadyWritten;
    }
    // "N (CD name)", as the analyst reads the order.
    QString label() const;
    QString branch; // the branch's name, or its database where the branch list has no name for it
    KeyOutcome outcome;
};

struct DecisionRun {
    std::vector<KeyReport> keys;
    // Every key counts as written.
    bool complete() const;
    // Everything went as the analyst expects: written now, nothing else to say.
    bool plain() const;
};

// Tries the decision on every key, key after key, whatever one key does (WriteDecision), and keeps
// in state what was written. A key this window already wrote with the very same decision is not
// written again. The keys are those of state when the call began.
DecisionRun DecideOrderKeys(const BranchAccess &access, const TIBDatabase &credentials, const DecisionKeys &state,
                            Decision decision, const QString &text);

// The one message after a decision that did not simply write every key: each order with its
// branch and outcome, the memo notes not saved (with memoFailure, the save's error), and whether
// the analysis stays open for another try.
// unsavedNotes: the labels of the orders whose notes are not saved.
QString DecisionSummary(const DecisionRun &run, const QStringList &unsavedNotes, const QString &memoFailure);

// The memo as a decision uses it: each note appended, then one save (false when the analyst chose
// not to save, an error when the save failed), and the labels of the orders whose notes are in
// the memo but not saved, which a save that succeeds empties.
struct DecisionMemo {
    std::function<void(const QStringList &lines)> append;
    std::function<bool()> save;
    QStringList &unsaved;
};

// A decision once the reason is known: a blank refusal only says "Motivo não especificado.";
// else every key is tried (DecideOrderKeys), then, with a memo, each order written gets its note
// and the memo is saved once, and anything but every key simply written and saved is told in one
// summary. True when the analysis may end: a blank refusal, or every key counted as written.
bool RunDecision(QWidget *parent, const BranchAccess &access, const TIBDatabase &credentials, const DecisionKeys &keys,
                 Decision decision, const QString &text, const DecisionMemo *memo);

} // namespace crivex
