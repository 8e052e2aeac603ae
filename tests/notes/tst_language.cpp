/*
 * Checks that the interface speaks the language of the locale and that the English translation has
 * no gaps. One test runs once per locale row: it picks the language from LANG, opens the notes
 * window on three notes and compares menus, tree, bin headers, dates and messages with that row.
 * In the English row it goes on to search the window and three dialogs for German texts, taken
 * from the same Linguist file that the second test examines. That second test has lupdate bring a
 * copy of the file up to date and looks for entries still unfinished.
 */
#include "AboutBox.h"
#include "Errors.h"
#include "NotesFixture.h"
#include "TEingabeForm.h"
#include "TOptionForm.h"
#include "TopicMarks.h"
#include "Translations.h"
#include "ZettlixFormShared.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSet>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::NotesFixture;

namespace {

// The day is 14, which cannot be a month, so a date shown in the wrong order does not match.
const QDateTime Stamp(QDate(2026, 12, 14), QTime(9, 15, 0));

// Keeps the order of the menu and the ampersands, so comparing the result checks the shortcut
// letters and the sequence as well as the words.
QStringList textsOf(const QList<QAction*>& actions)
{
    QStringList texts;
    for (const QAction* action : actions)
        if (!action->isSeparator())
            texts << action->text();
    return texts;
}

// Every text a user can read in a window and its menus.
QStringList readableTexts(const QWidget& window)
{
    // The title is taken from the window alone; the loop below reads only its children.
    QStringList texts{window.windowTitle()};
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // These three are read for all children, before the chain below picks further texts by the
        // widget's class.
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            texts << group->title();
        else if (const auto* menu = qobject_cast<const QMenu*>(widget))
            texts << menu->title() << textsOf(menu->actions());
        else if (const auto* tabs = qobject_cast<const QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        else if (const auto* grid = qobject_cast<const QTableView*>(widget))
            for (int i = 0; grid->model() && i < grid->model()->columnCount(); ++i)
                texts << grid->model()->headerData(i, Qt::Horizontal).toString();
    }
    // Widgets without a tooltip or description give empty strings. An empty QString equals a null
    // one, so this removes both.
    texts.removeAll(QString());
    return texts;
}

// The German texts the English translation changes, from the Linguist folder.
QStringList germanOnlyTexts()
{
    QFile file(QStringLiteral(ZETTLIX_TS));
    // An unreadable file gives an empty list, which the caller must refuse: a search for no texts
    // would find nothing and pass.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList german;
    QXmlStreamReader xml(&file);
    QString source;
    // readNextStartElement also returns false at each closing tag, so atEnd decides when to stop
    // and the check below skips those tags. Malformed XML ends the loop with what was gathered so
    // far.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (!xml.isStartElement())
            continue;
        // The source text comes before its translation in a message, so it is remembered until the
        // translation is read. A text that is the same in both languages is left out, since
        // finding it in the English window proves nothing.
        if (xml.name() == u"source")
            source = xml.readElementText();
        else if (xml.name() == u"translation" && xml.readElementText() != source)
            german << source;
    }
    return german;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test finds the rows of a test by the suffix _data, so the two slots must be renamed
    // together.
    void interfaceSpeaksTheLocalesLanguage_data();
    void interfaceSpeaksTheLocalesLanguage();
    void linguistFolderIsComplete();
};

void TestLanguage::interfaceSpeaksTheLocalesLanguage_data()
{
    // Each row must stream its values in the order of these columns, and QFETCH must use the same
    // names and types.
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("trayMenu");
    QTest::addColumn<QStringList>("menuBar");
    QTest::addColumn<QStringList>("editMenu");
    QTest::addColumn<QStringList>("binHeaders");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<QString>("date"); // of the bin's rows and the marks' hints alike
    const QStringList germanEdit{u"&Ändern"_s,
                                 u"A&bbrechen"_s,
                                 u"&Löschen"_s,
                                 u"&Wiederherstellen"_s,
                                 u"&Aktualisieren"_s,
                                 u"&Nächste Änderung"_s,
                                 u"&Suchen"_s,
                                 u"Wei&tersuchen"_s,
                                 u"&Rückwärts suchen"_s,
                                 u"&Verlauf ..."_s,
                                 u"Endgültig &gelöschte ..."_s};
    const QStringList germanHeaders{u"Zeitmarke"_s, u"Absender"_s, u"Betref"_s};
    const QString germanTree = u"Zettlix(Offentlich(Plan),Privat(Mein))"_s;
    // C.UTF-8 names no language and expects the same German interface as de_DE.
    for (const QString& lang : {u"de_DE.UTF-8"_s, u"C.UTF-8"_s})
        QTest::newRow(qPrintable(lang))
            << lang << QStringList{u"&Über ..."_s, u"&Beenden"_s}
            << QStringList{u"&Zettlix"_s, u"&Bearbeiten"_s, u"&?"_s} << germanEdit << germanHeaders
            << germanTree << u"14.12.26 09:15:00"_s;
    QTest::newRow("en_US.UTF-8")
        << u"en_US.UTF-8"_s << QStringList{u"&About ..."_s, u"E&xit"_s}
        << QStringList{u"&Zettlix"_s, u"&Edit"_s, u"&?"_s}
        << QStringList{u"&Change"_s,      u"C&ancel"_s,          u"&Delete"_s,
                       u"&Restore"_s,     u"Re&fresh"_s,         u"&Next change"_s,
                       u"F&ind"_s,        u"Find ne&xt"_s,       u"Find &previous"_s,
                       u"&History ..."_s, u"P&urged notes ..."_s}
        << QStringList{u"Time stamp"_s, u"Sender"_s, u"Subject"_s}
        << u"Zettlix(Public(Plan),Private(Mein))"_s << u"14 Dec 2026 09:15:00"_s;
}

void TestLanguage::interfaceSpeaksTheLocalesLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, trayMenu);
    QFETCH(QStringList, menuBar);
    QFETCH(QStringList, editMenu);
    QFETCH(QStringList, binHeaders);
    QFETCH(QString, tree);
    QFETCH(QString, date);
    // The environment starts empty and holds only LANG, so the locale of the machine running the
    // test has no say.
    QProcessEnvironment env;
    env.insert(u"LANG"_s, lang);
    // The row's locale is used only here. Declared before the fixture, this object is destroyed
    // after it and so outlasts the window.
    const Translations translations(uiLanguage(env));

    NotesFixture f;
    // The public note and the user's private one belong in the two branches of the tree; the third
    // goes to no_loe and must appear in the bin only.
    f.addNote(Stamp, u"anna"_s, u"Plan"_s, u"Text"_s, false);
    f.addNote(Stamp.addSecs(1), f.me(), u"Mein"_s, u"Text"_s, true);
    f.addNote(Stamp, u"anna"_s, u"Weg"_s, u"Text"_s, false, u"no_loe"_s);
    f.openWindow();
    TZettlixForm& form = f.form();

    QCOMPARE(textsOf(f.tray().RechtsPopupMenu().actions()), trayMenu);
    QStringList titles;
    for (const QAction* menu : form.menuBar()->actions())
        titles << menu->text();
    QCOMPARE(titles, menuBar);
    QCOMPARE(textsOf(form.BearbeitenMenuItem->actions()), editMenu);
    // A key of a menu chooses one item: two items of one key would only be stepped through.
    for (const QMenu* menu : {form.DateiMenuItem, form.BearbeitenMenuItem, form.HilfeMenuItem}) {
        // Letters are compared in lower case, and a repeated one makes the set smaller than the
        // list. The English edit menu gives c, a, d, r, f, n, i, x, p, h and u: eleven items,
        // eleven keys.
        QStringList keys;
        for (const QString& text : textsOf(menu->actions()))
            if (const qsizetype at = text.indexOf(u'&'); at >= 0 && at + 1 < text.size())
                keys << text.mid(at + 1, 1).toLower();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }
    QCOMPARE(f.treeText(), tree);
    const QAbstractItemModel* bin = form.PapierkorbDBGrid->model();
    for (int column = 0; column < binHeaders.size(); ++column)
        QCOMPARE(bin->headerData(column, Qt::Horizontal).toString(), binHeaders[column]);
    QCOMPARE(bin->data(bin->index(0, 0)).toString(), date);
    // The hint gets the same time as the bin row. Without its last three characters, 14.12.26
    // 09:15:00 becomes 14.12.26 09:15.
    const QString hint = TopicMarks::hintOf({JournalEntry::Kind::Deleted, u"anna"_s, Stamp});
    // A mark keeps its time to the minute, and says no more.
    QVERIFY2(hint.endsWith(date.chopped(3)), qPrintable(hint));

    // What the window adds to a message of the data layer speaks the interface's language.
    const QString kept =
        zettlixform::keptOnClipboard(EDBEngineError::recordChanged(), u"Wörter"_s).message();
    // Only the end is compared, because the message of the error itself comes first.
    QVERIFY2(kept.endsWith(translations.language() == UiLanguage::English
                               ? u"Your text is on the clipboard."_s
                               : u"Ihr Text ist in der Zwischenablage."_s),
             qPrintable(kept));

    // The German rows end here, as German texts are what they should show.
    if (translations.language() != UiLanguage::English)
        return;
    // Nothing German is left in the window, its menus and its dialogs.
    const QStringList german = germanOnlyTexts();
    QVERIFY(!german.isEmpty());
    // The dialogs are never shown; their texts are read as they stand after construction. Declared
    // after the fixture, they are destroyed before the form they are given.
    TEingabeForm newNote(&form);
    TOptionForm options(&form);
    TAboutBox about(&form);
    for (const QWidget* window :
         std::initializer_list<const QWidget*>{&form, &newNote, &options, &about})
        for (const QString& text : readableTexts(*window))
            QVERIFY2(!german.contains(text), qPrintable(window->objectName() + u": "_s + text));
}

// Every text the source puts through the translation functions has its English
// translation: the Linguist folder, brought up to date with today's source, has nothing
// left to translate.
void TestLanguage::linguistFolderIsComplete()
{
    // lupdate rewrites the file it is given, so it works on a copy that disappears with the
    // directory.
    QTemporaryDir dir;
    const QString copy = dir.filePath(u"zettlix_en.ts"_s);
    QVERIFY(QFile::copy(QStringLiteral(ZETTLIX_TS), copy));
    QProcess lupdate;
    lupdate.start(QStringLiteral(ZETTLIX_LUPDATE),
                  {u"-silent"_s, u"-no-obsolete"_s, u"-locations"_s, u"none"_s,
                   QStringLiteral(ZETTLIX_SOURCES), u"-ts"_s, copy});
    // Also false when lupdate could not be started, so a missing tool fails the test here.
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ts = file.readAll();
    // lupdate enters a text new to the file as unfinished, so one such mark means that a text in
    // the source still lacks its translation.
    QVERIFY2(!ts.contains("type=\"unfinished\""),
             "texts without translation: run scripts/update-translations and translate them");
}

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
