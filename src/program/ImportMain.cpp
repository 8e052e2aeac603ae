// zettlix-import: brings the old program's shared tables into the note database.
#include "ImportCommand.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return zettlix::ImportCommand::run(QCoreApplication::arguments(),
                                       {out, err, isatty(STDERR_FILENO) == 1});
}
