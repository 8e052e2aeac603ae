#pragma once

#include <QLocale>
#include <QProcessEnvironment>
#include <QTranslator>

#include <memory>
#include <vector>

namespace zettlix {

// The interface speaks German, or English where the user's locale asks for it.
enum class UiLanguage
{
    German,
    English,
};

// The language the environment asks for, read as gettext does: the first entry of
// LANGUAGE, unless the locale (LC_ALL, LC_MESSAGES, LANG) is C or POSIX; otherwise the
// locale. English for "en..."; German for everything else.
UiLanguage uiLanguage(const QProcessEnvironment& environment);

// The program's and Qt's own translations for one language, installed in the running
// application for as long as the object lives. Where the system has no locale (C or
// POSIX), dates and numbers follow the interface's German too, not the C locale's English
// month names.
class Translations
{
public:
    explicit Translations(UiLanguage language);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    UiLanguage language() const { return m_language; }

private:
    void install(const QString& name, const QString& folder);

    UiLanguage m_language;
    QLocale m_previousLocale;
    std::vector<std::unique_ptr<QTranslator>> m_installed;
};

} // namespace zettlix
