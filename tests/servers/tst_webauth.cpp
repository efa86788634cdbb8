// zel-webserver's own logins on the embedded engine, which checks no password: the users file
// (made by --add-user), the administrators it refuses, the user's own name and rights in the
// database, and the refusal to start without a users file.

#include "data/ZELAppDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/http/HttpClient.h"

#include "support_servers.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// Names stand in upper case, as the engine stores an unquoted name; the refusal messages in
// statements_data show CHEFE in this form too.
const QString owner = QStringLiteral("DONO");
const QString ownerPassword = QStringLiteral("d0no-do-banco");
const QString chief = QStringLiteral("CHEFE");
const QString manager = QStringLiteral("GERENTE");

// The program's run with these lines on its standard input.
ProgramRun runWithInput(const QStringList &arguments, const QByteArray &input)
{
    // The exit code is set only after a normal exit within 30 seconds. A program that does not
    // start, crashes or hangs leaves the default of ProgramRun in place, so callers compare the
    // code before they look at the output.
    QProcess process;
    process.start(programPath(QStringLiteral("zel-webserver")), arguments);
    ProgramRun run;
    if (!process.waitForStarted(10000))
        return run;
    process.write(input);
    // Closing the channel gives the program an end of input. Without it the rows with one line or
    // none would leave --add-user waiting for a second line until the timeout.
    process.closeWriteChannel();
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers must
// check for text they expect to find.
QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs initTestCase once before the tests and cleanupTestCase once after them, and feeds
// each test from the slot of the same name ending in _data. The tests share the two databases and
// one server; those that need other flags, another users file or a log of their own start a
// separate server.
class TestWebAuth : public QObject {
    Q_OBJECT

    std::unique_ptr<EmbeddedDatabase> db;
    // DONO is an ordinary user in db and the owner here, so one login with one password must be
    // accepted there and refused here.
    std::unique_ptr<SchemaDatabase> owned; // a database whose owner is DONO
    // Declared after the databases, so it would also be destroyed before them if cleanupTestCase
    // had not already stopped it.
    std::unique_ptr<ServerProcess> server;

    // Gives the raw body of the answer, "true" or "false". With no server passed it asks the
    // shared one; tests that start their own pass it as the last argument.
    QByteArray login(const QString &database, const QString &user, const QString &password, ServerProcess *on = nullptr)
    {
        HttpClient http;
        return http.postForm((on ? on : server.get())->url() + QStringLiteral("/vidaveradudar.dll/login"),
                             {{"db", database}, {"u", user}, {"p", password}});
    }
    // The rows of a packet answer as text, or the error page's message.
    QString sql(const QString &user, const QString &password, const QString &statement)
    {
        HttpClient http;
        const QByteArray body = http.postForm(server->url() + QStringLiteral("/vidaveradudar.dll/sql"),
                                              {{"z", "false"}, {"db", db->path()}, {"u", user}, {"p", password}, {"q", statement}});
        // The error page is looked for first and turned into "error: " plus its message. The
        // expected texts in statements_data rely on that prefix, and statements() takes a first
        // letter 'e' as a failure.
        if (body.contains(ServerErrorTitle))
            return QStringLiteral("error: ") + ExtractServerMessage(body);
        // A body that is neither an error page nor a packet comes back as plain text, so a failing
        // comparison shows what the server really sent.
        if (!body.startsWith("CRVXDS"))
            return QString::fromUtf8(body);
        // The expected texts elsewhere depend on this form: a row starts after a line break and a
        // value is followed by " | ", so a single count of zero ends the text with "\n0 | ".
        ClientDataSet rows;
        rows.loadFromBytes(body);
        return describeRows(rows).join(u'\n');
    }
    // Runs the statement without the web server, on a direct attachment, and formats it through
    // the same describeRows, so its text can be compared with that of sql() as a whole.
    QString directRows(const QString &statement)
    {
        ClientDataSet rows;
        fetchOn(db->path(), embeddedUser, embeddedPassword, statement, rows);
        return describeRows(rows).join(u'\n');
    }
    // The last field is the administrator mark, set for the manager alone. SYSDBA, RDB$ADMIN, the
    // chief and the owner have valid entries, so when they are refused with the right password the
    // cause is the administrator check and not a missing user.
    static std::vector<WebLogin> users()
    {
        return {{embeddedAnalyst, embeddedAnalystPassword, false},
                {QStringLiteral("SYSDBA"), QStringLiteral("sysdba-no-arquivo"), false},
                {QStringLiteral("RDB$ADMIN"), QStringLiteral("papel-no-arquivo"), false},
                {chief, QStringLiteral("chefe-123"), false},
                {owner, ownerPassword, false},
                {manager, QStringLiteral("gerente-123"), true}};
    }

private slots:
    void initTestCase()
    {
        prepareFirebird();
        db = std::make_unique<EmbeddedDatabase>();
        // Nothing grants this table to the analyst, which is what the "table not granted" row and
        // the nested statement as SYSDBA depend on.
        db->execute(QStringLiteral("create table segredos (texto varchar(20))"));
        // Chief and manager get the same role in the same database. Only the mark in the users
        // file differs, so their opposite results come from the mark alone.
        db->execute(QStringLiteral("grant rdb$admin to user %1").arg(chief));
        db->execute(QStringLiteral("grant rdb$admin to user %1").arg(manager));
        owned = std::make_unique<SchemaDatabase>(QStringLiteral("create table t (x integer);"), owner, ownerPassword,
                                                 QStringLiteral("dono.fdb"));
        // Port 0 lets the system pick a free port, which the tests read back from the server
        // object. Both databases are allowed, so the owner's refusal cannot come from the path
        // being barred.
        server = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), db->path(),
                                 QStringLiteral("--allow"), owned->path()},
                                QProcessEnvironment::systemEnvironment(), users());
    }
    void cleanupTestCase()
    {
        // Stops the server while the databases it has attached to still exist.
        server.reset();
    }

    // Every login is checked against the users file; administrators by name, by role or as the
    // database's owner are refused unless the file marks them.
    void logins_data()
    {
        // Selects the database for the row: true for the one DONO owns, false for the common one.
        QTest::addColumn<bool>("ownedDatabase");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QByteArray>("answer");
        const QString analyst = embeddedAnalystPassword;
        QTest::newRow("analyst") << false << embeddedAnalyst << analyst << QByteArray("true");
        // User names are matched without regard to case, while the rows below show that a password
        // must match exactly, in case and in trailing blanks.
        QTest::newRow("analyst's name in lower case") << false << embeddedAnalyst.toLower() << analyst << QByteArray("true");
        QTest::newRow("wrong password") << false << embeddedAnalyst << "errada" << QByteArray("false");
        QTest::newRow("empty password") << false << embeddedAnalyst << "" << QByteArray("false");
        QTest::newRow("password with a blank added") << false << embeddedAnalyst << analyst + u' ' << QByteArray("false");
        QTest::newRow("password in another case") << false << embeddedAnalyst << analyst.toUpper() << QByteArray("false");
        QTest::newRow("unknown user") << false << "NINGUEM" << analyst << QByteArray("false");
        // The quotes count as part of the name and are not stripped, so this is an unknown user
        // and not another spelling of the analyst.
        QTest::newRow("name in quotes") << false << u'"' + embeddedAnalyst + u'"' << analyst << QByteArray("false");
        // The password is the one in the file, yet the login page answers a plain "false"; the
        // reason is given only by the statement page, as the administrator rows of statements_data
        // show.
        QTest::newRow("SYSDBA not marked admin") << false << "SYSDBA" << "sysdba-no-arquivo" << QByteArray("false");
        QTest::newRow("sysdba in lower case") << false << "sysdba" << "sysdba-no-arquivo" << QByteArray("false");
        QTest::newRow("the admin role's name") << false << "RDB$ADMIN" << "papel-no-arquivo" << QByteArray("false");
        QTest::newRow("holds the admin role") << false << chief << "chefe-123" << QByteArray("false");
        QTest::newRow("owner of the database") << true << owner << ownerPassword << QByteArray("false");
        // Being an owner counts only in the database that is asked for: the same name and password
        // as the row above pass on db.
        QTest::newRow("owner of another database") << false << owner << ownerPassword << QByteArray("true");
        QTest::newRow("admin marked in the file") << false << manager << "gerente-123" << QByteArray("true");
    }
    void logins()
    {
        QFETCH(bool, ownedDatabase);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, answer);
        QCOMPARE(login(ownedDatabase ? owned->path() : db->path(), user, password), answer);
    }

    // Statements run under the user's own name with the database's grants; a refused login
    // runs nothing; a kept attachment never serves another password.
    void statements_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("expected"); // in the answer; "rows" for the rows the direct way gives
        QTest::newRow("granted table") << embeddedAnalyst << embeddedAnalystPassword
                                       << "select codigo, nome from clientes order by codigo" << "rows";
        // Logging in with the lower case name must still give the stored upper case name as
        // current_user. The line break before and the " | " after make the match cover the whole
        // value, not a part of a longer name.
        QTest::newRow("under the user's own name") << embeddedAnalyst.toLower() << embeddedAnalystPassword
                                                   << "select current_user from rdb$database"
                                                   << "\n" + embeddedAnalyst + " | ";
        QTest::newRow("table not granted") << embeddedAnalyst << embeddedAnalystPassword << "select * from segredos"
                                           << "error: no permission for SELECT access to TABLE SEGREDOS";
        // The refusal is checked twice: by this message, and by the count of clientes that
        // statements() takes after each row.
        QTest::newRow("write not granted") << embeddedAnalyst << embeddedAnalystPassword
                                           << "delete from clientes" << "error: no permission for DELETE access to TABLE CLIENTES";
        // The nested statement names its own user and so would open a second connection as SYSDBA,
        // past the login made here. The expected message is the server's own and not a database
        // permission error, so the connection itself is what gets refused.
        QTest::newRow("as SYSDBA from inside a statement")
            << embeddedAnalyst << embeddedAnalystPassword
            << "execute block returns (n integer) as begin execute statement 'select count(*) from segredos' "
               "as user 'SYSDBA' password 'qualquer' into :n; suspend; end"
            << "error: Este servidor não deixa um comando abrir outra conexão";
        // Rights of a role come only with the role named at the attachment (RDB$ADMIN's too), and
        // the server names none, whatever the user holds or the form carries.
        QTest::newRow("attached without a role") << embeddedAnalyst << embeddedAnalystPassword
                                                 << "select current_role from rdb$database" << "\nNONE | ";
        QTest::newRow("admin marked in the file, without a role") << manager << "gerente-123"
                                                                  << "select current_role from rdb$database" << "\nNONE | ";
        // The same message as for an unknown user in the next row, and no rows, although the
        // analyst already has a kept attachment with the right password.
        QTest::newRow("wrong password") << embeddedAnalyst << "errada" << "select codigo, nome from clientes order by codigo"
                                        << "error: Usuário ou senha inválidos.";
        QTest::newRow("unknown user") << "NINGUEM" << embeddedAnalystPassword << "select 1 from rdb$database"
                                      << "error: Usuário ou senha inválidos.";
        // The message names the reason because the password is right. With a wrong password the
        // same user gets the general message, which refusalsLookAlike checks.
        QTest::newRow("administrator") << "SYSDBA" << "sysdba-no-arquivo" << "select 1 from rdb$database"
                                       << "error: O usuário SYSDBA é administrador e não entra por este servidor.";
        QTest::newRow("role holder") << chief << "chefe-123" << "select 1 from rdb$database"
                                     << "error: O usuário CHEFE tem direitos de administrador neste banco e não entra por este servidor.";
    }
    void statements()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, statement);
        QFETCH(QString, expected);
        // A kept attachment of the analyst is there whatever the row asks.
        QVERIFY(!sql(embeddedAnalyst, embeddedAnalystPassword, QStringLiteral("select 1 from rdb$database")).startsWith(u'e'));
        // Runs after the analyst's own successful statement above, so a wrong password here meets
        // an attachment that could have been reused by mistake.
        const QString answer = sql(user, password, statement);
        if (expected == QLatin1String("rows"))
            QCOMPARE(answer, directRows(statement));
        else
            QVERIFY2(answer.contains(expected), qPrintable(answer));
        // Counted directly on the database after every row, so a delete that got through is
        // noticed even if the answer looked like a refusal.
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from clientes")).toInt(), 3);
    }

    // A refused login is answered byte for byte as a wrong password is, whatever was wrong, at
    // the login and at a statement: nothing in the answer tells a name that exists from one that
    // does not (each costs one password check too; bench_logins says how long).
    void refusalsLookAlike_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Eight kinds of bad login, each tried at both addresses, make 16 rows. The address goes
        // into the row's name to keep the names apart.
        for (const char *path : {"login", "sql"}) {
            QTest::addRow("%s: unknown user", path) << QByteArray(path) << "NINGUEM" << embeddedAnalystPassword;
            QTest::addRow("%s: unknown user in lower case", path) << QByteArray(path) << "ninguem.mais" << "errada";
            QTest::addRow("%s: a name no users file holds", path) << QByteArray(path) << u'"' + embeddedAnalyst + u'"'
                                                                  << embeddedAnalystPassword;
            // 40 letters, well past the 32 that --add-user already turns down in addUser_data, so
            // the length check must not answer in its own way.
            QTest::addRow("%s: a name too long", path) << QByteArray(path) << QString(40, u'A') << "errada";
            QTest::addRow("%s: empty password", path) << QByteArray(path) << embeddedAnalyst << "";
            QTest::addRow("%s: administrator's name", path) << QByteArray(path) << "SYSDBA" << "errada";
            QTest::addRow("%s: administrator marked in the file", path) << QByteArray(path) << manager << "errada";
            // The chief's role would earn a message of its own with the right password; with a
            // wrong one it must not show.
            QTest::addRow("%s: role holder", path) << QByteArray(path) << chief << "errada";
        }
    }
    void refusalsLookAlike()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, user);
        QFETCH(QString, password);
        // Uses a raw request because the status and the headers are compared too, not just the
        // body. Both addresses get the same form, including the statement fields that a login has
        // no use for.
        auto answer = [&](const QString &name, const QString &secret) {
            return rawPost(server->port(), "/vidaveradudar.dll/" + path,
                           EncodeFormBody({{"z", "false"}, {"db", db->path()}, {"u", name}, {"p", secret},
                                           {"q", QStringLiteral("select 1 from rdb$database")}}));
        };
        // The pattern is fetched anew for each row from the same server and address: an existing,
        // ordinary user with a wrong password.
        const RawAnswer wrongPassword = answer(embeddedAnalyst, QStringLiteral("errada"));
        // A refusal is still status 200, so only the body tells a client that the login failed.
        QCOMPARE(wrongPassword.status, 200);
        QVERIFY2(path == "login" ? wrongPassword.body == "false"
                                 : ExtractServerMessage(wrongPassword.body) == QStringLiteral("Usuário ou senha inválidos."),
                 wrongPassword.body.constData());
        const RawAnswer refused = answer(user, password);
        QCOMPARE(refused.status, wrongPassword.status);
        // The head is compared because a differing header would give the cause away even when the
        // bodies agree.
        QCOMPARE(refused.head, wrongPassword.head);
        QCOMPARE(refused.body, wrongPassword.body);
    }

    // The monitoring tables show an analyst only their own attachments, so neither the SQL of
    // others nor a way to end their attachments.
    void monitoringShowsOnlyOneself()
    {
        // A second user's attachment, held open through the whole test with a transaction and a
        // statement whose text can be searched for.
        FbAttachment other(db->path(), embeddedUser, embeddedPassword);
        FbTransaction busy(other);
        FbStatement(busy, QStringLiteral("select count(*) from clientes where nome = 'valor-de-outro'")).execute();
        // System attachments are left out, since the engine's own workers would otherwise count as
        // other users.
        QString others = QStringLiteral("select count(*) from mon$attachments where mon$user <> current_user and mon$system_flag = 0");
        // Proves there is something to hide, or the zeros below would mean nothing. On this direct
        // attachment current_user would be another name, so the analyst's name is put in its place
        // as a quoted text.
        QVERIFY(db->scalar(QString(others).replace(QStringLiteral("current_user"), QStringLiteral("'%1'").arg(embeddedAnalyst)))
                    .toInt() >= 1);
        // The searched text is split in two and joined by the database. Written whole, it would be
        // found in the monitoring statement itself, and the count would be 1 instead of 0.
        for (const QString &statement :
             {others, QStringLiteral("select count(*) from mon$statements where mon$sql_text containing 'valor-de-' || 'outro'")}) {
            const QString answer = sql(embeddedAnalyst, embeddedAnalystPassword, statement);
            QVERIFY2(answer.endsWith(QStringLiteral("\n0 | ")), qPrintable(answer));
        }
        // Deleting from mon$attachments is how Firebird ends an attachment. It must fail for lack
        // of permission; a delete that merely found no rows would not pass.
        const QString kill = sql(embeddedAnalyst, embeddedAnalystPassword,
                                 QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection"));
        QVERIFY2(kill.contains(QStringLiteral("no permission")), qPrintable(kill));
        // A further statement in the same transaction shows that the other attachment still works
        // after the attempt.
        FbStatement(busy, QStringLiteral("select count(*) from clientes")).execute();
        QVERIFY(other.connected());
    }

    // The users file is read again when it changes: a user added while the server runs logs in.
    void usersAddedWhileServing()
    {
        // The server gets a copy because --add-user rewrites the file it is given, and the one
        // from webUsersFile should stay as it was.
        const QString path = webUsersFile({{embeddedAnalyst, embeddedAnalystPassword, false}});
        // Declared before the server, so the directory is removed only after the server object is
        // gone.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("usuarios"));
        QVERIFY(QFile::copy(path, copy));
        ServerProcess serving(programPath(QStringLiteral("zel-webserver")),
                              {QStringLiteral("--users"), copy, QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--allow"), db->path()});
        // The refusal comes first to show the user is not there yet, and that an earlier refusal
        // is not remembered once the file changes.
        QCOMPARE(login(db->path(), QStringLiteral("NOVO.ANALISTA"), QStringLiteral("novo-1"), &serving), QByteArray("false"));
        // The name is given in lower case and then used in upper case, the form in which
        // --add-user stores it.
        QCOMPARE(runWithInput({QStringLiteral("--users"), copy, QStringLiteral("--add-user"), QStringLiteral("novo.analista")},
                              "novo-1\nnovo-1\n")
                     .exitCode,
                 0);
        QCOMPARE(login(db->path(), QStringLiteral("NOVO.ANALISTA"), QStringLiteral("novo-1"), &serving), QByteArray("true"));
        // The analyst must have survived the rewriting and rereading of the file.
        QCOMPARE(login(db->path(), embeddedAnalyst, embeddedAnalystPassword, &serving), QByteArray("true"));
    }

    // Refused logins are logged with why, never with the password.
    void refusalsLoggedWithoutThePassword()
    {
        // A server of its own, since the list of logged requests is compared as a whole and the
        // shared server's log holds the logins of other tests.
        const auto logged = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), db->path()},
                                           QProcessEnvironment::systemEnvironment(), users());
        const QString secret = QStringLiteral("segredo-que-nao-vai-ao-log");
        QCOMPARE(login(db->path(), embeddedAnalyst, secret, logged.get()), QByteArray("false"));
        QCOMPARE(login(db->path(), QStringLiteral("SYSDBA"), QStringLiteral("sysdba-no-arquivo"), logged.get()), QByteArray("false"));
        QCOMPARE(login(db->path(), embeddedAnalyst, embeddedAnalystPassword, logged.get()), QByteArray("true"));
        // Stopped before its output is read, so no line can still be on its way; the exit code
        // shows a clean end.
        QCOMPARE(logged->stop(), 0);
        const QString log = QString::fromUtf8(logged->errorOutput());
        // The expected lines stand in alphabetical order, not in the order of the requests, which
        // were a wrong password, an administrator and a success.
        QCOMPARE(loggedRequests(log), (QStringList{QStringLiteral("POST /vidaveradudar.dll/login 200 administrador-recusado"),
                                                   QStringLiteral("POST /vidaveradudar.dll/login 200 login-ok"),
                                                   QStringLiteral("POST /vidaveradudar.dll/login 200 login-recusado")}));
        // Covers the accepted password as well as the refused ones.
        for (const QString &password : {secret, embeddedAnalystPassword, QStringLiteral("sysdba-no-arquivo")})
            QVERIFY2(!log.contains(password), qPrintable(password));
    }

    // The embedded engine does not start without a users file unless --no-auth says so, and
    // then warns; the flags that go together are checked.
    void startRules_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // Exit code 2 stands for flags that are missing or do not go together, 1 for a proper
        // command line whose users file cannot be read, and 0 for the help.
        QTest::newRow("embedded without users") << QStringList{"--allow", "/tmp/x.fdb"} << 2 << "--users ARQUIVO";
        QTest::newRow("both users and no-auth") << QStringList{"--allow", "/tmp/x.fdb", "--users", "u", "--no-auth"} << 2
                                                << "--no-auth e --users";
        QTest::newRow("add-user without a file") << QStringList{"--add-user", "ANA"} << 2 << "--add-user";
        QTest::newRow("admin without add-user") << QStringList{"--allow", "/tmp/x.fdb", "--no-auth", "--admin"} << 2
                                                << "--admin";
        // An empty name is treated as a wrong flag, with code 2, and not as a file that failed to
        // open, which would give 1.
        QTest::newRow("empty users file name") << QStringList{"--allow", "/tmp/x.fdb", "--users", ""} << 2 << "--users";
        QTest::newRow("help on users") << QStringList{"--help"} << 0 << "--users ARQUIVO";
        QTest::newRow("help warns of no-auth") << QStringList{"--help"} << 0 << "AVISO: sem --users";
        QTest::newRow("a users file that is not there") << QStringList{"--allow", "/tmp/x.fdb", "--users", "/nao/existe"}
                                                        << 1 << "não pode ser lido";
    }
    void startRules()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        checkCommandLine(QStringLiteral("zel-webserver"), arguments, exitCode, message);
    }

    // --no-auth serves as before and says at start what that means; entries on a Firebird
    // server need no users file (that server checks its own logins).
    void startsWithoutUsersWhereAllowed()
    {
        ServerProcess open(programPath(QStringLiteral("zel-webserver")),
                           {QStringLiteral("--no-auth"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), db->path()});
        // A user that exists nowhere, with any password, is let in, which is what the warning
        // checked next is about.
        QCOMPARE(login(db->path(), QStringLiteral("QUALQUER"), QStringLiteral("qualquer"), &open), QByteArray("true"));
        QVERIFY(open.errorOutput().contains("AVISO: --no-auth"));
        // The entry names a host and port before the path, which makes it a database on a server.
        // Nothing has to answer there: no login is tried, only that the start is not refused.
        ServerProcess remote(programPath(QStringLiteral("zel-webserver")),
                             {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"),
                              QStringLiteral("127.0.0.1/1:/tmp/x.fdb")});
        QVERIFY(remote.running());
    }

    // --add-user asks the password twice (two lines when the input is no terminal) and writes
    // the whole file anew, readable by its owner only, with a hash and never the password.
    void addUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<int>("exitCode");
        // For a successful row this is the name as stored, in upper case, sought in the output and
        // again at the start of the file's line; for a failing row it is part of the error text.
        QTest::addColumn<QString>("message");
        QTest::newRow("two equal lines") << "marcia.credito" << QByteArray("s3nha longa\ns3nha longa\n") << false << 0 << "MARCIA.CREDITO";
        QTest::newRow("as administrator") << "sysdba" << QByteArray("s3nha longa\ns3nha longa\n") << true << 0 << "SYSDBA";
        QTest::newRow("line ends of another system") << "ana" << QByteArray("s3nha longa\r\ns3nha longa\r\n") << false << 0 << "ANA";
        QTest::newRow("lines that differ") << "ana" << QByteArray("s3nha longa\ns3nha errada\n") << false << 1 << "não conferem";
        // A missing second line has its own message, apart from two lines that differ.
        QTest::newRow("one line only") << "ana" << QByteArray("s3nha longa\n") << false << 1 << "duas vezes";
        QTest::newRow("no input") << "ana" << QByteArray() << false << 1 << "duas vezes";
        // The two lines are equal, so only the check for an empty password can refuse them; with
        // no input at all the message is another.
        QTest::newRow("empty password") << "ana" << QByteArray("\n\n") << false << 1 << "vazia";
        QTest::newRow("name with a blank") << "ana maria" << QByteArray("s3nha longa\ns3nha longa\n") << false << 1 << "não serve";
        // A colon parts the name, the hash and the mark in a line of the users file, so a name
        // holding one would be read back as other fields.
        QTest::newRow("name with a colon") << "ana:admin" << QByteArray("s3nha longa\ns3nha longa\n") << false << 1 << "não serve";
        QTest::newRow("name in quotes") << "\"ana\"" << QByteArray("s3nha longa\ns3nha longa\n") << false << 1 << "não serve";
        QTest::newRow("name too long") << QString(32, u'A') << QByteArray("s3nha longa\ns3nha longa\n") << false << 1 << "não serve";
    }
    void addUser()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, input);
        QFETCH(bool, admin);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usuarios"));
        QStringList arguments{QStringLiteral("--users"), path, QStringLiteral("--add-user"), name};
        if (admin)
            arguments << QStringLiteral("--admin");
        const ProgramRun run = runWithInput(arguments, input);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(QString::fromUtf8(exitCode == 0 ? run.out : run.err).contains(message), run.err.constData());
        // A refused run must leave no file behind, not even an empty one, as a server started
        // later would read it.
        if (exitCode != 0) {
            QVERIFY(!QFileInfo::exists(path));
            return;
        }
        const QByteArray text = fileText(path);
        // Every password in the rows that reach this point begins with this text, so one search
        // serves them all.
        QVERIFY(!text.contains("s3nha"));
        // The user's line is the last because the file opens with a comment. Trimming drops the
        // final line break, which would otherwise make the last piece empty.
        const QList<QByteArray> lines = text.trimmed().split('\n');
        const QByteArray line = lines.last();
        QVERIFY2(line.startsWith(message.toUtf8() + ":$argon2id$"), line.constData());
        QCOMPARE(line.endsWith(":admin"), admin);
        // The mask keeps only the read and write rights of group and others, and the result must
        // be none of them. The owner's own rights are not checked here.
        QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                  | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
    }

    // Adding a user again replaces their line and keeps the others and the comments.
    void addUserReplaces()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("usuarios"));
        const QStringList ana{QStringLiteral("--users"), path, QStringLiteral("--add-user"), QStringLiteral("ana")};
        QCOMPARE(runWithInput(ana, "primeira\nprimeira\n").exitCode, 0);
        QCOMPARE(runWithInput({QStringLiteral("--users"), path, QStringLiteral("--add-user"), QStringLiteral("bia")},
                              "outra-1\noutra-1\n").exitCode,
                 0);
        // Taken once both users are in the file, so the second run for ANA is the only change
        // between the two texts.
        const QByteArray before = fileText(path);
        QCOMPARE(runWithInput(ana, "segunda\nsegunda\n").exitCode, 0);
        const QByteArray after = fileText(path);
        // The leading line break makes this count whole lines that begin with the name; it works
        // for the first user as well because a comment stands above, which the next check
        // confirms.
        QCOMPARE(after.count("\nANA:"), 1);
        QVERIFY(after.startsWith('#'));
        // Compares everything from BIA's line to the end. This also fixes the order: if ANA's new
        // line were added at the end instead of replacing the old one, the texts would differ.
        QCOMPARE(after.mid(after.indexOf("BIA:")), before.mid(before.indexOf("BIA:")));
        // With the cost settings used in this file, the name and the settings take 35 characters,
        // so 80 leave 45 of salt and hash to differ. Comparing the settings alone would find no
        // change.
        QVERIFY(after.mid(after.indexOf("ANA:"), 80) != before.mid(before.indexOf("ANA:"), 80));

        // Shows through real logins that the old password is gone, the new one works and the other
        // user is untouched.
        ServerProcess serving(programPath(QStringLiteral("zel-webserver")),
                              {QStringLiteral("--users"), path, QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--allow"), db->path()});
        QCOMPARE(login(db->path(), QStringLiteral("ANA"), QStringLiteral("primeira"), &serving), QByteArray("false"));
        QCOMPARE(login(db->path(), QStringLiteral("ANA"), QStringLiteral("segunda"), &serving), QByteArray("true"));
        QCOMPARE(login(db->path(), QStringLiteral("BIA"), QStringLiteral("outra-1"), &serving), QByteArray("true"));
    }

    // A damaged users file stops the start with a message naming the line.
    void damagedUsersFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no hash") << QByteArray("ANA\n") << "linha inválida (linha 3)";
        QTest::newRow("not an Argon2id hash") << QByteArray("ANA:$2y$10$abcdefghijklmnopqrstuv\n") << "linha inválida (linha 3)";
        // The form is judged before the hash. This line carries the same short hash as the last
        // row, yet the unknown mark gives the message about the line and not the one about the
        // hash.
        QTest::newRow("unknown mark") << QByteArray("ANA:$argon2id$v=19$m=19456,t=2,p=1$x$y:dono\n") << "linha inválida (linha 3)";
        // --add-user writes names in upper case, and the reader refuses other spellings instead of
        // converting them.
        QTest::newRow("name in lower case") << QByteArray("ana:$argon2id$v=19$m=19456,t=2,p=1$x$y\n") << "linha inválida (linha 3)";
        // A hash of this server's cost (salt and hash decode; nobody's password).
        const QByteArray hash = "$argon2id$v=19$m=19456,t=2,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";
        QTest::newRow("same user twice") << QByteArray("ANA:" + hash + "\nANA:" + hash + "\n") << "repete o usuário ANA (linha 4)";
        // Its check would cost another time (and memory) than an unknown name's.
        QTest::newRow("hash of another cost") << QByteArray("ANA:" + QByteArray(hash).replace("m=19456,t=2", "m=65536,t=3") + "\n")
                                              << "hash inválido ou de outro custo para ANA (linha 3)";
        // Its check would be refused at once, without the cost of a check.
        QTest::newRow("hash that does not decode") << QByteArray("ANA:$argon2id$v=19$m=19456,t=2,p=1$x$y\n")
                                                   << "hash inválido ou de outro custo para ANA (linha 3)";
    }
    void damagedUsersFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("usuarios")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("# comentário\n\n" + text);
        // Closing writes out what is still buffered; the program started next must find the whole
        // text.
        file.close();
        const ProgramRun run = runProgram(programPath(QStringLiteral("zel-webserver")),
                                          {QStringLiteral("--users"), file.fileName(), QStringLiteral("--port"),
                                           QStringLiteral("0"), QStringLiteral("--allow"), db->path()});
        // The server has to end by itself with code 1; one that started serving in spite of the
        // damage would not.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
    }
};

// Makes a main without a graphical application, so the tests run where there is no display. The
// include below is needed because the class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestWebAuth)
#include "tst_webauth.moc"
