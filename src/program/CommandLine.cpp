/*
 * Turns the arguments into an exit status, or into nothing when the program is to go on. Arguments
 * that do not parse, or that hold a positional one, give 2 and a hint on stderr. Only a line
 * accepted whole gets as far as help and version, which print to stdout and give 0.
 */
#include "CommandLine.h"

#include "Version.h"

#include <QCommandLineParser>

#include <cstdio>

namespace zettlix {

std::optional<int> CommandLine::answer(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shared notes for a workgroup, in the notification area. Without "
                       "options, Zettlix starts and shows its icon; a second start of the same "
                       "user on the same display opens the running copy's notes window."));
    // By default a single dash starts a cluster of one-letter options, and -platform would be read
    // as -p, -l, -a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    // Declared with a value, so that in "-platform xcb" the word xcb belongs to the option and is
    // not refused as a positional argument.
    for (const char* qtOption : {"platform", "display"}) {
        QCommandLineOption passed(QLatin1String(qtOption), QString(), QStringLiteral("value"));
        passed.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passed);
    }
    const QString name = QStringLiteral("zettlix");
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        // Kept only when a stray argument is the sole trouble; an unknown option, then the
        // parser's own error text, goes before it.
        QString problem =
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().value(0));
        if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty()) {
            // As it was typed, dashes and all.
            QString typed = unknown.front();
            for (const QString& argument : arguments.mid(1))
                if (argument.startsWith(u'-') && argument.section(u'=', 0, 0).remove(u'-') == typed)
                    typed = argument.section(u'=', 0, 0);
            problem = QStringLiteral("unknown option '%1'").arg(typed);
        } else if (!parser.errorText().isEmpty()) {
            problem = parser.errorText();
        }
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(name), qPrintable(problem),
                     qPrintable(name));
        return 2;
    }
    if (parser.isSet(help)) {
        // No application object exists yet to give a name, so the parser's placeholder is replaced
        // here.
        std::printf(
            "%s", qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), name)));
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(name), ZettlixVersion);
        return 0;
    }
    return std::nullopt;
}

} // namespace zettlix
