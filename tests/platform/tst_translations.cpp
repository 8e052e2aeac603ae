/*
 * Checks which interface language uiLanguage() picks from the environment, and that a Translations
 * object makes Qt's own texts appear in that language. Both tests pass in a made-up environment,
 * so the variables of the running process are not consulted for the choice. The second test then
 * opens the context menu of a real line edit and looks for the expected entries in it.
 */
#include "Translations.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

using namespace zettlix;
using namespace Qt::StringLiterals;

// Lets UiLanguage be a column of the test table; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(zettlix::UiLanguage)

namespace {

// Starts empty and inherits nothing. Each text is split at its first equals sign, so "LANG=en_GB"
// gives LANG and en_GB.
QProcessEnvironment environment(const QStringList& assignments)
{
    QProcessEnvironment env;
    for (const QString& assignment : assignments)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    return env;
}

// The texts of the context menu a right click on a line edit opens, in a shown window.
QStringList contextMenuOfALineEdit()
{
    QWidget window;
    auto* edit = new QLineEdit(u"Zettel"_s, &window);
    (new QVBoxLayout(&window))->addWidget(edit);
    window.show();
    // An empty list stands for failure here and below; the caller's check for an entry then fails.
    if (!QTest::qWaitForWindowExposed(&window))
        return {};
    QStringList texts;
    QMenu* menu = nullptr;
    // The click goes to the native window, not to the widget, so that Qt itself turns it into a
    // context menu event. The position is therefore mapped to window coordinates.
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {},
                      edit->mapTo(&window, edit->rect().center()));
    // The menu may appear only after further events, so the top-level widgets are polled; on
    // success, menu points to the visible one.
    const bool opened = QTest::qWaitFor([&menu] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if ((menu = qobject_cast<QMenu*>(top)) && menu->isVisible())
                return true;
        return false;
    });
    if (!opened)
        return {};
    // The shortcut follows a tab and is cut off, while the ampersand of the mnemonic stays, as in
    // the expected "&Copy".
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    menu->close();
    return texts;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void languageFollowsTheLocale_data();
    void languageFollowsTheLocale();
    void qtSpeaksTheInterfacesLanguage_data();
    void qtSpeaksTheInterfacesLanguage();
};

void TestTranslations::languageFollowsTheLocale_data()
{
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<UiLanguage>("language");
    // German is also the fallback for the C locale and for languages without an interface of their
    // own, such as French.
    QTest::newRow("nothing set") << QStringList{} << UiLanguage::German;
    QTest::newRow("German") << QStringList{u"LANG=de_DE.UTF-8"_s} << UiLanguage::German;
    QTest::newRow("C") << QStringList{u"LANG=C.UTF-8"_s} << UiLanguage::German;
    QTest::newRow("French") << QStringList{u"LANG=fr_FR.UTF-8"_s} << UiLanguage::German;
    QTest::newRow("English") << QStringList{u"LANG=en_US.UTF-8"_s} << UiLanguage::English;
    QTest::newRow("British") << QStringList{u"LANG=en_GB"_s} << UiLanguage::English;
    QTest::newRow("LC_ALL over LANG")
        << QStringList{u"LC_ALL=de_DE.UTF-8"_s, u"LANG=en_US.UTF-8"_s} << UiLanguage::German;
    QTest::newRow("LC_MESSAGES over LANG")
        << QStringList{u"LC_MESSAGES=en_US.UTF-8"_s, u"LANG=de_DE.UTF-8"_s} << UiLanguage::English;
    QTest::newRow("LANGUAGE first entry")
        << QStringList{u"LANGUAGE=en:de"_s, u"LANG=de_DE.UTF-8"_s} << UiLanguage::English;
    QTest::newRow("LANGUAGE German first")
        << QStringList{u"LANGUAGE=de:en"_s, u"LANG=en_US.UTF-8"_s} << UiLanguage::German;
    // As gettext: in the C locale LANGUAGE is not consulted.
    QTest::newRow("LANGUAGE under C")
        << QStringList{u"LANGUAGE=en"_s, u"LC_ALL=C.UTF-8"_s} << UiLanguage::German;
}

void TestTranslations::languageFollowsTheLocale()
{
    QFETCH(QStringList, env);
    QFETCH(UiLanguage, language);
    QCOMPARE(uiLanguage(environment(env)), language);
}

void TestTranslations::qtSpeaksTheInterfacesLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("selectAll");
    QTest::newRow("German") << u"de_DE.UTF-8"_s << u"&Kopieren"_s << u"Alles auswählen"_s;
    QTest::newRow("C") << u"C.UTF-8"_s << u"&Kopieren"_s << u"Alles auswählen"_s;
    QTest::newRow("English") << u"en_US.UTF-8"_s << u"&Copy"_s << u"Select All"_s;
}

void TestTranslations::qtSpeaksTheInterfacesLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QString, copy);
    QFETCH(QString, selectAll);
    // Without this file Qt's texts would stay English and the German rows would fail for a reason
    // outside the program.
    if (!QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).exists(u"qtbase_de.qm"_s))
        QSKIP("Qt's German translations are not installed (Debian: qt6-translations-l10n)");
    // A named object, so that it lives while the menu is opened and read.
    const Translations translations(uiLanguage(environment({u"LANG="_s + lang})));
    const QStringList texts = contextMenuOfALineEdit();
    QVERIFY2(texts.contains(copy), qPrintable(texts.join(u", ")));
    QVERIFY2(texts.contains(selectAll), qPrintable(texts.join(u", ")));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
