// Writes one key of a settings file over and over, alternating between two values,
// until it is killed. The crash-safety test kills it at random moments.

#include "IniFile.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    zettlix::IniFile file(QString::fromLocal8Bit(argv[1]));
    // A long line makes each write take long enough to be interrupted.
    file.writeInteger(u"Ballast", QString(500000, QLatin1Char('b')), 1);
    for (unsigned i = 0;; ++i)
        file.writeInteger(u"Position", u"Left", int(i % 2));
}
