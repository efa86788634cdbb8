#pragma once

// Fixtures shared by the data tests: a fresh embedded Firebird database with a small schema in a
// temporary folder, an own host folder and ini file per test, and a second attachment to look at
// what other connections see.

#include "platform/dataset/ClientDataSet.h"
#include "tests/support/EmbeddedDatabase.h"
#include "tests/support/ScopedEnv.h"

#include <QMap>
#include <QString>
#include <QTemporaryDir>

namespace crivex {
class TIBDatabase;
}

namespace crivex::test {

inline const QString testUser = QStringLiteral("SYSDBA");
// The embedded engine checks no password; this one only has to travel intact.
inline const QString testPassword = QStringLiteral("s3nha & c0m espaço");

// A database made from the tests' schema: clientes (codigo, nome, cpf_cnpj, cadastro, limite,
// obs) with three rows, and an empty notas (id, texto).
class TestDatabase : public SchemaDatabase {
public:
    TestDatabase();
};

// A host folder and ini file for one test: ZEL_HOST_DIR and ZEL_INI point into a temporary
// folder while the object lives.
class TestHost {
public:
    TestHost();
    QString iniPath() const;
    // Writes "[General]" with the given keys (values as text), replacing the file.
    void writeIni(const QMap<QString, QString> &general) const;
    void writeRawIni(const QByteArray &content) const;
    void removeIni() const;

private:
    QTemporaryDir dir_;
    ScopedEnv host_;
    ScopedEnv ini_;
};

// Fills a connection's parameter list with the test credentials.
void setTestCredentials(TIBDatabase &database);

// A data packet with the rows a web server would answer for a select on clientes.
QByteArray clientesPacket();

} // namespace crivex::test
