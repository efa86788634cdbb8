#pragma once

#include <QString>

#include <vector>

namespace crivex::demo {

// The files a run writes under temporary names next to their final ones, so that a run that
// fails or is stopped leaves no half-made file under a final name. The destructor removes every
// file not yet committed; a file an interrupted run left is removed by the next run's add.
class PendingFiles {
public:
    PendingFiles() = default;
    ~PendingFiles();
    PendingFiles(const PendingFiles &) = delete;
    PendingFiles &operator=(const PendingFiles &) = delete;

    // The temporary name for finalPath ("<final>.incompleto"); a file left there by an earlier
    // run is removed first.
    QString add(const QString &finalPath);
    // Renames the pending file of finalPath over finalPath (replacing it); an Error when that fails.
    void commit(const QString &finalPath);

private:
    struct Entry {
        QString finalPath;
        QString pendingPath;
        bool committed = false;
    };
    std::vector<Entry> entries_;
};

} // namespace crivex::demo
