#pragma once

#include <QString>
#include <vector>

namespace crivex {

class FbAttachment;

// One statement of an isql-style script, without its terminator.
struct ScriptStatement {
    QString text;
    int line = 0; // 1-based line where the statement starts
};

// Splits an isql-style script: statements end with the current terminator (";" at first),
// "SET TERM <new> <old>" changes it, quoted texts, "quoted identifiers" and -- / /* */ comments
// may hold terminators. SET TERM itself is consumed; every other statement (COMMIT included) is
// returned. An unclosed quote or comment is an Error.
std::vector<ScriptStatement> splitSqlScript(const QString &scriptText);

// Runs an isql-style script on the attachment. Each DDL statement runs and commits in its own
// transaction; other statements share one transaction that COMMIT (and the end of the script,
// and the next DDL statement) commits and ROLLBACK rolls back. isql's own settings (SET SQL
// DIALECT, SET NAMES, SET AUTODDL, ...) are skipped. A failure is a DatabaseError naming the
// line and first line of the statement; what ran before it stays committed.
void RunSqlScript(FbAttachment &attachment, const QString &scriptText);

} // namespace crivex
