#pragma once

#include <QString>
#include <QStringList>

namespace zettlix {

// Flags and answers of a message box, as the program's callers pass them.
namespace MessageFlags {
inline constexpr int Ok = 0x00;
inline constexpr int IconError = 0x10;
inline constexpr int IconInformation = 0x40;
} // namespace MessageFlags

inline constexpr int IdOk = 1;

// Shows modal message boxes. The application object owns one; tests replace it with
// one that records the boxes and answers them at once.
class MessageService
{
public:
    virtual ~MessageService() = default;

    // Shows the box and returns when it is closed, with the answer (IdOk).
    virtual int show(const QString& text, const QString& caption, int flags) = 0;
    // Asks a question with answers of its own: the first is the default, Escape and the
    // close box give the last. Returns the position of the answer chosen.
    virtual int ask(const QString& text, const QString& caption, const QStringList& answers) = 0;

    // Closes every box that is open, as at program end.
    virtual void closeAll() {}
};

} // namespace zettlix
