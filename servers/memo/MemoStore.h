#pragma once

#include "platform/system/Errors.h"

#include <QByteArray>
#include <QString>

#include <mutex>
#include <optional>

namespace crivex::servers {

// A client document (CPF/CNPJ) with no digit in it names nobody.
class MemoKeyError : public Error {
public:
    using Error::Error;
};

// A save past the storage's limits: too large a memo, or an area more than it may hold.
class MemoLimitError : public Error {
public:
    using Error::Error;
};

// How much one storage takes: areas (the different `path` texts) and the size of each memo.
struct MemoLimits {
    int maxAreas = 1000;
    qint64 maxMemoBytes = qint64(4) << 20;
};

// The storage area that a `path` text names: a folder name made only of [A-Za-z0-9_-], the
// text's UTF-8 bytes in unpadded base64url behind "a_" or, for long texts, their SHA-256 in hex
// behind "h_". Whatever the text holds (absolute paths, "..", drive letters, backslashes) the
// name stays one plain folder inside the storage folder, and the same text always gives it.
QString MemoAreaName(const QString &path);

// The file name of a client's memo: the digits of the document (every character that is not
// "0" to "9" dropped) and ".rtf". A MemoKeyError when no digit is left or there are too many.
QString MemoFileName(const QString &document);

// One RTF document per client and storage area, under one storage folder:
//   <storage>/<area>/<digits>.rtf
// A save writes a temporary file in the area, flushes it to disk and renames it over the
// document, so a reader or a crash only ever sees a whole version; of two saves at the same
// moment the later rename wins whole. Areas are opened without following symbolic links, so a
// link planted in the storage folder can never lead a save or a load outside it; a FIFO or
// device planted under a memo's name is refused at once, never read, as is a memo file with more
// than one name (a hard link planted to a file elsewhere). The number of areas and the size of a
// memo are capped by the limits. One service
// uses a storage folder at a time (it holds a lock on it); temporary files left by a killed
// service are removed at the next start.
class MemoStore {
public:
    // Creates the folder; an Error when it cannot.
    explicit MemoStore(const QString &folder, MemoLimits limits = {});
    ~MemoStore();
    MemoStore(const MemoStore &) = delete;
    MemoStore &operator=(const MemoStore &) = delete;

    // The stored document, or nothing when there is none. An Error when it cannot be read.
    std::optional<QByteArray> load(const QString &path, const QString &document) const;
    // An Error when it cannot be written; the previous version then stays as it was.
    void save(const QString &path, const QString &document, const QByteArray &memo);

    const QString &folder() const { return folder_; }

private:
    int openArea(const QString &area, bool create) const; // -1 when absent and not created
    void removeLeftovers();

    QString folder_;
    MemoLimits limits_;
    int folderFd_ = -1;
    std::mutex areasMutex_;
    int areas_ = 0; // areas in the folder, counted at start and as saves make them
};

} // namespace crivex::servers
