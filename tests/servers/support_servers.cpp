/*
 * Starts real programs for the tests, talks to them over loopback and reads back what they did. A
 * child process is launched, polled until it announces or accepts connections, and stopped again
 * when its owning object is destroyed; raw sockets then send bytes to it and return its answer
 * unparsed or split into head and body. The private Firebird server is built in a fixed order:
 * folders, configuration, security database, then the process itself. Failed preparation is mostly
 * thrown as an exception through one helper, while sending and reading report trouble through
 * their results.
 */
#include "support_servers.h"

#include "platform/firebird/FirebirdRoot.h"
#include "platform/firebird/SqlText.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <stdexcept>

namespace crivex::test {

namespace {

const char *const securityScript = "/usr/share/firebird/3.0/security.sql";
const char *const serverProgram = "/usr/sbin/firebird";

// Throwing works in constructors and in functions that return a value, where the QtTest macros
// cannot be used because they leave with a plain return. Members already constructed are destroyed
// on the way out, so a constructor that fails here still cleans up its process and folders.
[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// The commit before the inserts is needed because Firebird does not let a statement use a table
// created in the same uncommitted transaction. The rows mix nulls, an apostrophe, accents,
// negative and zero amounts and markup characters, so changing a value changes what tests can
// compare. The analyst may read clientes but not write it, and may do both on notas.
const char schema[] = R"sql(
create table clientes (
    codigo integer not null primary key,
    nome varchar(60),
    cpf_cnpj varchar(20),
    cadastro date,
    limite numeric(15,2),
    criado timestamp,
    hora time,
    ativo boolean,
    peso double precision,
    obs blob sub_type text
);
create table notas (
    id integer not null primary key,
    texto varchar(200)
);
grant select on clientes to user "ANALISTA.CREDITO";
grant select, insert, update, delete on notas to user "ANALISTA.CREDITO";
commit;
insert into clientes values (1, 'Ana Sousa', '123.456.789-09', '2024-03-05', 1500.50,
    '2024-03-05 14:30:00', '08:15:00', true, 72.5, 'boa pagadora');
insert into clientes values (2, 'Bruno D''Ávila', '11.222.333/0001-81', '2023-12-31', 0,
    null, null, false, null, null);
insert into clientes values (15, 'Conceição Araújo', '98765432100', null, -250.25,
    '2000-01-01 00:00:00', '23:59:59', null, 0.1, 'NÃO <b> & "aspas"');
commit;
)sql";

// A child that must not outlive the test program, even when the test program is killed.
void dieWithParent(QProcess &process)
{
    // The modifier runs in the child between fork and exec, so the setting is in place before the
    // program starts. Linux ties this signal to the thread that created the child: a process
    // started from a short-lived thread is killed when that thread ends.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

bool canConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    // A loopback port nobody listens on refuses at once, so the result answers whether the server
    // is up without a timeout of its own.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString programPath(const QString &name)
{
    return QStringLiteral(CRIVEX_BIN_DIR) + u'/' + name;
}

// The expected exit code also chooses the stream: for 0 the message must be in standard output,
// for another code in standard error. A failed check returns from this helper alone, so the
// calling test function continues with its next statement.
void checkCommandLine(const QString &programName, const QStringList &arguments, int exitCode, const QString &message)
{
    const ProgramRun run = runProgram(programPath(programName), arguments);
    QCOMPARE(run.exitCode, exitCode);
    const QString text = QString::fromUtf8(exitCode == 0 ? run.out : run.err);
    QVERIFY2(text.contains(message), qPrintable(text));
}

ProgramRun runProgram(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForStarted(10000))
        fail(QStringLiteral("%1 did not start").arg(program));
    // A program that runs past the limit is killed and reaped, and what it had written is still
    // returned. After a timeout or a crash exitCode keeps the value ProgramRun starts with, since
    // neither produces a real exit code.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// --- ServerProcess -----------------------------------------------------------------------------

ServerProcess::ServerProcess(const QString &program, const QStringList &arguments,
                             const QProcessEnvironment &environment)
{
    dieWithParent(process_);
    process_.setProcessEnvironment(environment);
    // Standard error goes to a file rather than a pipe, so it can be read at any moment, even
    // while the server runs, and never has to be drained by the test.
    process_.setStandardErrorFile(logDir_.filePath(QStringLiteral("stderr.log")));
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000))
        fail(QStringLiteral("%1 did not start").arg(program));
    // The announcement must be the very first output, because the caret matches at the start of
    // the text and not of each line. The closing newline is required so that a line cut off in the
    // pipe is not accepted: with port 8080, a first read ending in 80 would otherwise give port
    // 80.
    static const QRegularExpression pattern(QStringLiteral("^listening on (https?://[^\\s]+:(\\d+))\\n"));
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (process_.state() == QProcess::NotRunning)
            break;
        process_.waitForReadyRead(100);
        // Output is gathered across reads, since the announcement may arrive in pieces. Each round
        // waits at most 100 ms, so a process that dies is noticed long before the 30 seconds are
        // up.
        out += process_.readAllStandardOutput();
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            // The stored line keeps its newline, as captured group 0 is the whole match.
            line_ = match.captured(0).toUtf8();
            url_ = match.captured(1);
            port_ = match.captured(2).toInt();
            return;
        }
    }
    process_.kill();
    process_.waitForFinished(5000);
    fail(QStringLiteral("%1 never said where it listens; output: %2 errors: %3")
             .arg(program, QString::fromUtf8(out), QString::fromUtf8(errorOutput())));
}

ServerProcess::~ServerProcess()
{
    // A server that ended earlier is left alone. Otherwise it gets a chance to shut down in order,
    // and the last kill covers the case where even that left it running.
    if (running() && stop(SIGTERM) < 0 && running())
        kill();
}

// Returns the exit code of a normal exit, and -1 when the process died from a signal or had to be
// killed after 30 seconds. A program that does not handle the signal sent here therefore gives -1,
// whereas one that catches it and exits with 0 gives 0. On a process already finished it sends
// nothing and reports how that one ended.
int ServerProcess::stop(int signal)
{
    if (!running())
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    ::kill(pid_t(process_.processId()), signal);
    if (!process_.waitForFinished(30000)) {
        kill();
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void ServerProcess::kill()
{
    process_.kill();
    process_.waitForFinished(10000);
}

QByteArray ServerProcess::errorOutput()
{
    QFile log(logDir_.filePath(QStringLiteral("stderr.log")));
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// --- zel-webserver and its users -------------------------------------------------------------

const std::vector<WebLogin> &testWebLogins()
{
    static const std::vector<WebLogin> logins{{embeddedUser, embeddedPassword, true},
                                              {embeddedAnalyst, embeddedAnalystPassword, false}};
    return logins;
}

// Gives the path of a users file holding these logins, made by running the web server's own
// --add-user once for each. The file is kept until the program ends and shared by later calls with
// the same list, so a test that alters it alters it for them too.
QString webUsersFile(const std::vector<WebLogin> &logins)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<QTemporaryDir>> made;
    QString key;
    // The key covers name, password and admin flag in list order. The same logins in another order
    // therefore get a file of their own.
    for (const WebLogin &login : logins)
        key += login.user + u'\n' + login.password + u'\n' + (login.admin ? u'1' : u'0') + u'\n';
    // Held while the file is being made, so a second thread asking for the same logins waits for
    // the finished file instead of finding a half-filled one.
    std::lock_guard lock(mutex);
    std::unique_ptr<QTemporaryDir> &dir = made[key];
    if (dir)
        return dir->filePath(QStringLiteral("usuarios"));
    dir = std::make_unique<QTemporaryDir>();
    const QString path = dir->filePath(QStringLiteral("usuarios"));
    for (const WebLogin &login : logins) {
        QProcess add;
        QStringList arguments{QStringLiteral("--users"), path, QStringLiteral("--add-user"), login.user};
        if (login.admin)
            arguments << QStringLiteral("--admin");
        add.start(programPath(QStringLiteral("zel-webserver")), arguments);
        if (!add.waitForStarted(10000))
            fail(QStringLiteral("zel-webserver --add-user did not start"));
        // The password goes in twice through standard input, one line each, which keeps it out of
        // the argument list. Closing the channel afterwards gives the program an end of input
        // instead of leaving it waiting for more.
        add.write((login.password + u'\n' + login.password + u'\n').toUtf8());
        add.closeWriteChannel();
        if (!add.waitForFinished(30000) || add.exitStatus() != QProcess::NormalExit || add.exitCode() != 0)
            fail(QStringLiteral("zel-webserver --add-user %1 failed: %2").arg(login.user, QString::fromUtf8(add.readAllStandardError())));
    }
    return path;
}

std::unique_ptr<ServerProcess> startWebServer(const QStringList &arguments, const QProcessEnvironment &environment,
                                              const std::vector<WebLogin> &logins)
{
    return std::make_unique<ServerProcess>(programPath(QStringLiteral("zel-webserver")),
                                           QStringList{QStringLiteral("--users"), webUsersFile(logins)} + arguments,
                                           environment);
}

// --- raw clients -------------------------------------------------------------------------------

LoopbackClient::LoopbackClient(int port, const char *from)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in source{};
    // Binding a chosen source address before connecting makes the server see that address as the
    // client. Linux accepts the whole 127 network for this, so one test can appear as several
    // clients. The source port stays 0, which lets the kernel pick a free one.
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(quint16(port));
    // A refused bind or connect is recorded rather than thrown, so a test can examine the refusal
    // itself.
    connected_ = ::bind(fd_, reinterpret_cast<sockaddr *>(&source), sizeof source) == 0
              && ::connect(fd_, reinterpret_cast<sockaddr *>(&target), sizeof target) == 0;
}

LoopbackClient::~LoopbackClient()
{
    ::close(fd_);
}

bool LoopbackClient::send(const QByteArray &bytes)
{
    // True only if the kernel took all the bytes in one call. MSG_NOSIGNAL turns writing to a
    // closed connection into an error result; without it SIGPIPE would end the test program.
    return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

// Collects whatever arrives until the peer closes or the time is up. Both cases return the bytes
// so far; closed_ tells them apart, because a timeout leaves it untouched.
QByteArray LoopbackClient::readUntilClosed(int timeoutMs)
{
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) {
            closed_ = true;
            break;
        }
        answer.append(buffer, qsizetype(got));
    }
    return answer;
}

// Reads one answer on a connection that may stay open, so its end is found from Content-Length and
// not from the peer closing. An answer without that header is returned when the connection ends or
// the time runs out. Unlike readUntilClosed it does not set closed_.
QByteArray LoopbackClient::readAnswer(int timeoutMs)
{
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const qsizetype split = answer.indexOf("\r\n\r\n");
        if (split >= 0) {
            const qsizetype at = answer.toLower().indexOf("content-length:");
            const qsizetype end = answer.indexOf("\r\n", at);
            // The 15 is the length of "content-length:", and the value runs up to the next line
            // end. With the blank line at offset 100 and a length of 20, the answer is complete at
            // 100 + 4 + 20 = 124 bytes. If the header is absent this number means nothing, which
            // is why the next condition tests its position first.
            const qsizetype length = answer.mid(at + 15, end - at - 15).trimmed().toLongLong();
            if (at >= 0 && answer.size() >= split + 4 + length)
                return answer;
        }
        pollfd waiting{fd_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, qsizetype(got));
    }
    return answer;
}

int statusOf(const QByteArray &answer)
{
    // In "HTTP/1.1 200 OK" the version and its blank take nine characters, so the three that
    // follow are 200. Anything that does not begin as an HTTP/1 answer, including an empty one,
    // gives 0.
    return answer.startsWith("HTTP/1.") ? answer.mid(9, 3).toInt() : 0;
}

qint64 peakMemoryKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // VmHWM is the highest resident size the process has reached, so it does not fall when memory
    // is released. A line holding 5120 kB gives 5120. The result is -1 when the process is gone or
    // the line is absent, as it is for a zombie.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// --- certificates ------------------------------------------------------------------------------

void TestCertificates::openssl(const QStringList &arguments)
{
    const ProgramRun run = runProgram(QStringLiteral("openssl"), arguments);
    if (run.exitCode != 0)
        fail(QStringLiteral("openssl %1 failed: %2").arg(arguments.join(u' '), QString::fromUtf8(run.err)));
}

TestCertificates::TestCertificates()
{
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The authority has to exist first, because the loop below signs each server certificate with
    // its key.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
            + QStringList{QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=Autoridade dos testes"), QStringLiteral("-keyout"), file(QStringLiteral("ca.key")),
                          QStringLiteral("-out"), authority()});
    struct Signed {
        const char *name;
        const char *days;
        const char *names;
    };
    // Each entry but the first is wrong in one respect: "expired" is given -1 days, so its end
    // already lies in the past, and "other-name" is valid but does not cover the loopback address.
    // A client that rejects one of them does so for that reason, as both are signed by the same
    // authority.
    for (const Signed &made : {Signed{"server", "30", "IP:127.0.0.1,DNS:localhost"}, Signed{"expired", "-1", "IP:127.0.0.1"},
                               Signed{"other-name", "30", "DNS:outro.example"}}) {
        const QString name = QString::fromLatin1(made.name);
        const QString request = file(name + QStringLiteral(".csr"));
        const QString extensions = file(name + QStringLiteral(".ext"));
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write %1").arg(extensions));
        // The names go through an extension file at signing time, since openssl x509 -req does not
        // carry extensions over from the request by itself.
        ext.write("subjectAltName=" + QByteArray(made.names) + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        ext.close();
        openssl(QStringList{QStringLiteral("req")} + ecKey
                + QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-keyout"), key(name),
                              QStringLiteral("-out"), request});
        openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request, QStringLiteral("-CA"),
                 authority(), QStringLiteral("-CAkey"), file(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
                 QStringLiteral("-days"), QString::fromLatin1(made.days), QStringLiteral("-extfile"), extensions,
                 QStringLiteral("-out"), certificate(name)});
    }
    // This one names the right address and is in date, so what sets it apart is that the test
    // authority did not sign it.
    openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
            + QStringList{QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                          QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                          key(QStringLiteral("self-signed")), QStringLiteral("-out"), certificate(QStringLiteral("self-signed"))});
}

// --- sockets -----------------------------------------------------------------------------------

RawAnswer rawExchange(int port, const QByteArray &request, int timeoutMs)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        fail(QStringLiteral("no connection to port %1").arg(port));
    }
    qsizetype sent = 0;
    while (sent < request.size()) {
        // send may take part of a large request, so the loop continues from the first byte not yet
        // accepted.
        const ssize_t n = ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server may close early (a refused body); read what it said
        sent += n;
    }
    QByteArray answer;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[65536];
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, qsizetype(got));
    }
    ::close(fd);
    RawAnswer result;
    // Without a blank line everything counts as head and the body stays empty. From "HTTP/1.0 404
    // Not Found" the second word gives status 404.
    const qsizetype split = answer.indexOf("\r\n\r\n");
    result.head = split < 0 ? answer : answer.left(split);
    result.body = split < 0 ? QByteArray() : answer.mid(split + 4);
    const QList<QByteArray> statusLine = result.head.left(result.head.indexOf("\r\n")).split(' ');
    if (statusLine.size() >= 2)
        result.status = statusLine[1].toInt();
    return result;
}

RawAnswer rawPost(int port, const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
{
    // HTTP/1.0 with Connection: close asks the server to end the connection after answering, which
    // is the end that rawExchange waits for. An empty content type leaves that header out
    // altogether, so a request without one can be tested.
    QByteArray request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return rawExchange(port, request);
}

// --- databases ---------------------------------------------------------------------------------

QStringList loggedRequests(const QString &log)
{
    static const QRegularExpression line(QStringLiteral(
        "^(\\S+) 127\\.0\\.0\\.1:\\d+ (\\S+ .*) (\\d{3}) \\d+\\.\\dms (\\S+)$"));
    QStringList lines = log.split(u'\n', Qt::SkipEmptyParts);
    // The last non-empty line is dropped unread, so a log of a single line gives an empty list.
    if (!lines.isEmpty())
        lines.removeLast();
    QStringList requests;
    for (const QString &text : lines) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch() && QDateTime::fromString(match.captured(1), Qt::ISODateWithMs).isValid())
            requests << match.captured(2) + u' ' + match.captured(3) + u' ' + match.captured(4);
        else
            requests << u'?' + text;
    }
    // Sorted by text because requests served at the same time may be logged in varying order; the
    // result says nothing about which came first.
    requests.sort();
    return requests;
}

void createTestSchema(const QString &connectionString, const QString &user, const QString &password)
{
    createWithSchema(connectionString, user, password, QString::fromUtf8(schema));
}

// Uses the same schema text as createTestSchema, so a test finds the same tables and rows in an
// embedded database as on a server.
EmbeddedDatabase::EmbeddedDatabase(const QString &name)
    : SchemaDatabase(QString::fromUtf8(schema), embeddedUser, embeddedPassword, name)
{
}

// --- FirebirdServer ----------------------------------------------------------------------------

FirebirdServer::FirebirdServer()
{
    if (!dir_.isValid())
        fail(QStringLiteral("no temporary folder for the Firebird server"));
    for (const char *needed : {serverProgram, securityScript})
        if (!QFileInfo::exists(QString::fromLatin1(needed)))
            fail(QStringLiteral("%1 is missing: scripts/install-deps.sh installs firebird3.0-server").arg(QLatin1String(needed)));
    root_ = dir_.filePath(QStringLiteral("root"));
    data_ = dir_.filePath(QStringLiteral("data"));
    QDir().mkpath(root_);
    QDir().mkpath(data_);
    QDir().mkpath(dir_.filePath(QStringLiteral("lock")));
    // A 64-bit number in base 36 has at most 13 digits, so the password is at most 16 letters and
    // digits. It can therefore stand between apostrophes in SQL without any escaping.
    password_ = QStringLiteral("Srv") + QString::number(QRandomGenerator::system()->generate64(), 36);
    if (port_.port() == 0)
        fail(QStringLiteral("no port for the Firebird server"));
    // The order matters: isql reads the configuration written here while making the security
    // database, and the server needs that database to check logins once it starts.
    writeRoot();
    createSecurityDatabase();
    start();
}

FirebirdServer::~FirebirdServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process_.processId()), SIGTERM);
    // After SIGTERM the server has 20 seconds to close its databases before it is killed. Waiting
    // also keeps the process from using the folder while it is being removed.
    if (!process_.waitForFinished(20000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void FirebirdServer::writeRoot()
{
    const QDir installed(installedFirebirdRoot());
    // The private root consists of symbolic links to the installed files, apart from the two
    // configuration files, which are written new below. Linking those as well would make the
    // writes go through to the installed ones.
    for (const QFileInfo &entry : installed.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (entry.fileName() == QLatin1String("firebird.conf") || entry.fileName() == QLatin1String("databases.conf"))
            continue;
        if (!QFile::link(entry.absoluteFilePath(), root_ + u'/' + entry.fileName()))
            fail(QStringLiteral("cannot link %1 into the private Firebird root").arg(entry.fileName()));
    }
    QFile installedConfig(installed.filePath(QStringLiteral("firebird.conf")));
    if (!installedConfig.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the installed firebird.conf"));
    const QString security = dir_.filePath(QStringLiteral("security3.fdb"));
    QFile config(root_ + QStringLiteral("/firebird.conf"));
    QFile databases(root_ + QStringLiteral("/databases.conf"));
    if (!config.open(QIODevice::WriteOnly) || !databases.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the private Firebird configuration"));
    config.write(installedConfig.readAll());
    // The settings are added after the installed text, confine the server to loopback on the
    // reserved port and give it its own security database. That path must stay the same as the one
    // in databases.conf and in createSecurityDatabase.
    config.write(QStringLiteral("\n# The tests' own server\nRemoteServicePort = %1\nRemoteBindAddress = 127.0.0.1\n"
                                "SecurityDatabase = %2\nServerMode = Super\n")
                     .arg(port()).arg(security).toUtf8());
    databases.write(QStringLiteral("security.db = %1\n").arg(security).toUtf8());
}

QProcessEnvironment FirebirdServer::serverEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both isql and the server run with this environment, so both find the private root and lock
    // folder instead of the installed ones. The two ISC variables are removed because Firebird
    // takes them as default credentials, and a value set on the developer's machine would reach
    // the tests.
    environment.insert(QStringLiteral("FIREBIRD"), root_);
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), dir_.filePath(QStringLiteral("lock")));
    environment.remove(QStringLiteral("ISC_USER"));
    environment.remove(QStringLiteral("ISC_PASSWORD"));
    return environment;
}

void FirebirdServer::createSecurityDatabase()
{
    QFile script(QString::fromLatin1(securityScript));
    if (!script.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(QLatin1String(securityScript)));
    const QString security = dir_.filePath(QStringLiteral("security3.fdb"));
    // The installed script creates its tables in the current database, so the create statement has
    // to come first. SYSDBA gets its password last, once those tables exist.
    QByteArray input = QStringLiteral("create database '%1';\n").arg(security).toUtf8();
    input += script.readAll();
    input += QStringLiteral("\ncreate or alter user SYSDBA password '%1' using plugin Srp;\ncommit;\n").arg(password_).toUtf8();

    QProcess isql;
    isql.setProcessEnvironment(serverEnvironment());
    // With -b isql stops at the first failing statement and exits with an error code, which is
    // what makes the check of the exit code below meaningful.
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!isql.waitForStarted(10000))
        fail(QStringLiteral("isql-fb did not start"));
    isql.write(input);
    isql.closeWriteChannel();
    if (!isql.waitForFinished(60000) || isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0)
        fail(QStringLiteral("the private security database was not made: %1 %2")
                 .arg(QString::fromUtf8(isql.readAllStandardOutput()), QString::fromUtf8(isql.readAllStandardError())));
}

// Writes no configuration and no database, so it can be called again by restart. Returns once the
// port accepts connections, and throws if the process ends first or 30 seconds pass.
void FirebirdServer::start()
{
    QString program = QString::fromLatin1(serverProgram);
    QStringList arguments;
    if (geteuid() == 0) {
        // The server runs as the user the package made for it, never as root; it then owns
        // everything in its private folder (links are changed themselves, never their targets).
        const passwd *firebird = getpwnam("firebird");
        if (!firebird)
            fail(QStringLiteral("the firebird user is missing: scripts/install-deps.sh installs firebird3.0-server"));
        const QByteArray top = QFile::encodeName(dir_.path());
        if (::lchown(top.constData(), firebird->pw_uid, firebird->pw_gid) != 0)
            fail(QStringLiteral("cannot hand the server folder to the firebird user"));
        QDirIterator it(dir_.path(), QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QByteArray path = QFile::encodeName(it.next());
            if (::lchown(path.constData(), firebird->pw_uid, firebird->pw_gid) != 0)
                fail(QStringLiteral("cannot hand %1 to the firebird user").arg(QString::fromUtf8(path)));
        }
        // Linux clears the parent-death signal when a process changes its user, so the one set by
        // dieWithParent would be lost here; setpriv sets it again after the change. It then
        // replaces itself with the server, which keeps the process id that the destructor signals.
        arguments = {QStringLiteral("--reuid=firebird"), QStringLiteral("--regid=firebird"),
                     QStringLiteral("--init-groups"), QStringLiteral("--pdeathsig"), QStringLiteral("KILL"), program};
        program = QStringLiteral("setpriv");
    }
    dieWithParent(process_);
    process_.setProcessEnvironment(serverEnvironment());
    // Errors join normal output so that the failure message below can quote both with one readAll.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program, arguments);
    if (!process_.waitForStarted(10000))
        fail(QStringLiteral("the Firebird server did not start"));
    const QDeadlineTimer deadline(30000);
    while (!canConnect(port())) {
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired())
            fail(QStringLiteral("the Firebird server does not listen on port %1: %2")
                     .arg(port()).arg(QString::fromUtf8(process_.readAll())));
        // Serves as the pause between attempts, and also lets QProcess notice that the server has
        // ended; a plain sleep would leave its state unchanged.
        process_.waitForFinished(50);
    }
}

void FirebirdServer::restart()
{
    // Port, password, configuration and database files all survive, so connection strings handed
    // out earlier remain valid. Clients see their connections break, as with a crash, because the
    // server gets no chance to shut down.
    kill();
    start();
}

void FirebirdServer::kill()
{
    // Waiting for the end matters to restart, which needs the port and the database files released
    // before the new process opens them.
    process_.kill();
    process_.waitForFinished(10000);
}

QString FirebirdServer::adoptDatabase(const QString &path, const QString &file)
{
    const QString copy = data_ + u'/' + file;
    // The server works on a copy, so the given file stays as it was. QFile::copy refuses to
    // overwrite, so adopting twice under one name throws.
    if (!QFile::copy(path, copy))
        fail(QStringLiteral("cannot copy %1 into the server's folder").arg(path));
    // A copy made by root would belong to root, while the server runs as the firebird user and
    // must be able to write it. start hands over what exists at that moment, but this file may
    // arrive later.
    if (geteuid() == 0) {
        const passwd *firebird = getpwnam("firebird");
        if (!firebird || ::chown(QFile::encodeName(copy).constData(), firebird->pw_uid, firebird->pw_gid) != 0)
            fail(QStringLiteral("cannot hand %1 to the firebird user").arg(copy));
    }
    return connectionString(file);
}

int FirebirdServer::openStatements(const QString &database, const QString &containing)
{
    ClientDataSet rows;
    fetchOn(database, QStringLiteral("SYSDBA"), password_,
            QStringLiteral("select count(*) from mon$statements where mon$attachment_id <> current_connection "
                           "and mon$state > 0 and mon$sql_text containing %1")
                .arg(QuotedSqlString(containing)),
            rows);
    rows.first();
    return rows.fields(0).asInteger();
}

QString FirebirdServer::connectionString(const QString &file, int throughPort) const
{
    // A positive throughPort replaces the server's own, for a connection that has to pass through
    // something listening elsewhere. With port 3051 the result is the host, "/3051:", the absolute
    // data folder and the file name.
    return QStringLiteral("127.0.0.1/%1:%2/%3").arg(throughPort > 0 ? throughPort : port()).arg(data_, file);
}

QString FirebirdServer::createDatabase(const QString &file)
{
    const QString connection = connectionString(file);
    createTestSchema(connection, QStringLiteral("SYSDBA"), password_);
    return connection;
}

void FirebirdServer::createUser(const QString &user, const QString &password, const QString &database)
{
    // Name and password enter the statement as they are. A name with a dot or lower-case letters
    // must therefore arrive already in double quotes, and the password must not contain an
    // apostrophe.
    executeOn(database, QStringLiteral("SYSDBA"), password_,
              QStringLiteral("create or alter user %1 password '%2' using plugin Srp").arg(user, password));
}

// --- rows --------------------------------------------------------------------------------------

QStringList describeRows(ClientDataSet &rows)
{
    // The first line lists each field as name:type, followed by one line per row, so an empty set
    // still gives one line. A row of 1 and null reads "1 | <null> | ", which keeps null distinct
    // from an empty text. Walking the rows leaves the cursor at the end of the set.
    QStringList lines;
    QString fields;
    for (int i = 0; i < rows.fieldCount(); ++i)
        fields += rows.fields(i).fieldName() + u':' + fieldTypeName(rows.fields(i).dataType()) + u' ';
    lines << fields;
    for (rows.first(); !rows.eof(); rows.next()) {
        QString line;
        for (int i = 0; i < rows.fieldCount(); ++i) {
            const Field &field = rows.fields(i);
            line += field.isNull() ? QStringLiteral("<null>") : field.value().toString();
            line += QStringLiteral(" | ");
        }
        lines << line;
    }
    return lines;
}

} // namespace crivex::test
