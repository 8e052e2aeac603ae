#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace zettlix {

namespace {

bool isPlainC(const QString& locale)
{
    return locale.isEmpty() || locale == u"C" || locale.startsWith(u"C.") || locale == u"POSIX";
}

} // namespace

UiLanguage uiLanguage(const QProcessEnvironment& environment)
{
    QString locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = environment.value(QLatin1String(name));
        if (!locale.isEmpty())
            break;
    }
    QString wanted = locale;
    if (!isPlainC(locale)) {
        const QString first = environment.value(QStringLiteral("LANGUAGE")).section(u':', 0, 0);
        if (!first.isEmpty())
            wanted = first;
    }
    return wanted.startsWith(u"en") ? UiLanguage::English : UiLanguage::German;
}

Translations::Translations(UiLanguage language) : m_language(language)
{
    if (language == UiLanguage::English) {
        // Qt speaks English already; only the program's own texts need translating.
        install(QStringLiteral("zettlix_en"), QStringLiteral(":/i18n"));
    } else {
        // The program's texts are German as written; Qt's standard menus, buttons and
        // messages become German too, where the system has Qt's translations.
        install(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (QLocale::system().language() == QLocale::C)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
}

Translations::~Translations()
{
    QLocale::setDefault(m_previousLocale);
    for (const auto& translator : m_installed)
        QCoreApplication::removeTranslator(translator.get());
}

void Translations::install(const QString& name, const QString& folder)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(name, folder))
        return;
    if (QCoreApplication::installTranslator(translator.get()))
        m_installed.push_back(std::move(translator));
}

} // namespace zettlix
