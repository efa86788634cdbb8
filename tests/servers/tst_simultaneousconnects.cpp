// Many threads connecting at the same moment, round after round, as a cross-branch load over 50
// branches does: every attachment is made (its parameter buffer built on its own thread) and
// answers, on a real Firebird server and on the embedded engine, through the Firebird layer
// (the threads meet at a barrier before each connect, so the connects overlap by construction)
// and through the branch fan-out's components (50 workers started together, as a load starts
// them).

#include "data/BranchFanOut.h"
#include "data/ZELConsts.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Errors.h"
#include "tests/support/ScopedEnv.h"

#include "support_servers.h"

#include <QtTest>

#include <barrier>
#include <mutex>
#include <thread>

using namespace crivex;
using namespace crivex::test;

namespace {

constexpr int threadCount = 50;
constexpr int rounds = 10;
const QString probe = QStringLiteral("select count(*) from clientes");

} // namespace

class TestSimultaneousConnects : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> server;
    std::unique_ptr<EmbeddedDatabase> embedded;
    QString remote;
    QTemporaryDir hostDir;
    std::unique_ptr<ScopedEnv> iniEnv;

    struct Target {
        QString database, user, password;
    };
    Target target(bool onServer) const
    {
        if (onServer)
            return {remote, QStringLiteral("SYSDBA"), server->sysdbaPassword()};
        return {embedded->path(), embeddedUser, embeddedPassword};
    }

private slots:
    void initTestCase()
    {
        prepareFirebird();
        server = std::make_unique<FirebirdServer>();
        remote = server->createDatabase(QStringLiteral("connects.fdb"));
        embedded = std::make_unique<EmbeddedDatabase>(QStringLiteral("connects.fdb"));
        QFile ini(hostDir.filePath(QStringLiteral("ZEL.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\r\n" + ZELConsts::ParallelBranchesKey.toUtf8() + "=" + QByteArray::number(threadCount) + "\r\n");
        ini.close();
        iniEnv = std::make_unique<ScopedEnv>("ZEL_INI", QFile::encodeName(ini.fileName()));
    }
    void cleanupTestCase()
    {
        server.reset();
    }

    void attachmentsAtOnce_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("a real server") << true;
        QTest::newRow("the embedded engine") << false;
    }
    // The Firebird layer alone: each thread attaches, reads a row and detaches, all together.
    void attachmentsAtOnce()
    {
        QFETCH(bool, onServer);
        const Target t = target(onServer);
        std::mutex mutex;
        QStringList failures;
        int answered = 0;
        std::barrier meet(threadCount);
        std::vector<std::thread> threads;
        for (int i = 0; i < threadCount; ++i)
            threads.emplace_back([&] {
                for (int round = 0; round < rounds; ++round) {
                    meet.arrive_and_wait();
                    try {
                        FbAttachment attachment(t.database, t.user, t.password);
                        FbTransaction transaction(attachment);
                        FbStatement statement(transaction, probe);
                        ClientDataSet rows;
                        statement.fetchAll(rows);
                        std::lock_guard lock(mutex);
                        answered += rows.recordCount();
                    } catch (const Error &error) {
                        std::lock_guard lock(mutex);
                        failures << error.message();
                    }
                }
            });
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(failures, QStringList());
        QCOMPARE(answered, threadCount * rounds);
    }

    void branchesAtOnce_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("a real server") << true;
        QTest::newRow("the embedded engine") << false;
    }
    // The fan-out's components, as a load over 50 branches makes them: 50 workers connecting
    // together (the cap is the branch count), round after round.
    void branchesAtOnce()
    {
        QFETCH(bool, onServer);
        const Target t = target(onServer);
        std::vector<BranchTarget> branches;
        for (int i = 0; i < threadCount; ++i)
            branches.push_back({QStringLiteral("CD%1").arg(i), t.database});
        TIBDatabase main;
        main.setParams({QStringLiteral("user_name=") + t.user, QStringLiteral("password=") + t.password});
        QStringList failures;
        for (int round = 0; round < rounds; ++round) {
            try {
                const auto done = RunOnBranches(branches, main, [](BranchSession &session) { session.open({probe}); });
                QCOMPARE(int(done.size()), threadCount);
                for (const auto &session : done)
                    QCOMPARE(session->query().recordCount(), 1);
            } catch (const Error &error) {
                failures << error.message();
            }
        }
        QCOMPARE(failures, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestSimultaneousConnects)
#include "tst_simultaneousconnects.moc"
