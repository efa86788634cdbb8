/*
 * Keeps each memo as a file in a folder per area, reached through descriptors instead of full
 * paths. The constructor locks the storage folder, clears old temporary files and counts the
 * areas; after that load and save turn their texts into names, open the area relative to the
 * locked folder and work inside it. Saves go through a temporary file and a rename, so loads take
 * no lock. The one state that changes is the count of areas, guarded by a mutex while a save adds
 * one.
 */
#include "servers/memo/MemoStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crivex::servers {

namespace {

// Long enough for any real path a host keeps; longer texts get a hash as their name.
constexpr qsizetype maximumEncodedName = 120;
// Bounds the file name too: 40 digits and ".rtf" make 44 characters, and the temporary name of a
// save at most 1 + 44 + 1 + 16 + 4 = 66.
constexpr qsizetype maximumDigits = 40;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor when the scope ends.
struct Descriptor {
    // Negative stands for a failed open, which the destructor leaves alone.
    int fd = -1;
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same number twice, the second time perhaps a file another thread has
    // just opened.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
};

// Returns false with errno still set by the failed write, which save reads right after. With size
// 0 nothing is written and the result is true, so an empty memo becomes an empty file.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked; the loop goes on from the first byte not taken.
        data += written;
        size -= written;
    }
    return true;
}

// A listing of a folder on a descriptor of its own, so the folder's descriptor keeps no offset.
DIR *openListing(int folderFd)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // On success the listing owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR *listing = ::fdopendir(fd);
    if (!listing)
        ::close(fd);
    return listing;
}

// Matches the names save makes, such as ".123.rtf.9f.tmp". The length test comes first so that the
// pointer to the last four characters stays inside the name; ".tmp" itself does not match.
bool isTemporaryName(const char *name)
{
    const size_t length = std::strlen(name);
    return name[0] == '.' && length > 5 && std::strcmp(name + length - 4, ".tmp") == 0;
}

} // namespace

QString MemoAreaName(const QString &path)
{
    const QByteArray bytes = path.toUtf8();
    const QByteArray encoded = bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // 90 bytes of UTF-8 give exactly 120 characters and keep a readable name; 91 give 122 and go
    // to the hash, which is 64 characters for any length. The differing prefixes keep an encoded
    // name from ever equaling a hashed one.
    if (encoded.size() <= maximumEncodedName)
        return QStringLiteral("a_") + QString::fromLatin1(encoded);
    return QStringLiteral("h_") + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// "12.345.678/0001-95" and "12345678000195" both give "12345678000195.rtf", so a save with
// punctuation is found by a load without it. With nothing but ASCII digits before the suffix, the
// name cannot hold a slash or lead to another folder.
QString MemoFileName(const QString &document)
{
    QString digits;
    for (const QChar c : document)
        if (c >= u'0' && c <= u'9')
            digits += c;
    if (digits.isEmpty())
        throw MemoKeyError(QStringLiteral("O CPF/CNPJ informado não tem nenhum dígito."));
    if (digits.size() > maximumDigits)
        throw MemoKeyError(QStringLiteral("O CPF/CNPJ informado tem dígitos demais."));
    return digits + QStringLiteral(".rtf");
}

MemoStore::MemoStore(const QString &folder, MemoLimits limits) : folder_(QDir(folder).absolutePath()), limits_(limits)
{
    if (!QDir().mkpath(folder_))
        throw Error(QStringLiteral("Não foi possível criar a pasta de memos %1.").arg(folder_));
    folderFd_ = ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0)
        throw Error(QStringLiteral("Não foi possível abrir a pasta de memos %1: %2").arg(folder_, systemReason(errno)));
    // The lock belongs to this open descriptor and lasts until it is closed. LOCK_NB makes a
    // second service fail at once instead of waiting.
    if (::flock(folderFd_, LOCK_EX | LOCK_NB) != 0) {
        // Kept before close, which may overwrite errno.
        const int error = errno;
        ::close(folderFd_);
        folderFd_ = -1;
        if (error == EWOULDBLOCK)
            throw Error(QStringLiteral("A pasta de memos %1 já está em uso por outro serviço de memos.").arg(folder_));
        throw Error(QStringLiteral("Não foi possível reservar a pasta de memos %1: %2").arg(folder_, systemReason(error)));
    }
    // Only under the lock: otherwise it could delete the temporary file of a save still running in
    // another service.
    removeLeftovers();
}

MemoStore::~MemoStore()
{
    // Also lets go of the lock on the folder.
    if (folderFd_ >= 0)
        ::close(folderFd_);
}

int MemoStore::openArea(const QString &area, bool create) const
{
    const QByteArray name = QFile::encodeName(area);
    if (create) {
        // EEXIST is no failure: the open below decides whether what holds the name is a usable
        // folder.
        if (::mkdirat(folderFd_, name.constData(), 0750) == 0) {
            ::fsync(folderFd_); // the new folder's entry survives a crash with the memo in it
        } else if (errno != EEXIST) {
            throw Error(QStringLiteral("Não foi possível criar a área de memos: %1").arg(systemReason(errno)));
        }
    }
    const int fd = ::openat(folderFd_, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && !create)
            return -1;
        // ELOOP / ENOTDIR: something else than our own folder holds that name.
        throw Error(QStringLiteral("A área de memos não pôde ser aberta: %1").arg(systemReason(errno)));
    }
    return fd;
}

std::optional<QByteArray> MemoStore::load(const QString &path, const QString &document) const
{
    // Comes before any file access, so a document without usable digits throws even when the area
    // does not exist.
    const QByteArray file = QFile::encodeName(MemoFileName(document));
    const Descriptor area(openArea(MemoAreaName(path), false));
    if (area.fd < 0)
        return std::nullopt;
    // Without blocking: a FIFO or device planted under a memo's name must not hold the request
    // until a writer turns up; what is not a regular file is refused below before any read.
    const Descriptor memo(::openat(area.fd, file.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (memo.fd < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw Error(QStringLiteral("O memo não pôde ser lido: %1").arg(systemReason(errno)));
    }
    // Asked of the open descriptor, not of the name, so the checks hold for the very file read
    // below even if a save renames another over it.
    struct stat info {};
    if (::fstat(memo.fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw Error(QStringLiteral("O memo não pôde ser lido: não é um arquivo comum."));
    // Our saves give every memo one name; a second one is a hard link someone planted. None at
    // all is a memo a save just replaced while this read had it open: still the whole old memo.
    if (info.st_nlink > 1)
        throw Error(QStringLiteral("O memo não pôde ser lido: o arquivo tem mais de um nome (um link planteado)."));
    // A memo saved under a larger limit is refused here once the limit is lowered.
    if (info.st_size > limits_.maxMemoBytes)
        throw MemoLimitError(QStringLiteral("O memo guardado passa de %1 KB, o máximo deste serviço.")
                                 .arg(limits_.maxMemoBytes / 1024));
    QByteArray content;
    content.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(memo.fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw Error(QStringLiteral("O memo não pôde ser lido: %1").arg(systemReason(errno)));
        }
        if (got == 0)
            break;
        content.append(buffer, qsizetype(got));
    }
    return content;
}

void MemoStore::save(const QString &path, const QString &document, const QByteArray &memo)
{
    // The document and the size are checked before the area is opened, so a refused save creates
    // no folder and uses up none of maxAreas.
    const QString fileName = MemoFileName(document);
    const QByteArray target = QFile::encodeName(fileName);
    if (memo.size() > limits_.maxMemoBytes)
        throw MemoLimitError(QStringLiteral("O memo passa de %1 KB, o máximo deste serviço.").arg(limits_.maxMemoBytes / 1024));
    const QString areaName = MemoAreaName(path);
    int existing = openArea(areaName, false);
    // Known areas skip the mutex. A missing one is looked up again under it, since another save
    // may have created it meanwhile; without the second look that area would be counted twice.
    if (existing < 0) {
        std::lock_guard lock(areasMutex_);
        existing = openArea(areaName, false);
        if (existing < 0) {
            if (areas_ >= limits_.maxAreas)
                throw MemoLimitError(QStringLiteral("Este serviço já guarda memos de %1 caminhos diferentes, o máximo; "
                                                    "nenhum caminho novo é aceito.").arg(limits_.maxAreas));
            existing = openArea(areaName, true);
            // Counted after openArea returned, so a failed creation, which throws, does not use up
            // a place.
            ++areas_;
        }
    }
    const Descriptor area(existing);

    const quint64 nonce = QRandomGenerator::system()->generate64();
    // The leading dot and ".tmp" let removeLeftovers recognize the file; the random part keeps two
    // saves of one memo from sharing it, and O_EXCL refuses a name already there.
    const QByteArray temporary = '.' + target + '.' + QByteArray::number(nonce, 16) + ".tmp";
    int fd = ::openat(area.fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0)
        throw Error(QStringLiteral("Não foi possível salvar o memo: %1").arg(systemReason(errno)));
    bool ok = writeAll(fd, memo.constData(), memo.size());
    int error = ok ? 0 : errno;
    // The data must be on disk before the rename, or a crash could leave the memo's name on an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Replaces the old memo in one step; until here a failure leaves it untouched.
    if (ok && ::renameat(area.fd, temporary.constData(), area.fd, target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(area.fd, temporary.constData(), 0);
        throw Error(QStringLiteral("Não foi possível salvar o memo: %1").arg(systemReason(error)));
    }
    // The rename itself reaches the disk only with the folder.
    ::fsync(area.fd);
}

// Runs from the constructor, before any other thread can have the store, so areas_ needs no mutex
// here.
void MemoStore::removeLeftovers()
{
    DIR *folder = openListing(folderFd_);
    if (!folder)
        return;
    while (const dirent *entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        const Descriptor area(::openat(folderFd_, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (area.fd < 0)
            continue;
        // Any folder not starting with a dot counts, whether or not its files can be listed.
        ++areas_;
        DIR *files = openListing(area.fd);
        if (!files)
            continue;
        while (const dirent *file = ::readdir(files))
            if (isTemporaryName(file->d_name))
                ::unlinkat(area.fd, file->d_name, 0);
        ::closedir(files);
    }
    ::closedir(folder);
}

} // namespace crivex::servers
