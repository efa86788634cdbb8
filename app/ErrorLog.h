#pragma once

#include <QDateTime>
#include <QString>

namespace crivex {

// The error log: "ZELError.log" in the host folder.
QString ErrorLogPath();

// Appends one entry to the error log: a new file starts with a line of equals signs, later
// entries with a line of hyphens between empty lines; then the date and time, the error's
// kind, its description, the focused control and the module, one line each, and an empty
// line. Lines end in CR LF, also the lines inside a text of several lines. Any failure (folder not writable, file locked) is swallowed: the
// caller goes on to show its message.
void WriteErrorLog(const QString &description, const QString &errorKind, const QString &module,
                   const QString &focusName) noexcept;

// The same entry appended to a given file at a given time; false when it could not be written.
bool AppendErrorLogEntry(const QString &path, const QDateTime &when, const QString &description,
                         const QString &errorKind, const QString &module,
                         const QString &focusName) noexcept;

} // namespace crivex
