#pragma once

#include "platform/firebird/Firebird.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace crivex::servers {

// Firebird attachments kept for reuse, per database and user. An idle attachment serves a
// request only when the request's password is the one it was made with: the pool keeps a salted
// SHA-256 of that password (never the password) and compares in constant time. Any other
// password attaches anew, so Firebird itself accepts or refuses it. Idle attachments are
// detached after the idle limit, and no attachment serves a request once it is older than the
// maximum age counted from its attachment (use does not restart that clock): a password revoked
// or changed on the server stops being served by kept attachments within the maximum age.
class AttachmentPool {
public:
    struct Settings {
        int maxIdlePerKey = 4;
        std::chrono::milliseconds idleLimit{std::chrono::minutes(5)};
        std::chrono::milliseconds maxAge{std::chrono::minutes(1)};
    };

    explicit AttachmentPool(Settings settings);
    ~AttachmentPool(); // detaches every idle attachment
    AttachmentPool(const AttachmentPool &) = delete;
    AttachmentPool &operator=(const AttachmentPool &) = delete;

    class Lease;

    // An idle attachment of this database and user made with this password, else a new one.
    // A refused attachment is the DatabaseError Firebird gave.
    Lease acquire(const QString &database, const QString &user, const QString &password);
    // Only an idle attachment of this database and user made with this password, when there is one.
    std::optional<Lease> reuse(const QString &database, const QString &user, const QString &password);
    // Always a new attachment with exactly these credentials.
    Lease attach(const QString &database, const QString &user, const QString &password);

    size_t idleCount() const;
    void closeIdle();

private:
    using Key = std::pair<QString, QString>;
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::unique_ptr<FbAttachment> attachment;
        QByteArray salt;
        QByteArray digest;
        Clock::time_point attachedAt;
        Clock::time_point idleSince;
    };
    bool tooOld(const Entry &entry, Clock::time_point now) const;

    static QByteArray digestOf(const QByteArray &salt, const QString &password);
    Entry makeEntry(const QString &database, const QString &user, const QString &password);
    void giveBack(const Key &key, Entry entry);
    void janitor();

    Settings settings_;
    mutable std::mutex mutex_;
    std::map<Key, std::vector<Entry>> idle_;
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread janitor_;

    friend class Lease;
};

// One request's use of an attachment; gives it back to the pool when it ends, unless discarded.
class AttachmentPool::Lease {
public:
    Lease(Lease &&other) noexcept;
    Lease &operator=(Lease &&other) noexcept;
    ~Lease();

    FbAttachment &attachment() const { return *entry_.attachment; }
    bool reused() const { return reused_; }
    // The attachment is not fit for another request (lost, cancelled): it is detached.
    void discard();

private:
    friend class AttachmentPool;
    Lease(AttachmentPool *pool, Key key, Entry entry, bool reused);
    void release() noexcept;

    AttachmentPool *pool_ = nullptr;
    Key key_;
    Entry entry_;
    bool reused_ = false;
};

} // namespace crivex::servers
