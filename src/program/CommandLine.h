#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace zettlix {

// The program's command line, read before anything needs a display: --help and
// --version are answered at once, anything else unknown is refused. Qt's own -platform
// and -display pass through to it.
class CommandLine
{
public:
    // The status to end with at once, with what was printed; nothing when the program is
    // to run.
    static std::optional<int> answer(const QStringList& arguments);
};

} // namespace zettlix
