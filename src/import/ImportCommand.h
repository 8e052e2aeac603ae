#pragma once

#include <QStringList>

class QTextStream;

namespace zettlix {

// zettlix-import: the command line around NoteImport. Reads its options, opens the
// database behind the alias "Zettlix", shows progress on a terminal and prints the
// report.
class ImportCommand
{
public:
    struct Streams
    {
        QTextStream& out;
        QTextStream& err;
        bool terminal = false; // err is a terminal: progress lines go there
    };

    // The arguments as main() has them (the first is the program's name); returns the
    // status to end with: 0 done, 1 nothing or not everything written, 2 a usage error.
    static int run(const QStringList& arguments, Streams streams);
};

} // namespace zettlix
