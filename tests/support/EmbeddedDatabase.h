#pragma once

// Embedded Firebird databases for the tests: made from a schema script in a temporary folder,
// looked at on attachments of their own (so only committed data is seen).

#include "platform/dataset/ClientDataSet.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

namespace crivex::test {

// Call once per test program, before any Firebird call.
void prepareFirebird();

// Creates the database and runs the schema script on it.
void createWithSchema(const QString &connectionString, const QString &user, const QString &password,
                      const QString &schema);
// Runs a statement on its own attachment and commits it.
void executeOn(const QString &connectionString, const QString &user, const QString &password, const QString &sql);
// Fetches a whole result on its own attachment.
void fetchOn(const QString &connectionString, const QString &user, const QString &password, const QString &sql,
             ClientDataSet &rows);

// A database file made from the schema in a temporary folder that lives as long as the object.
class SchemaDatabase {
public:
    SchemaDatabase(const QString &schema, const QString &user, const QString &password,
                   const QString &name = QStringLiteral("test.fdb"));
    const QString &path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // Runs a statement in a transaction of its own on another attachment and commits it.
    void execute(const QString &sql) const;
    // The first column of the first row, read by another attachment.
    QVariant scalar(const QString &sql) const;

private:
    QTemporaryDir dir_;
    QString path_;
    QString user_;
    QString password_;
};

} // namespace crivex::test
