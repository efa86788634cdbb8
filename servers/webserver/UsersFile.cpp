/*
 * Keeps the web server's login list: it parses the text file of names and Argon2id hashes, checks
 * passwords against it and rewrites it when a user is added. A login goes through verify, which
 * rereads a changed file and copies the user's entry under the mutex, then computes the hash
 * outside it, with a semaphore bounding how many run together. Startup, reload and addUserToFile
 * share parseUsers, so a line refused by one is refused by the others. Names from the file and
 * from the login both pass through canonicalUserName, so the map's keys match whatever case the
 * user types.
 */
#include "servers/webserver/UsersFile.h"

#include "platform/system/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <sodium.h>

#include <termios.h>
#include <unistd.h>

namespace crivex::servers {

namespace {

// Argon2id at OWASP's smallest recommended cost (19 MiB, 2 passes): a login flood then holds at
// most the handler threads times 19 MiB, and one check takes a few tens of milliseconds.
constexpr unsigned long long hashPasses = 2;
constexpr size_t hashMemory = 19u * 1024 * 1024;
constexpr qsizetype maxNameLength = 31;

void initSodium()
{
    // The static makes the first call initialise the library, even with several threads arriving
    // together, and later calls reuse the result. sodium_init gives 1 when it had already run, so
    // only a negative result is a failure.
    static const int result = sodium_init();
    if (result < 0)
        throw Error(QStringLiteral("A biblioteca de criptografia (libsodium) não pôde ser iniciada."));
}

bool isNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.' || c == u'$' || c == u'@'
        || c == u'-';
}

std::map<QString, WebUser> parseUsers(const QString &path, const QByteArray &text)
{
    initSodium();
    std::map<QString, WebUser> users;
    int number = 0;
    for (const QByteArray &rawLine : text.split('\n')) {
        ++number;
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split(':');
        const QString name = canonicalUserName(QString::fromUtf8(parts.value(0)));
        // The size test comes first because parts[1] and parts[2] exist only once it has passed.
        // The name must already be in canonical form: "MARIA:$argon2id$..." is taken, while
        // "maria:$argon2id$..." is refused, since its canonical form MARIA differs from what is
        // written. Splitting on ":" is sound because libsodium's hash string contains none.
        const bool wellFormed = (parts.size() == 2 || (parts.size() == 3 && parts[2] == "admin")) && !name.isEmpty()
                             && name == QString::fromUtf8(parts[0]) && parts[1].startsWith("$argon2id$");
        if (!wellFormed)
            throw Error(QStringLiteral("O arquivo de usuários %1 tem uma linha inválida (linha %2): o formato é "
                                       "NOME:HASH ou NOME:HASH:admin, com o hash feito por --add-user.")
                            .arg(path)
                            .arg(number));
        // Every check must cost what the check of an unknown name costs, in time and in memory:
        // only hashes of this server's own cost are taken.
        // A hash that does not even decode would be refused at once, telling that the name exists.
        if (crypto_pwhash_str_needs_rehash(parts[1].constData(), hashPasses, hashMemory) != 0)
            throw Error(QStringLiteral("O arquivo de usuários %1 tem um hash inválido ou de outro custo para %2 "
                                       "(linha %3): grave a senha de novo com --add-user.")
                            .arg(path, name)
                            .arg(number));
        // Without this the later line would silently replace the earlier one, with its password
        // and its admin mark.
        if (users.count(name))
            throw Error(QStringLiteral("O arquivo de usuários %1 repete o usuário %2 (linha %3).").arg(path, name).arg(number));
        // A third part can only be "admin" by now, so the count of parts alone decides the flag.
        users[name] = WebUser{name, parts[1], parts.size() == 3};
    }
    return users;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("O arquivo de usuários %1 não pode ser lido: %2").arg(path, file.errorString()));
    return file.readAll();
}

bool verifyHash(const QByteArray &hash, const QByteArray &password)
{
    return crypto_pwhash_str_verify(hash.constData(), password.constData(), quint64(password.size())) == 0;
}

} // namespace

QString canonicalUserName(const QString &user)
{
    const QString name = user.toUpper();
    // The length is measured after the change to upper case, on the name that will be used: 31
    // characters pass, 32 give an empty name. An accented letter such as "é" becomes "É" and fails
    // the character test below.
    if (name.isEmpty() || name.size() > maxNameLength)
        return {};
    for (const QChar c : name)
        if (!isNameCharacter(c))
            return {};
    return name;
}

bool isAdministratorName(const QString &canonicalName)
{
    return canonicalName == QLatin1String("SYSDBA") || canonicalName == QLatin1String("RDB$ADMIN");
}

QByteArray hashPassword(const QString &password)
{
    initSodium();
    const QByteArray bytes = password.toUtf8();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.constData(), quint64(bytes.size()), hashPasses, hashMemory,
                              crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw Error(QStringLiteral("Não há memória para calcular o hash da senha."));
    // The hash is zero-terminated inside the fixed buffer, and this constructor copies up to that
    // terminator. A fresh random salt goes into each hash, so the same password gives a different
    // string every time; compare through verifyHash, not with ==.
    return QByteArray(hash);
}

// At least one check must be allowed: a semaphore starting at 0 would leave the first acquire
// waiting forever.
UsersFile::UsersFile(QString path, int checksAtOnce) : path_(std::move(path)), checks_(std::max(1, checksAtOnce))
{
    initSodium();
    // What an unknown name is checked against: the hash of a password nobody knows.
    QByteArray secret(32, '\0');
    randombytes_buf(secret.data(), size_t(secret.size()));
    // Made by the same hashPassword as real entries, so it has the cost parseUsers demands of
    // them. If hashPasses or hashMemory change, both move together, and files holding hashes of
    // the old cost are refused.
    dummyHash_ = hashPassword(QString::fromLatin1(secret.toHex()));
    const QFileInfo info(path_);
    const QByteArray text = readWhole(path_);
    users_ = parseUsers(path_, text);
    modified_ = info.lastModified();
    size_ = info.size();
}

// Call it with mutex_ held, as it replaces the map and the two values that tell whether the file
// changed.
void UsersFile::reloadIfChanged()
{
    const QFileInfo info(path_);
    if (info.lastModified() == modified_ && info.size() == size_)
        return;
    // Recorded before the parse, so a damaged version is reported once and not at every login; it
    // is tried again when the time or the size changes. A file that has vanished also counts as a
    // change, fails to open and leaves the old list in force.
    modified_ = info.lastModified();
    size_ = info.size();
    try {
        users_ = parseUsers(path_, readWhole(path_));
    } catch (const Error &error) {
        std::fprintf(stderr, "zel-webserver: %s A lista anterior de usuários continua valendo.\n",
                     error.message().toUtf8().constData());
    }
}

std::optional<WebUser> UsersFile::verify(const QString &user, const QString &password)
{
    const QString name = canonicalUserName(user);
    std::optional<WebUser> found;
    {
        std::lock_guard lock(mutex_);
        reloadIfChanged();
        const auto it = users_.find(name);
        // A copy, because another login may replace the whole map as soon as the lock is released.
        if (it != users_.end())
            found = it->second;
    }
    const QByteArray bytes = password.toUtf8();
    checks_.acquire();
    // An unknown or malformed name takes the same path with the dummy hash. A malformed one
    // arrives here as an empty name, which parseUsers never admits as a key.
    const bool right = verifyHash(found ? found->hash : dummyHash_, bytes);
    checks_.release();
    if (!found || !right)
        return std::nullopt;
    return found;
}

void addUserToFile(const QString &path, const QString &user, const QString &password, bool admin)
{
    const QString name = canonicalUserName(user);
    if (name.isEmpty())
        throw Error(QStringLiteral("O nome de usuário \"%1\" não serve: use de 1 a %2 letras sem acento, dígitos "
                                   "ou _ . $ @ -.")
                        .arg(user)
                        .arg(maxNameLength));
    if (password.isEmpty())
        throw Error(QStringLiteral("A senha não pode ser vazia."));
    std::map<QString, WebUser> users;
    QByteArray kept; // the file's comments stay as they were
    if (QFileInfo::exists(path)) {
        const QByteArray text = readWhole(path);
        // A damaged file throws here, before anything is written, so adding a user cannot drop the
        // lines that failed to parse.
        users = parseUsers(path, text);
        // Comment lines are gathered in their order and end up above all users, trimmed; blank
        // lines are not carried over.
        for (const QByteArray &line : text.split('\n'))
            if (line.trimmed().startsWith('#'))
                kept += line.trimmed() + '\n';
    } else {
        kept = "# Usuários do zel-webserver (NOME:HASH[:admin]); use zel-webserver --users ARQUIVO --add-user NOME\n";
    }
    // Replaces the whole entry, the admin mark included: adding MARIA again without admin takes
    // away the mark she had.
    users[name] = WebUser{name, hashPassword(password), admin};

    QByteArray text = kept;
    for (const auto &[key, entry] : users)
        text += entry.name.toUtf8() + ':' + entry.hash + (entry.admin ? ":admin\n" : "\n");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("O arquivo de usuários %1 não pode ser gravado: %2").arg(path, file.errorString()));
    // Set before the text is written, so the hashes are not readable by others at any moment.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Only commit puts the new file in place of the old one; when the write or the commit fails,
    // the old file stays as it was.
    if (file.write(text) != text.size() || !file.commit())
        throw Error(QStringLiteral("O arquivo de usuários %1 não pode ser gravado: %2").arg(path, file.errorString()));
}

QString readNewPassword(std::FILE *in, std::FILE *prompt)
{
    const int fd = fileno(in);
    const bool terminal = isatty(fd) == 1;
    termios saved{};
    if (terminal) {
        tcgetattr(fd, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    auto readLine = [&](const char *question) -> std::optional<QByteArray> {
        if (terminal) {
            std::fputs(question, prompt);
            std::fflush(prompt);
        }
        QByteArray line;
        int c;
        while ((c = std::fgetc(in)) != EOF && c != '\n')
            line += char(c);
        // The user's Enter was not echoed, so the line break has to be printed here.
        if (terminal)
            std::fputs("\n", prompt);
        // The end of input counts as a missing line only when nothing came before it; a last line
        // without a line break is still accepted.
        if (c == EOF && line.isEmpty())
            return std::nullopt;
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    const std::optional<QByteArray> first = readLine("Senha: ");
    const std::optional<QByteArray> second = first ? readLine("Repita a senha: ") : std::nullopt;
    // Restored before any of the checks below can throw, otherwise the user's shell would be left
    // without echo.
    if (terminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    if (!first || !second)
        throw Error(QStringLiteral("A senha deve ser informada duas vezes (duas linhas na entrada)."));
    if (*first != *second)
        throw Error(QStringLiteral("As duas senhas não conferem; nada foi gravado."));
    if (first->isEmpty())
        throw Error(QStringLiteral("A senha não pode ser vazia."));
    return QString::fromUtf8(*first);
}

} // namespace crivex::servers
