#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace crivex {

class FbAttachment;

// Branch attachments kept open between loads, when the ini's "KeepBranchAttachments" (section
// "General", minutes) asks for it: a branch load then finds its attachment made already and saves
// the attach (the login's round trips, and the server's opening of the database when nothing else
// holds it open). A kept attachment is checked alive before it is used again; one left unused for
// the minutes set is closed at the next take or keep, and all are closed when the plug-in's
// window closes (closeAll).
// Because the login happened when the attachment was made, a password changed on the server
// since is seen only when an attachment is made again.
namespace KeptAttachments {

// What an attachment was made with; only one made with all of it is used again.
struct Key {
    QString connectionString;
    QString user;
    QString password;
    QString role;
    bool operator==(const Key &other) const = default;
};

// The minutes of the setting as a duration; zero (the default) keeps nothing.
std::chrono::seconds KeepSetting();

// A kept attachment for the key that still answers, or none. Any thread.
std::unique_ptr<FbAttachment> take(const Key &key);
// Keeps the attachment (nothing open on it) for the time given. Any thread.
void keep(Key key, std::unique_ptr<FbAttachment> attachment, std::chrono::seconds idle);
// Closes every kept attachment.
void closeAll() noexcept;

} // namespace KeptAttachments

} // namespace crivex
