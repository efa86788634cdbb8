#include "data/KeptAttachments.h"

#include "data/ZELConsts.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/HostPaths.h"
#include "platform/system/IniFile.h"

#include <algorithm>
#include <list>
#include <mutex>

namespace crivex::KeptAttachments {

namespace {

using Clock = std::chrono::steady_clock;

struct Kept {
    Key key;
    std::unique_ptr<FbAttachment> attachment;
    Clock::time_point until;
};

// The kept attachments; one leaving it detaches outside the lock, since a detach waits for the server.
class Store {
public:
    // At the process's end the client library may already have shut down: what is still kept
    // is left to the operating system, which closes its sockets, rather than detached then.
    ~Store()
    {
        for (Kept &k : kept_)
            static_cast<void>(k.attachment.release());
    }

    std::unique_ptr<FbAttachment> take(const Key &key)
    {
        for (;;) {
            std::list<Kept> leaving; // expired, and the one taken
            {
                std::lock_guard lock(mutex_);
                leaving = takeExpired();
                const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept &k) { return k.key == key; });
                if (it == kept_.end())
                    return nullptr;
                leaving.splice(leaving.end(), kept_, it);
            }
            std::unique_ptr<FbAttachment> found = std::move(leaving.back().attachment);
            try {
                // One round trip instead of an attach; a server restarted meanwhile took it.
                found->ping();
                return found;
            } catch (...) {
                // Gone: the next kept one, or a new attachment.
            }
        }
    }

    void keep(Key key, std::unique_ptr<FbAttachment> attachment, std::chrono::seconds idle)
    {
        std::list<Kept> expired; // detached when this returns, the lock let go
        std::lock_guard lock(mutex_);
        kept_.push_back({std::move(key), std::move(attachment), Clock::now() + idle});
        expired = takeExpired();
    }

    void closeAll() noexcept
    {
        std::list<Kept> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(kept_);
        }
    }

private:
    std::list<Kept> takeExpired()
    {
        std::list<Kept> expired;
        const auto now = Clock::now();
        for (auto it = kept_.begin(); it != kept_.end();) {
            auto next = std::next(it);
            if (it->until <= now)
                expired.splice(expired.end(), kept_, it);
            it = next;
        }
        return expired;
    }

    std::mutex mutex_;
    std::list<Kept> kept_;
};

Store &store()
{
    static Store kept;
    return kept;
}

} // namespace

std::chrono::seconds KeepSetting()
{
    const IniFile ini(IniPath());
    const int minutes = ini.readInteger(ZELConsts::IniSection, ZELConsts::KeepBranchAttachmentsKey, 0);
    return std::chrono::minutes(std::max(0, minutes));
}

std::unique_ptr<FbAttachment> take(const Key &key)
{
    return store().take(key);
}

void keep(Key key, std::unique_ptr<FbAttachment> attachment, std::chrono::seconds idle)
{
    store().keep(std::move(key), std::move(attachment), idle);
}

void closeAll() noexcept
{
    store().closeAll();
}

} // namespace crivex::KeptAttachments
