#include "analysis/ClientMemo.h"

#include <QTextEdit>

namespace crivex {

QString GetClientMemo(TKovaIBDatabase *, const QString &, QTextEdit *editor)
{
    // The exchange with the memo service comes with the memo page's actions.
    editor->clear();
    return QString();
}

} // namespace crivex
