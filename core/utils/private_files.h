#pragma once
// Folders and files of this user that no one else may change: the checks
// the till makes before it trusts what lies in one of its own folders.

#include <QString>

namespace oklavo {

// A folder (not a link to one) of this user that no one else may enter.
// Off Unix: any folder.
bool isPrivateFolder(const QString& path);

// Makes `path` (and the folders above it) exist and `path` a folder of this
// user with mode 0700, when it is missing or already this user's own folder.
// False when something else stands there: a link, another user's folder, a
// file.
bool ensurePrivateFolder(const QString& path);

// Makes the file at `path` one only this user may read or write (mode 0600):
// created so when missing (empty), narrowed when it is this user's regular
// file. False when something else stands there. Off Unix: true.
bool ensurePrivateFile(const QString& path);

// A regular file (not a link, pipe, device or folder) owned by this user,
// not empty and of at most `maxBytes`. Off Unix: a regular file that is not
// a link, within the size.
bool isOwnRegularFile(const QString& path, qint64 maxBytes);

}  // namespace oklavo
