#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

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

// The text PEDIDOS_MESTRE.AUTORIZACAO gets. orderStatus is the status the window read at opening.
QString AuthorisationText(Decision decision, const QString &orderStatus, const QString &user,
                          const QString &text);
// The reason is blank: nothing but spaces and control characters.
bool IsBlankReason(const QString &reason);
// The five lines of the note the memo gets; a line may hold CR LF.
QStringList MemoNoteLines(Decision decision, qint32 order, const QString &user, const QString &text,
                          const QDateTime &when);

// What one order key's write came to.
struct KeyOutcome {
    bool written = false;
    // When not written: the order as the branch holds it now (found false when it is gone).
    bool found = false;
    QString status;
    QString authorisation;
};

// Writes the decision for one order key, with the access pointed at its branch: the handheld
// header, the order header and the branch's procedure in one transaction, only while the order
// header's status still equals orderStatus (another analyst may have decided it meanwhile).
// credentials gives the branch connection its parameter list; the user is its "user_name".
// Errors propagate and leave the key as it was in direct mode.
KeyOutcome WriteDecision(const BranchAccess &access, const TIBDatabase &credentials, const OrderKeyParts &key,
                         Decision decision, const QString &orderStatus, const QString &text);

// What the analyst is told about an order that changed since the window read it.
QString ChangedOrderMessage(qint32 order, const KeyOutcome &outcome);

} // namespace crivex
