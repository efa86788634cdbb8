#include "platform/system/PartialFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace crivex {

PartialFile::PartialFile(const QString &target) : target_(target), partial_(target + QStringLiteral(".part")) {}

PartialFile::~PartialFile()
{
    if (!moved_)
        QFile::remove(partial_);
}

void PartialFile::replaceTarget()
{
    if (!QFile::exists(partial_) || QFile(partial_).size() <= 0)
        throw FileWriteError(target_, QStringLiteral("o arquivo não pôde ser criado."));
    // rename() replaces the target in one step, where QFile::rename refuses an existing one.
    if (std::rename(QFile::encodeName(partial_).constData(), QFile::encodeName(target_).constData()) != 0)
        throw FileWriteError(target_, QString::fromLocal8Bit(std::strerror(errno)));
    moved_ = true;
}

Error FileWriteError(const QString &path, const QString &reason)
{
    return Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace crivex
