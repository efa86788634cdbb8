#pragma once

#include "data/KeptAttachments.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace crivex {

class FbAttachment;

// The attachments the loads of one window share for the window's life, one per database (its
// connection string and credentials): a component given them (TIBDatabase::setSharedAttachments)
// takes its database's attachment when it connects, instead of attaching anew (the login's round
// trips and the server's opening of the database), and gives it back when it disconnects, with
// nothing left open on it.
//
// One user at a time: the client library is safe per connection, not for two threads on one at
// once, so a second connect to a database whose attachment is out waits until it comes back. A
// thread that already holds one of these attachments never waits (it attaches on its own for the
// time it needs one more), so two threads never wait for each other. Only components that connect
// for one operation and disconnect after it may be given them (branch sessions, private
// connections); one that stays connected between operations would keep the others waiting.
//
// With KeepBranchAttachments set, the attachments are kept for later windows when these go, and a
// first connect takes a kept one first.
class SharedAttachments {
public:
    using Key = KeptAttachments::Key;

    SharedAttachments();
    // Detaches what it holds (at once, one thread per attachment), or keeps it.
    ~SharedAttachments();
    SharedAttachments(const SharedAttachments &) = delete;
    SharedAttachments &operator=(const SharedAttachments &) = delete;

    // For TIBDatabase: the database's attachment, this thread's until given back. Connection
    // errors of a new attach propagate.
    std::unique_ptr<FbAttachment> take(const Key &key);
    // Gives back what take gave; nothing may be open on it any more.
    void give(std::unique_ptr<FbAttachment> attachment) noexcept;

    // Nobody waits for the window's loads any more: the connection of every attachment in use is
    // cut on this side (a statement waiting for a slow branch's answer ends at once with an error),
    // and from then on a take throws LoadStopped (also for whoever waits for one). Those not in use
    // are cut as well unless KeepBranchAttachments keeps them, so that nobody waits for a detach
    // either (through the network: an embedded one waits for no link). On the embedded engine the
    // statement is stopped rather than the connection cut (see FbAttachment::cancel). An attach under way when this is called cannot be cut: it ends by itself (at worst at
    // its connect time-out) and its first statement fails.
    void cancelRunning() noexcept;

    // How many attachments were made through it since it was made; for tests and benchmarks.
    int attachmentsMade() const;

private:
    struct Slot {
        std::unique_ptr<FbAttachment> idle; // here while nobody uses it
        bool out = false;                   // taken (or being attached)
        FbAttachment *shared = nullptr;     // the one out, once attached
    };

    std::unique_ptr<FbAttachment> attach(const Key &key);

    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::map<QString, Slot> slots_;                // by Key, see slotName
    std::set<FbAttachment *> inUse_;               // every attachment out now, shared or not
    std::map<std::thread::id, int> holding_;       // attachments out per thread
    std::chrono::seconds keep_{0};
    bool cancelled_ = false;
    int made_ = 0;
};

} // namespace crivex
