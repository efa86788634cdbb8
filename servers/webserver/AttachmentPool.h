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
// Attachments in all (idle and in use) and the distinct users holding them are capped: at a cap
// the oldest idle attachment (or every idle one of the user idle longest) is detached to make
// room, and when nothing is idle the new attachment is refused (PoolFull).
class AttachmentPool {
public:
    struct Settings {
        int maxIdlePerKey = 4;
        std::chrono::milliseconds idleLimit{std::chrono::minutes(5)};
        std::chrono::milliseconds maxAge{std::chrono::minutes(1)};
        int maxAttachments = 200;
        int maxUsers = 100;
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
    size_t liveCount() const; // idle and in use
    size_t userCount() const; // distinct users holding attachments
    void closeIdle();

private:
    using Key = std::pair<QString, QString>;
    using Clock = std::chrono::steady_clock;
    // An attachment's place under the caps, given back when the entry ends (after the detach:
    // it is declared before the attachment).
    struct Slot {
        AttachmentPool *pool = nullptr;
        QString user;
        ~Slot();
    };
    struct Entry {
        std::unique_ptr<Slot> slot;
        std::unique_ptr<FbAttachment> attachment;
        QByteArray salt;
        QByteArray digest;
        Clock::time_point attachedAt;
        Clock::time_point idleSince;
    };
    bool tooOld(const Entry &entry, Clock::time_point now) const;

    static QByteArray digestOf(const QByteArray &salt, const QString &password);
    Entry makeEntry(const QString &database, const QString &user, const QString &password);
    // Takes a place under the caps for a new attachment of the user, detaching idle ones to make
    // room (into evicted, to be detached after the lock); a PoolFull when none can be made.
    std::unique_ptr<Slot> reserve(const QString &user, std::vector<Entry> &evicted);
    bool evictOldestIdle(std::vector<Entry> &evicted);
    bool evictIdlestUser(std::vector<Entry> &evicted);
    void releaseLocked(Slot &slot);
    void giveBack(const Key &key, Entry entry);
    void janitor();

    Settings settings_;
    mutable std::mutex mutex_;
    std::map<Key, std::vector<Entry>> idle_;
    size_t live_ = 0;
    std::map<QString, int> users_; // attachments per user, idle and in use
    bool stopping_ = false;
    std::condition_variable wake_;
    std::thread janitor_;

    friend class Lease;
};

// No room under the pool's caps; the message says which.
class PoolFull : public Error {
public:
    using Error::Error;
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
