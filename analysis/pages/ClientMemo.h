#pragma once

#include <QByteArray>
#include <QString>

class QTextEdit;

namespace crivex {

class TKovaIBDatabase;

// How long a memo exchange may wait: a service that takes the connection and never answers
// would otherwise hold the analyst's window for good.
struct MemoTimeouts {
    int connectMs = 5000;
    // Without a byte of the answer for this long the exchange fails.
    int readMs = 120000;
};

// An exchange with the memo service as it goes on the wire: the address and the form body.
struct MemoRequest {
    QString url;
    QByteArray body;
    QString caFile; // the authorities an https:// service is checked against (empty: the system's)
};
// "getmemo" with the storage path of "seg05.data" and the document's digits.
MemoRequest MemoLoadRequest(TKovaIBDatabase *supportDb, const QString &cpfCnpj);
// "setmemo" with the storage path, the document as given and the memo's lines, each with CR LF.
MemoRequest MemoSaveRequest(TKovaIBDatabase *supportDb, const QString &cpfCnpj, const QByteArray &memo);

// What a failed exchange does to the editor: it shows that nothing came (empties it), or it keeps
// what the analyst typed and has not saved.
enum class FailedLoad { EmptiesEditor, KeepsEditor };

// GetClientMemo's message when the memo came.
inline const QString MemoLoadedMessage = QStringLiteral("Memo carregado");
// What our memo service answers to a save it made: any other answer (an empty body, a page of a
// proxy or portal, an unknown text) is no proof that the memo was stored.
inline const QString MemoSavedAnswer = QStringLiteral("Memo salvo.");

// Whether a "getmemo" answer is a memo: RTF, plain text or nothing (a client without one). An HTML
// page (a portal's, a proxy's, an error page) is not, and must never be shown or saved as one.
bool IsMemoDocument(const QByteArray &answer);

// Loads the client's memo (asked for by the document's digits) from the memo service into the
// editor, through the working file "memo.rtf" in the host folder, and returns the memo message
// for LMsg: "Memo carregado", or "Memo não carregado: " and the error. Never lets an error escape;
// a failed exchange, and an answer that is no memo (IsMemoDocument), leave the working file empty
// and the editor as onFailure says; a storage path or URL base that cannot be had leaves both as
// they were.
QString GetClientMemo(TKovaIBDatabase *supportDb, const QString &cpfCnpj, QTextEdit *editor,
                      const MemoTimeouts &timeouts = {}, FailedLoad onFailure = FailedLoad::EmptiesEditor);

// Sends the editor's memo as RTF to the memo service under the document as given (punctuation
// kept) and returns the service's answer unchanged. Errors propagate; an answer other than
// MemoSavedAnswer is an HttpError too.
QString SetClientMemo(TKovaIBDatabase *supportDb, const QString &cpfCnpj, QTextEdit *editor,
                      const MemoTimeouts &timeouts = {});

} // namespace crivex
