#pragma once

#include "platform/system/Errors.h"

#include <QString>

namespace crivex {

// A file written beside its place ("<target>.part") and moved over the target only once whole,
// so a failed write keeps what was there. The partial file goes with this object unless it was
// moved.
class PartialFile {
public:
    explicit PartialFile(const QString &target);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    const QString &path() const { return partial_; }
    // Moves the partial file over the target; an Error naming the target when it cannot.
    void replaceTarget();

private:
    QString target_;
    QString partial_;
    bool moved_ = false;
};

// "Não foi possível gravar o arquivo "PATH": reason".
Error FileWriteError(const QString &path, const QString &reason);

} // namespace crivex
