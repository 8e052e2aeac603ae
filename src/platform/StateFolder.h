#pragma once

#include "PlainFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <initializer_list>

namespace zettlix {

// The user's state folder, $XDG_STATE_HOME/zettlix (~/.local/state/zettlix): what Zettlix
// remembers of the user's work between runs. It holds what only the user may read (which
// notes they looked at, the words of an unsaved edit), so the folder is the user's alone
// (0700) and so is every file in it (0600), whatever the umask.
class StateFolder
{
public:
    static QString path();
    static QString filePath(const QString& name);

    // A plain file of at most `largest` bytes, read without waiting.
    static PlainFile read(const QString& name, qint64 largest);
    // Written whole or not at all. Makes the folder, and closes one that an older Zettlix
    // left open to others. Returns an empty text, or what went wrong.
    static QString write(const QString& name, const QByteArray& content);
    // The same, of parts written one after the other: a large part is not copied.
    static QString write(const QString& name, std::initializer_list<QByteArrayView> parts);
    static void remove(const QString& name);
    // Something at the name that is no state of ours (a pipe, a folder, a file of
    // monstrous size) is moved out of the way, and a message says where.
    static void setAside(const QString& name, const QString& why);

private:
    static QString makeFolder();
};

} // namespace zettlix
