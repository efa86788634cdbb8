// Logins and password checks against a real Firebird server (the embedded engine checks no
// password): the tests start their own server with a private configuration.

#include "data/KovaIBDatabase.h"
#include "data/KovaIBQuery.h"
#include "data/ZELAppDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/http/HttpClient.h"
#include "platform/system/Dialogs.h"

#include "support_servers.h"

#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

const QString analyst = QStringLiteral("ANALISTA");
const QString analystPassword = QStringLiteral("an4l!sta ç");
const QString manager = QStringLiteral("GERENTE");

} // namespace

class TestWebLogin : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> firebird;
    QString database;
    std::unique_ptr<ServerProcess> server;

    QByteArray login(const QString &user, const QString &password)
    {
        HttpClient http;
        return http.postForm(server->url() + QStringLiteral("/vidaveradudar.dll/login"),
                             {{"db", database}, {"u", user}, {"p", password}});
    }
    QByteArray sql(const QString &user, const QString &password, const QString &statement)
    {
        HttpClient http;
        return http.postForm(server->url() + QStringLiteral("/vidaveradudar.dll/sql"),
                             {{"z", "false"}, {"db", database}, {"u", user}, {"p", password}, {"q", statement}});
    }
    // The rows of a packet answer, or the error page's message.
    QString answerText(const QByteArray &body)
    {
        if (body.contains(ServerErrorTitle))
            return QStringLiteral("error: ") + ExtractServerMessage(body);
        ClientDataSet rows;
        rows.loadFromBytes(body);
        return describeRows(rows).join(u'\n');
    }
    // Attachments a web server holds on the database now.
    int serverAttachments(const ServerProcess *which = nullptr)
    {
        ClientDataSet rows;
        fetchOn(database, QStringLiteral("SYSDBA"), firebird->sysdbaPassword(),
                QStringLiteral("select count(*) from mon$attachments where mon$remote_pid = %1")
                    .arg((which ? which : server.get())->pid()),
                rows);
        rows.first();
        return rows.fields(0).asInteger();
    }

private slots:
    void initTestCase()
    {
        prepareFirebird();
        firebird = std::make_unique<FirebirdServer>();
        database = firebird->createDatabase(QStringLiteral("login.fdb"));
        firebird->createUser(analyst, analystPassword, database);
        // Same password as SYSDBA, another user: the pool must keep them apart.
        firebird->createUser(manager, firebird->sysdbaPassword(), database);
        executeOn(database, QStringLiteral("SYSDBA"), firebird->sysdbaPassword(),
                  QStringLiteral("grant select on clientes to %1").arg(manager));
        server = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), database});
    }
    void cleanupTestCase()
    {
        server.reset();
        firebird.reset();
    }

    void loginAnswers_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password"); // "SYSDBA" stands for SYSDBA's password
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("SYSDBA") << "SYSDBA" << "SYSDBA" << QByteArray("true");
        QTest::newRow("user name in lower case") << "sysdba" << "SYSDBA" << QByteArray("true");
        QTest::newRow("wrong password") << "SYSDBA" << "errada" << QByteArray("false");
        QTest::newRow("password in another case") << "SYSDBA" << "sysdba-case" << QByteArray("false");
        QTest::newRow("password with a blank added") << "SYSDBA" << "SYSDBA " << QByteArray("false");
        QTest::newRow("empty password") << "SYSDBA" << "" << QByteArray("false");
        QTest::newRow("another user") << analyst << analystPassword << QByteArray("true");
        QTest::newRow("another user's password") << analyst << "SYSDBA" << QByteArray("false");
        QTest::newRow("unknown user") << "NINGUEM" << "SYSDBA" << QByteArray("false");
        QTest::newRow("empty user") << "" << "SYSDBA" << QByteArray("false");
    }
    void loginAnswers()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QByteArray, answer);
        if (password == QLatin1String("sysdba-case"))
            password = firebird->sysdbaPassword().toLower() == firebird->sysdbaPassword() ? firebird->sysdbaPassword().toUpper()
                                                                                          : firebird->sysdbaPassword().toLower();
        password.replace(QStringLiteral("SYSDBA"), firebird->sysdbaPassword());
        QCOMPARE(login(user, password), answer);
    }

    // Once an attachment is kept for SYSDBA, a request with any other password never uses it:
    // it attaches by itself and Firebird refuses it. The right password keeps being served by
    // the kept attachment.
    void keptAttachmentNeverServesAnotherPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong") << "errada";
        QTest::newRow("empty") << "";
        QTest::newRow("right one with a blank added") << "SYSDBA ";
        QTest::newRow("right one cut short") << "SYSDBA-1";
    }
    void keptAttachmentNeverServesAnotherPassword()
    {
        QFETCH(QString, password);
        const QString right = firebird->sysdbaPassword();
        if (password.endsWith(QLatin1String("-1")))
            password = right.left(right.size() - 1);
        password.replace(QStringLiteral("SYSDBA"), right);
        const QString statement = QStringLiteral("select codigo, nome from clientes order by codigo");
        ClientDataSet direct;
        fetchOn(database, QStringLiteral("SYSDBA"), right, statement, direct);
        const QString rows = describeRows(direct).join(u'\n');

        QCOMPARE(login(QStringLiteral("SYSDBA"), right), QByteArray("true"));
        QCOMPARE(answerText(sql(QStringLiteral("SYSDBA"), right, statement)), rows);
        const int kept = serverAttachments();
        QVERIFY(kept >= 1);

        const QString refused = answerText(sql(QStringLiteral("SYSDBA"), password, statement));
        QVERIFY2(refused.contains(QStringLiteral("Your user name and password are not defined")), qPrintable(refused));
        QCOMPARE(login(QStringLiteral("SYSDBA"), password), QByteArray("false"));

        for (int i = 0; i < 3; ++i)
            QCOMPARE(answerText(sql(QStringLiteral("SYSDBA"), right, statement)), rows);
        QCOMPARE(serverAttachments(), kept); // served by what was kept, no new attachment
    }

    // Kept attachments are closed once idle for the set time: a password changed on the
    // server stops being served by attachments made with the old one.
    void idleAttachmentsAreClosed()
    {
        const auto quick = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"),
                                           database, QStringLiteral("--pool-idle"), QStringLiteral("1")});
        HttpClient http;
        QCOMPARE(http.postForm(quick->url() + QStringLiteral("/vidaveradudar.dll/login"),
                               {{"db", database}, {"u", QStringLiteral("SYSDBA")}, {"p", firebird->sysdbaPassword()}}),
                 QByteArray("true"));
        QCOMPARE(serverAttachments(quick.get()), 1);
        QTRY_COMPARE_WITH_TIMEOUT(serverAttachments(quick.get()), 0, 15000);
    }

    // A kept attachment serves no request once it is older than --pool-max-age, however often
    // it is used: a password changed on the server stops working although the client never
    // let the attachment idle.
    void changedPasswordStopsBeingServed()
    {
        const QString cashier = QStringLiteral("CAIXA");
        const QString oldPassword = QStringLiteral("antiga-1");
        const QString newPassword = QStringLiteral("nova-2");
        firebird->createUser(cashier, oldPassword, database);
        const auto aged = startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"),
                                          database, QStringLiteral("--pool-idle"), QStringLiteral("300"),
                                          QStringLiteral("--pool-max-age"), QStringLiteral("2")});
        const QString who = QStringLiteral("select current_user from rdb$database");
        auto ask = [&](const QString &password) {
            HttpClient http;
            return answerText(http.postForm(aged->url() + QStringLiteral("/vidaveradudar.dll/sql"),
                                            {{"z", "false"}, {"db", database}, {"u", cashier}, {"p", password}, {"q", who}}));
        };
        QVERIFY(ask(oldPassword).contains(cashier));
        firebird->createUser(cashier, newPassword, database);
        QTRY_VERIFY_WITH_TIMEOUT(ask(oldPassword).contains(QStringLiteral("Your user name and password are not defined")),
                                 30000);
        QVERIFY(ask(newPassword).contains(cashier));
    }

    // Users are kept apart even when their passwords are the same.
    void usersAreKeptApart()
    {
        const QString password = firebird->sysdbaPassword();
        const QString who = QStringLiteral("select current_user from rdb$database");
        QCOMPARE(login(QStringLiteral("SYSDBA"), password), QByteArray("true"));
        QVERIFY2(answerText(sql(manager, password, who)).contains(manager), "the manager got another user's attachment");
        QVERIFY(answerText(sql(QStringLiteral("SYSDBA"), password, who)).contains(QStringLiteral("SYSDBA")));
        // The analyst has no right on clientes: Firebird says so, even right after SYSDBA's work.
        sql(QStringLiteral("SYSDBA"), password, QStringLiteral("select * from clientes"));
        const QString denied = answerText(sql(analyst, analystPassword, QStringLiteral("select * from clientes")));
        QVERIFY2(denied.contains(QStringLiteral("no permission")), qPrintable(denied));
    }

    // The system's connection in web mode with a login request: "true" connects, "false" shows
    // the refusal and leaves it unconnected; the query component gets the server's refusal.
    void componentsLogin_data()
    {
        QTest::addColumn<QString>("password"); // "SYSDBA" stands for SYSDBA's password
        QTest::addColumn<bool>("connected");
        QTest::newRow("right password") << "SYSDBA" << true;
        QTest::newRow("wrong password") << "SYSDBA-errada" << false;
    }
    void componentsLogin()
    {
        QFETCH(QString, password);
        QFETCH(bool, connected);
        password.replace(QStringLiteral("SYSDBA"), firebird->sysdbaPassword());
        ScriptedDialogs dialogs;
        TKovaIBDatabase connection;
        connection.setUseRegProps(false);
        connection.KovaMultiTierProps().Active = true;
        connection.KovaMultiTierProps().URL = server->url();
        connection.setDatabaseName(database);
        connection.Params() << QStringLiteral("user_name=SYSDBA") << QStringLiteral("password=") + password;
        connection.setAlwaysConnected(true);
        connection.setConnected(true);
        QCOMPARE(connection.Connected(), connected);
        QCOMPARE(dialogs.texts(), connected ? QStringList()
                                            : QStringList{QStringLiteral("Não foi possível conectar. Usuário/Senha inválidos\nfalse")});

        dialogs.clearShown();
        TKovaIBTransaction transaction;
        transaction.setDefaultDatabase(&connection);
        TKovaIBQuery query;
        query.setDatabase(&connection);
        query.setTransaction(&transaction);
        query.SQL().setText(QStringLiteral("select codigo from clientes order by codigo"));
        if (connected) {
            query.Open();
            QCOMPARE(query.recordCount(), 3);
            QVERIFY(dialogs.texts().isEmpty());
        } else {
            QVERIFY_THROWS_EXCEPTION(DataSetError, query.Open());
            QCOMPARE(dialogs.texts().size(), 1);
            QVERIFY2(dialogs.lastText().contains(QStringLiteral("Your user name and password are not defined")),
                     qPrintable(dialogs.lastText()));
            for (const QString &text : dialogs.texts())
                QVERIFY(!text.contains(password));
        }
    }

    // The Firebird server dies while connections are in use (last: the server restarts). Ours
    // reports the connection as lost; the web server's kept attachment is replaced at the next
    // request, which is answered as if nothing happened.
    void serverDiesWhileConnected()
    {
        const QString password = firebird->sysdbaPassword();
        const QString count = QStringLiteral("select count(*) from clientes");
        const QString before = answerText(sql(QStringLiteral("SYSDBA"), password, count));
        QVERIFY2(!before.startsWith(QStringLiteral("error: ")), qPrintable(before));
        QVERIFY(serverAttachments() >= 1);

        FbAttachment attachment(database, QStringLiteral("SYSDBA"), password);
        FbTransaction transaction(attachment);
        FbStatement(transaction, count).execute();
        firebird->restart();
        try {
            FbStatement(transaction, count).execute();
            QFAIL("a statement ran on a connection whose server was killed");
        } catch (const DatabaseError &error) {
            QVERIFY2(error.connectionLost(), qPrintable(error.message()));
        }

        QCOMPARE(answerText(sql(QStringLiteral("SYSDBA"), password, count)), before);
    }

    // A Firebird server that stays down: the request whose kept attachment is gone tries one
    // fresh attachment and answers the error page naming the database; so does the next one
    // (nothing is kept, nothing loops). Once the server is back, requests are answered again.
    void serverThatStaysDown()
    {
        const QString password = firebird->sysdbaPassword();
        const QString count = QStringLiteral("select count(*) from clientes");
        const QString before = answerText(sql(QStringLiteral("SYSDBA"), password, count));
        QVERIFY2(!before.startsWith(QStringLiteral("error: ")), qPrintable(before));

        firebird->kill();
        const QString down = QStringLiteral("error: Não foi possível conectar ao banco de dados \"%1\".\n").arg(database);
        for (int request = 0; request < 2; ++request) {
            const QString answer = answerText(sql(QStringLiteral("SYSDBA"), password, count));
            QVERIFY2(answer.startsWith(down) && answer.size() > down.size(), qPrintable(answer));
            QVERIFY(!answer.contains(password));
        }
        QVERIFY(server->running());

        firebird->start();
        QCOMPARE(answerText(sql(QStringLiteral("SYSDBA"), password, count)), before);
    }
};

QTEST_GUILESS_MAIN(TestWebLogin)
#include "tst_weblogin.moc"
