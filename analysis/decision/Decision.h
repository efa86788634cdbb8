#pragma once

#include "analysis/decision/WriteBlock.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace crivex {

struct BranchAccess;
class TIBDatabase;

// The two ways an analysis ends.
enum class Decision { Apto, NaoApto };

// An order key split at its first "|": the order number and the branch database.
struct OrderKeyParts {
    qint32 order = 0;
    QString branchDb;
};
// A DataSetError when the text before "|" is no order number.
OrderKeyParts SplitOrderKey(const QString &key);

// The status a refusal gives the handheld header PEDIDOS_PALM.
inline const QString RefusedHandheldStatus = QStringLiteral("EXCLUIR");

// The status PEDIDOS_MESTRE gets.
QString DecidedStatus(Decision decision);
// The text PEDIDOS_MESTRE.AUTORIZACAO gets. keyStatus is the status the order had when it joined
// the analysis: an approval of a cancelled order is a re-approval.
QString AuthorisationText(Decision decision, const QString &keyStatus, const QString &user, const QString &text);
// The reason is blank: nothing but spaces and control characters.
bool IsBlankReason(const QString &reason);
// The five lines of the note the memo gets; a line may hold CR LF.
QStringList MemoNoteLines(Decision decision, qint32 order, const QString &user, const QString &text,
                          const QDateTime &when);

// What one order key's write came to.
enum class KeyResult {
    Written,        // written now
    AlreadyWritten, // the order already held exactly this decision by this user: the answer to an
                    // earlier write was lost on the way (counted as written)
    WrittenBefore,  // this analysis wrote it at an earlier try (counted as written)
    Changed,        // another analysis changed it since it joined this one: nothing written
    Gone,           // the branch no longer has the order: nothing written
    Busy,           // another analysis is writing it at this moment: nothing written
    Unanswered,     // the write went to the branch and its answer was lost on the way: it may
                    // have been written or not (a retry finds out)
    Failed,         // the branch could not be reached or refused the write: nothing written
};
struct KeyOutcome {
    KeyResult result = KeyResult::Failed;
    // Changed, AlreadyWritten: the order's status and authorisation text as the branch holds them.
    QString status;
    QString authorisation;
    // Gone: the handheld header's status (empty when it is gone too).
    QString handheldStatus;
    // Failed, Unanswered: why, as the analyst reads it.
    QString failure;
    // The user the decision was written as.
    QString user;

    bool countsAsWritten() const
    {
        return result == KeyResult::Written || result == KeyResult::AlreadyWritten ||
               result == KeyResult::WrittenBefore;
    }
};

// The write block of one key's decision as WriteDecision runs it: its inputs, what it returns and
// its body. removesOrder: a refusal runs the branch's removal procedure.
struct DecisionBlock {
    QList<BlockInput> inputs;
    QString returns;
    QString body;
};
DecisionBlock DecisionWriteBlock(qint32 order, Decision decision, const QString &keyStatus, const QString &user,
                                 const QString &text, bool removesOrder);

// Writes the decision to one order key in its branch, as one write block the branch runs whole:
// it locks the order header (without firing its triggers), and only while the header still has
// keyStatus, the status the order had when it joined the analysis, writes the handheld header,
// the order header and runs the branch's procedure. credentials gives the branch connection its
// parameter list; the user is its "user_name". Never throws: a branch that cannot be reached, a
// refused write or an answer that is not the block's row is a Failed outcome, a connection lost
// once the block was on its way an Unanswered one, a lock held by another writer a Busy one
// (never an error for the application's deadlock rule).
KeyOutcome WriteDecision(const BranchAccess &access, const TIBDatabase &credentials, const OrderKeyParts &key,
                         const QString &branchName, Decision decision, const QString &keyStatus, const QString &text);

} // namespace crivex
