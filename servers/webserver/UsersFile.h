#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <semaphore>

namespace crivex::servers {

// One user of the server's own login.
struct WebUser {
    QString name;    // as Firebird reads an unquoted user name: upper case
    QByteArray hash; // Argon2id, with its salt and cost inside (libsodium's string form)
    bool admin = false; // may log in under an administrator's name or rights
};

// The users zel-webserver checks logins against on the embedded engine, which checks no
// password of its own. A text file, one user a line: "NAME:HASH" or "NAME:HASH:admin"; blank
// lines and lines starting with "#" are skipped; a hash must be of the cost --add-user gives, so
// that every check costs the same. Read at start and again whenever the file
// changes (a damaged new version keeps the old list and says so on stderr).
class UsersFile {
public:
    // An Error in Portuguese when it cannot be read or is damaged. At most `checksAtOnce`
    // verifications run at once (each holds 19 MiB); further calls wait their turn.
    UsersFile(QString path, int checksAtOnce);

    // The user when the password is theirs. Every call costs one Argon2id verification, for an
    // unknown or malformed name too (against a hash of no one's password), so the time of an
    // answer tells nothing about which names exist.
    std::optional<WebUser> verify(const QString &user, const QString &password);

    const QString &path() const { return path_; }

private:
    void reloadIfChanged();

    QString path_;
    std::mutex mutex_;
    std::map<QString, WebUser> users_;
    QDateTime modified_;
    qint64 size_ = -1;
    QByteArray dummyHash_;
    std::counting_semaphore<> checks_;
};

// The name Firebird attaches under for a user name sent unquoted (upper case), or empty when it
// is no name a users file can hold: 1 to 31 characters of A-Z, 0-9 and _ . $ @ -.
QString canonicalUserName(const QString &user);

// Administrator names of Firebird: SYSDBA and the RDB$ADMIN role's name.
bool isAdministratorName(const QString &canonicalName);

// An Argon2id hash of the password in libsodium's string form.
QByteArray hashPassword(const QString &password);

// Adds the user to the file (made when missing) or replaces the user's line, writing the whole
// file anew under a temporary name and renaming it (readable by its owner only). An Error in
// Portuguese for a bad name or a damaged file.
void addUserToFile(const QString &path, const QString &user, const QString &password, bool admin);

// The new password asked twice: on a terminal without echo, else two lines from standard input.
// An Error when they differ, are empty or the input ends.
QString readNewPassword(std::FILE *in, std::FILE *prompt);

} // namespace crivex::servers
