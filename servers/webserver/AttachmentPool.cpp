/*
 * Lends out Firebird attachments and keeps returned ones idle for reuse by the same database and
 * user with the same password. acquire hands out a Lease, taken from the idle entries or newly
 * attached; its end files the entry back or drops it. Each entry carries a Slot that counts toward
 * the totals overall and per user, whether lent or idle. One mutex guards the idle map and the
 * counts, while attaching and detaching happen outside it. A janitor thread removes entries that
 * are idle too long or too old.
 */
#include "servers/webserver/AttachmentPool.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace crivex::servers {

namespace {

// Goes through all the bytes even after a difference, so the time taken does not tell where the
// first one is. Differing bits pile up in the OR: 0x41 against 0x43 leaves 0x02, and later equal
// bytes cannot clear it.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

AttachmentPool::AttachmentPool(Settings settings) : settings_(settings)
{
    // Started in the body, when every member is already built, because the thread uses the mutex
    // and the maps at once.
    janitor_ = std::thread([this] { janitor(); });
}

// The flag is set under the mutex so that the janitor cannot miss the wake between testing it and
// going to sleep. The idle entries go after the join. Leases point back to the pool, so they must
// have ended before this.
AttachmentPool::~AttachmentPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    janitor_.join();
    closeIdle();
}

QByteArray AttachmentPool::digestOf(const QByteArray &salt, const QString &password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(password.toUtf8());
    return hash.result();
}

AttachmentPool::Slot::~Slot()
{
    // Null when an eviction already gave the counts back. Otherwise this takes the pool's mutex,
    // so an entry that still holds its place must not be destroyed by a thread holding that mutex:
    // it would wait for itself.
    if (!pool)
        return;
    std::lock_guard lock(pool->mutex_);
    pool->releaseLocked(*this);
}

// The caller holds the mutex. Clearing the pool pointer makes the slot's destructor do nothing
// later, so a place is given back once. A user leaves users_ with the last slot, which is what
// makes users_.size() the number of users served.
void AttachmentPool::releaseLocked(Slot &slot)
{
    slot.pool = nullptr;
    --live_;
    const auto it = users_.find(slot.user);
    if (it != users_.end() && --it->second <= 0)
        users_.erase(it);
}

// Frees the place at once but leaves the detaching to the caller, who destroys the evicted entries
// after unlocking. front() needs a non-empty vector, so code that takes entries out also erases a
// key left empty.
bool AttachmentPool::evictOldestIdle(std::vector<Entry> &evicted)
{
    auto oldest = idle_.end();
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (oldest == idle_.end() || it->second.front().idleSince < oldest->second.front().idleSince)
            oldest = it;
    if (oldest == idle_.end())
        return false;
    // Entries are kept in the order they were given back: the first is the longest idle.
    evicted.push_back(std::move(oldest->second.front()));
    oldest->second.erase(oldest->second.begin());
    if (oldest->second.empty())
        idle_.erase(oldest);
    releaseLocked(*evicted.back().slot);
    return true;
}

// Makes room for a new user by dropping all the attachments of one other, across databases. Among
// the users that qualify it takes the one whose latest use is furthest back.
bool AttachmentPool::evictIdlestUser(std::vector<Entry> &evicted)
{
    // Only a user whose every attachment is idle can leave.
    std::map<QString, std::pair<int, Clock::time_point>> idleOf; // idle count, latest use
    for (const auto &[key, entries] : idle_)
        for (const Entry &entry : entries) {
            auto &[count, latest] = idleOf[key.second];
            ++count;
            latest = std::max(latest, entry.idleSince);
        }
    const QString *chosen = nullptr;
    Clock::time_point chosenLatest;
    for (const auto &[user, idle] : idleOf) {
        const auto held = users_.find(user);
        // Compares idle entries with slots held: a user with 3 slots and 2 idle has one lent out
        // or being attached, so dropping the idle ones would not remove the user.
        if (held == users_.end() || held->second != idle.first)
            continue;
        if (!chosen || idle.second < chosenLatest) {
            chosen = &user;
            chosenLatest = idle.second;
        }
    }
    if (!chosen)
        return false;
    const QString user = *chosen;
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (it->first.second == user) {
            for (Entry &entry : it->second) {
                releaseLocked(*entry.slot);
                evicted.push_back(std::move(entry));
            }
            it = idle_.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

// Takes a place before the slow attach begins, so that simultaneous callers cannot exceed the
// limits together. The entries it evicts go to the caller's vector, to be detached without the
// mutex.
std::unique_ptr<AttachmentPool::Slot> AttachmentPool::reserve(const QString &user, std::vector<Entry> &evicted)
{
    std::lock_guard lock(mutex_);
    // A user already counted skips this limit, and an eviction is tried only when the limit is
    // reached.
    if (!users_.count(user) && int(users_.size()) >= settings_.maxUsers && !evictIdlestUser(evicted))
        throw PoolFull(QStringLiteral("O servidor já atende o máximo de %1 usuários ao mesmo tempo; tente de novo "
                                      "em instantes.")
                           .arg(settings_.maxUsers));
    while (int(live_) >= settings_.maxAttachments)
        if (!evictOldestIdle(evicted))
            throw PoolFull(QStringLiteral("O servidor já tem o máximo de %1 conexões abertas aos bancos; tente de "
                                          "novo em instantes.")
                               .arg(settings_.maxAttachments));
    ++live_;
    ++users_[user];
    auto slot = std::make_unique<Slot>();
    // From here the slot's destructor returns both counts, also when the attach in makeEntry
    // throws.
    slot->pool = this;
    slot->user = user;
    return slot;
}

AttachmentPool::Entry AttachmentPool::makeEntry(const QString &database, const QString &user,
                                                const QString &password)
{
    Entry entry;
    {
        std::vector<Entry> evicted; // detached after the lock is let go, before attaching anew
        entry.slot = reserve(user, evicted);
    }
    // No statement of a client makes the engine attach elsewhere or as someone else.
    entry.attachment = std::make_unique<FbAttachment>(database, user, password, QString(),
                                                      FbAttachment::DefaultConnectTimeoutSeconds,
                                                      FbAttachment::NestedAttachments::Refused);
    // 16 bytes are filled as four 32-bit numbers, so the size must stay a multiple of 4.
    entry.salt.resize(16);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(entry.salt.data()),
                                         reinterpret_cast<quint32 *>(entry.salt.data() + entry.salt.size()));
    entry.digest = digestOf(entry.salt, password);
    entry.attachedAt = Clock::now();
    return entry;
}

// Age runs from the attach, not from the last use, so steady reuse does not prolong it; an entry
// exactly maxAge old is already too old.
bool AttachmentPool::tooOld(const Entry &entry, Clock::time_point now) const
{
    return now - entry.attachedAt >= settings_.maxAge;
}

AttachmentPool::Lease AttachmentPool::acquire(const QString &database, const QString &user,
                                              const QString &password)
{
    if (std::optional<Lease> kept = reuse(database, user, password))
        return std::move(*kept);
    return attach(database, user, password);
}

// Gives an idle entry only when the password matches the one it was attached with. Any other
// password yields nothing here, and acquire then attaches anew, which leaves the verdict to
// Firebird.
std::optional<AttachmentPool::Lease> AttachmentPool::reuse(const QString &database, const QString &user,
                                                           const QString &password)
{
    const Key key{database, user};
    std::vector<Entry> expired; // detached after the lock is let go
    {
        std::lock_guard lock(mutex_);
        const auto found = idle_.find(key);
        if (found != idle_.end()) {
            std::vector<Entry> &entries = found->second;
            const Clock::time_point now = Clock::now();
            // The most recently used first: it is the one least likely to have gone stale.
            for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
                if (tooOld(*it, now) || !sameBytes(digestOf(it->salt, password), it->digest))
                    continue;
                Entry entry = std::move(*it);
                // base() of a reverse iterator is one past its element, so the next one's base is
                // the element itself: with three entries, rbegin leads to index 2.
                entries.erase(std::next(it).base());
                if (entries.empty())
                    idle_.erase(found);
                return Lease(this, key, std::move(entry), true);
            }
            // Past their age they would serve a password Firebird may refuse by now.
            for (auto it = entries.begin(); it != entries.end();) {
                if (tooOld(*it, now)) {
                    expired.push_back(std::move(*it));
                    it = entries.erase(it);
                } else {
                    ++it;
                }
            }
            if (entries.empty())
                idle_.erase(found);
        }
    }
    return std::nullopt;
}

AttachmentPool::Lease AttachmentPool::attach(const QString &database, const QString &user,
                                             const QString &password)
{
    return Lease(this, Key{database, user}, makeEntry(database, user, password), false);
}

// Closed, too old or surplus entries are not filed; they end with the parameter, after the inner
// scope has released the mutex.
void AttachmentPool::giveBack(const Key &key, Entry entry)
{
    if (!entry.attachment || !entry.attachment->connected())
        return;
    entry.idleSince = Clock::now();
    if (tooOld(entry, entry.idleSince))
        return;
    {
        std::lock_guard lock(mutex_);
        // Creates the key when it is absent, hence the erase below when nothing was filed under
        // it.
        std::vector<Entry> &entries = idle_[key];
        if (!stopping_ && int(entries.size()) < settings_.maxIdlePerKey) {
            entries.push_back(std::move(entry));
            return;
        }
        if (entries.empty())
            idle_.erase(key);
    }
    // Detaching talks to the server: never under the lock. The entry's destructor detaches.
}

size_t AttachmentPool::liveCount() const
{
    std::lock_guard lock(mutex_);
    return live_;
}

size_t AttachmentPool::userCount() const
{
    std::lock_guard lock(mutex_);
    return users_.size();
}

size_t AttachmentPool::idleCount() const
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto &[key, entries] : idle_)
        count += entries.size();
    return count;
}

void AttachmentPool::closeIdle()
{
    // Declared outside the locked scope: the entries end after the unlock, as their slots take the
    // mutex themselves.
    std::map<Key, std::vector<Entry>> closing;
    {
        std::lock_guard lock(mutex_);
        closing.swap(idle_);
    }
}

// Holds the mutex except while it waits or detaches. Expired entries are moved out first, and the
// unlock before clearing them is required because each slot's destructor locks again.
void AttachmentPool::janitor()
{
    // A quarter of the shorter limit, between 50 ms and 10 s: a limit of 20 s is checked every 5
    // s, one of 60 s every 10 s instead of 15.
    const auto period = std::clamp<std::chrono::milliseconds>(std::min(settings_.idleLimit, settings_.maxAge) / 4,
                                                              std::chrono::milliseconds(50),
                                                              std::chrono::milliseconds(10000));
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, period, [this] { return stopping_; });
        if (stopping_)
            break;
        std::vector<Entry> expired;
        const Clock::time_point now = Clock::now();
        const Clock::time_point limit = now - settings_.idleLimit;
        for (auto it = idle_.begin(); it != idle_.end();) {
            std::vector<Entry> &entries = it->second;
            for (auto e = entries.begin(); e != entries.end();) {
                if (e->idleSince <= limit || tooOld(*e, now)) {
                    expired.push_back(std::move(*e));
                    e = entries.erase(e);
                } else {
                    ++e;
                }
            }
            it = entries.empty() ? idle_.erase(it) : std::next(it);
        }
        lock.unlock();
        expired.clear(); // detaches
        lock.lock();
    }
}

// --- Lease -------------------------------------------------------------------------------------

AttachmentPool::Lease::Lease(AttachmentPool *pool, Key key, Entry entry, bool reused)
    : pool_(pool), key_(std::move(key)), entry_(std::move(entry)), reused_(reused)
{
}

// Taking the pool pointer away leaves the other lease with nothing to give back, so the entry is
// returned once.
AttachmentPool::Lease::Lease(Lease &&other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), key_(std::move(other.key_)),
      entry_(std::move(other.entry_)), reused_(other.reused_)
{
}

AttachmentPool::Lease &AttachmentPool::Lease::operator=(Lease &&other) noexcept
{
    if (this != &other) {
        // The lease held so far goes back to its pool before its members are overwritten.
        release();
        pool_ = std::exchange(other.pool_, nullptr);
        key_ = std::move(other.key_);
        entry_ = std::move(other.entry_);
        reused_ = other.reused_;
    }
    return *this;
}

AttachmentPool::Lease::~Lease()
{
    release();
}

// For an attachment that must not be reused. With the pool pointer cleared, the destructor's
// release does nothing; the slot goes after the attachment, so the place is free only once the
// connection has ended.
void AttachmentPool::Lease::discard()
{
    pool_ = nullptr;
    try {
        entry_.attachment.reset();
    } catch (...) {
    }
    entry_.slot.reset();
}

// Clears the pool pointer first, so a second call does nothing. It runs from the destructor, hence
// no exception may leave it.
void AttachmentPool::Lease::release() noexcept
{
    if (!pool_)
        return;
    AttachmentPool *pool = std::exchange(pool_, nullptr);
    try {
        pool->giveBack(key_, std::move(entry_));
    } catch (...) {
        // Out of memory while filing it away: the attachment is simply dropped.
    }
}

} // namespace crivex::servers
