#pragma once

#include <QString>

class QTextEdit;

namespace crivex {

class TKovaIBDatabase;

// Loads the client's memo from the memo service into the editor and returns the memo message
// for LMsg. Never lets an error escape. The exchange with the memo service is not built yet:
// the editor is left empty and the message is empty.
QString GetClientMemo(TKovaIBDatabase *supportDb, const QString &cpfCnpj, QTextEdit *editor);

} // namespace crivex
