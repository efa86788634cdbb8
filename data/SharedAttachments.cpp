#include "data/SharedAttachments.h"

#include "data/BranchFanOut.h"
#include "platform/firebird/Firebird.h"

#include <QChar>

#include <algorithm>

#include <system_error>

namespace crivex {

namespace {

QString slotName(const SharedAttachments::Key &key)
{
    const QChar separator(0x1f);
    return key.connectionString + separator + key.user + separator + key.password + separator + key.role;
}

} // namespace

SharedAttachments::SharedAttachments() : keep_(KeptAttachments::KeepSetting())
{
}

SharedAttachments::~SharedAttachments()
{
    // Nothing is out any more: every user holds this object until it gave its attachment back.
    std::vector<std::pair<Key, std::unique_ptr<FbAttachment>>> idle;
    for (auto &[name, slot] : slots_)
        if (slot.idle) {
            const QStringList parts = name.split(QChar(0x1f));
            idle.push_back({Key{parts.value(0), parts.value(1), parts.value(2), parts.value(3)}, std::move(slot.idle)});
        }
    if (keep_.count() > 0) {
        for (auto &[key, attachment] : idle)
            KeptAttachments::keep(key, std::move(attachment), keep_);
        return;
    }
    // A detach waits for the server's answer: all of them at once, not one round trip after another.
    std::vector<std::thread> detaching;
    for (auto &entry : idle) {
        try {
            detaching.emplace_back([attachment = std::move(entry.second)]() mutable { attachment.reset(); });
        } catch (const std::system_error &) {
            entry.second.reset();
        }
    }
    for (std::thread &t : detaching)
        t.join();
}

std::unique_ptr<FbAttachment> SharedAttachments::attach(const Key &key)
{
    std::unique_ptr<FbAttachment> made;
    if (keep_.count() > 0)
        made = KeptAttachments::take(key);
    if (!made)
        made = std::make_unique<FbAttachment>(key.connectionString, key.user, key.password, key.role);
    std::lock_guard lock(mutex_);
    ++made_;
    inUse_.insert(made.get());
    ++holding_[std::this_thread::get_id()];
    // Cancelled while it was being made: its first statement fails at once.
    if (cancelled_)
        made->cancel();
    return made;
}

std::unique_ptr<FbAttachment> SharedAttachments::take(const Key &key)
{
    const QString name = slotName(key);
    const auto me = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    Slot &slot = slots_[name];
    for (;;) {
        // Nobody waits for what would be loaded on it any more.
        if (cancelled_)
            throw LoadStopped();
        const auto held = holding_.find(me);
        if (slot.out && held != holding_.end()) {
            // Its own, for this use only.
            lock.unlock();
            return attach(key);
        }
        if (!slot.out)
            break;
        returned_.wait(lock);
    }
    slot.out = true;
    if (slot.idle) {
        std::unique_ptr<FbAttachment> attachment = std::move(slot.idle);
        slot.shared = attachment.get();
        inUse_.insert(attachment.get());
        ++holding_[me];
        return attachment;
    }
    lock.unlock();
    try {
        std::unique_ptr<FbAttachment> made = attach(key);
        lock.lock();
        slot.shared = made.get();
        return made;
    } catch (...) {
        lock.lock();
        slot.out = false;
        returned_.notify_all();
        throw;
    }
}

void SharedAttachments::give(std::unique_ptr<FbAttachment> attachment) noexcept
{
    if (!attachment)
        return;
    std::unique_ptr<FbAttachment> leaving; // detached once the lock is let go
    {
        std::lock_guard lock(mutex_);
        inUse_.erase(attachment.get());
        const auto me = holding_.find(std::this_thread::get_id());
        if (me != holding_.end() && --me->second <= 0)
            holding_.erase(me);
        const auto it = std::find_if(slots_.begin(), slots_.end(),
                                     [&](const auto &entry) { return entry.second.shared == attachment.get(); });
        if (it != slots_.end()) {
            Slot &slot = it->second;
            slot.out = false;
            slot.shared = nullptr;
            if (!cancelled_ && attachment->connected())
                slot.idle = std::move(attachment);
            returned_.notify_all();
        }
        leaving = std::move(attachment);
    }
}

void SharedAttachments::cancelRunning() noexcept
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (FbAttachment *attachment : inUse_)
        attachment->cancel();
    // Those nobody uses are cut too unless they are to be kept: their detach at the end would
    // otherwise wait for a branch that is slow to answer, and whoever lets go of these last (the
    // closing window, perhaps) would wait with it.
    // An embedded one waits for no link: it is left to detach as usual.
    if (keep_.count() == 0)
        for (auto &entry : slots_)
            if (entry.second.idle && isRemoteConnection(entry.second.idle->connectionString()))
                entry.second.idle->cancel();
    // Whoever waits attaches on its own now, and finds it cancelled.
    returned_.notify_all();
}

int SharedAttachments::attachmentsMade() const
{
    std::lock_guard lock(mutex_);
    return made_;
}

} // namespace crivex
