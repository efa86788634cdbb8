#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

namespace crivex::servers {

// One budget for the answers a service holds in memory, across all its connections: the rows a
// statement is fetching, the answer made of them and every answer waiting for its client to take
// it, and the request bodies being received and handled. Each answer holds its share through a Hold, grown as the answer grows and given back when
// it has been sent or its connection is gone. When a Hold finds no room the service is asked to
// make some (it closes the connections whose clients do not take answers larger than their fair
// share, or hold at least that share with a body still coming or waiting for a handler thread,
// longest without progress first); what still does not fit is refused, never held.
class AnswerBudget {
public:
    class Hold {
    public:
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

        // Holds `bytes` in all (more or fewer than before); false, holding what it held, when the
        // budget has no room for them even after the service made room. One thread at a time,
        // never the service's I/O thread.
        bool resize(quint64 bytes);
        // The same without asking the service to make room.
        bool tryResize(quint64 bytes);
        // Holds `bytes` whatever the budget says: for what is in memory already.
        void force(quint64 bytes);
        quint64 bytes() const { return bytes_; }

    private:
        friend class AnswerBudget;
        explicit Hold(AnswerBudget &budget);
        bool take(quint64 reserved);
        AnswerBudget &budget_;
        quint64 bytes_ = 0;
        quint64 reserved_ = 0; // taken from the budget in steps, so that most rows touch nothing shared
    };

    explicit AnswerBudget(quint64 capacity) : capacity_(capacity) {}
    AnswerBudget(const AnswerBudget &) = delete;
    AnswerBudget &operator=(const AnswerBudget &) = delete;

    std::shared_ptr<Hold> hold();

    quint64 capacity() const { return capacity_; }
    quint64 used() const { return used_.load(); }
    // Answers holding a share now; capacity / holders is each one's fair share.
    int holders() const { return holders_.load(); }
    // How the service makes room for `needed` more bytes; returns once it has done what it can.
    // Called from a handler's thread, never from the service's I/O thread.
    void setMakeRoom(std::function<void(quint64 needed)> makeRoom) { makeRoom_ = std::move(makeRoom); }

private:
    const quint64 capacity_;
    std::atomic<quint64> used_{0};
    std::atomic<int> holders_{0};
    std::function<void(quint64)> makeRoom_;
};

} // namespace crivex::servers
