#include "IndexBacklog.h"
#include "NotesFixture.h"
#include "TestDatabase.h"
#include "TreeSearch.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// Searching the notes from the field above the tree, by keys, while others write.
class TestSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typingFiltersTheTree_data();
    void typingFiltersTheTree();
    void enterAndF3GoThroughTheNotesFound();
    void escapeBringsTheWholeTreeBack();
    void theWordsMarkedAreBounded();
    void theSearchStaysThroughCommandsAndOthersWrites();
    void manyNotesWrittenAtOnceAreIndexedFirst();

private:
    void type(const QString& text) const;
    QString filteredTree() const;

    std::unique_ptr<NotesFixture> f;
    std::shared_ptr<Session> m_bert;
};

namespace {

const QString Columns = uR"("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")"_s;
// Long enough for a loaded machine; a result comes within milliseconds otherwise.
constexpr int Patience = 20000;

QString note(const QString& stamp, const QString& sender, const QString& subject,
             const QString& text, bool isPrivate)
{
    return uR"(INSERT INTO notiz (%1) VALUES ('%2', '%3', '%4', '%5', %6))"_s.arg(
        Columns, stamp, sender, subject, text, isPrivate ? u"TRUE"_s : u"FALSE"_s);
}

// Keys as typed, umlauts too, which QTest::keyClicks knows no key of.
void typeKeys(QWidget* widget, const QString& text)
{
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80)
            QTest::keyClick(widget, letter.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
    }
}

} // namespace

void TestSearch::init()
{
    f = std::make_unique<NotesFixture>(NotesFixture::Database::Shared);
    m_bert = f->openAs(u"bert"_s);
    TestDatabase::writeAsProgram(
        *m_bert,
        {note(u"2026-12-14 09:00:01"_s, u"bert"_s, u"Einkaufsliste"_s, u"Käse, Brot und Milch"_s,
              false),
         note(u"2026-12-14 09:00:02"_s, u"bert"_s, u"Straße"_s, u"Die Hauptstraße ist gesperrt"_s,
              false),
         note(u"2026-12-14 09:00:03"_s, u"bert"_s, u"Kuchen"_s, u"Käsekuchen für Freitag"_s, false),
         note(u"2026-12-14 09:00:04"_s, u"bert"_s, u"Berts Geheimnis"_s, u"Tagebuch"_s, true)});
    f->addNote(QDateTime(QDate(2026, 12, 14), QTime(9, 0, 5)), f->me(), u"Mein Geheimnis"_s,
               u"Tagebuch, Käse"_s, true);
    f->openWindow();
}

void TestSearch::cleanup()
{
    m_bert.reset();
    f.reset();
}

void TestSearch::type(const QString& text) const
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), f->form().SuchenEdit);
    typeKeys(f->form().SuchenEdit, text);
}

QString TestSearch::filteredTree() const
{
    return f->form().TrefferLabel->isVisible()
               ? f->treeText() + u" "_s + f->form().TrefferLabel->text()
               : f->treeText();
}

void TestSearch::typingFiltersTheTree_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("tree");
    QTest::newRow("umlaut left out")
        << u"kase"_s
        << u"Zettlix(Offentlich(Einkaufsliste,Kuchen),Privat(Mein Geheimnis)) 3 Treffer"_s;
    QTest::newRow("every word") << u"käse brot"_s
                                << u"Zettlix(Offentlich(Einkaufsliste)) 1 Treffer"_s;
    QTest::newRow("ss for ß") << u"STRASSE"_s << u"Zettlix(Offentlich(Straße)) 1 Treffer"_s;
    QTest::newRow("own private only")
        << u"geheimnis"_s << u"Zettlix(Privat(Mein Geheimnis)) 1 Treffer"_s;
    QTest::newRow("the sender") << u"bert"_s
                                << u"Zettlix(Offentlich(Einkaufsliste,Kuchen,Straße)) 3 Treffer"_s;
    QTest::newRow("nothing found") << u"kaffee"_s << u"Zettlix Keine Treffer"_s;
    QTest::newRow("signs of SQL") << u"'%_\"x"_s << u"Zettlix Keine Treffer"_s;
    QTest::newRow("two letters wait for a third")
        << u"ge"_s
        << u"Zettlix(Offentlich(Einkaufsliste,Kuchen,Straße),Privat(Mein Geheimnis)) Ab 3 Zeichen wird gesucht"_s;
    QTest::newRow("with a third") << u"ge ges"_s << u"Zettlix(Offentlich(Straße)) 1 Treffer"_s;
    QTest::newRow("blanks only")
        << u"   "_s << u"Zettlix(Offentlich(Einkaufsliste,Kuchen,Straße),Privat(Mein Geheimnis))"_s;
}

// Each key searches; what shows is the search of all that was typed.
void TestSearch::typingFiltersTheTree()
{
    QFETCH(QString, typed);
    QFETCH(QString, tree);
    type(typed);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), tree, Patience);
    QCOMPARE(QApplication::focusWidget(), f->form().SuchenEdit);
}

void TestSearch::enterAndF3GoThroughTheNotesFound()
{
    type(u"käse"_s);
    QTRY_COMPARE_WITH_TIMEOUT(f->form().TrefferLabel->text(), u"3 Treffer"_s, Patience);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_Return);
    QCOMPARE(f->currentCaption(), u"Einkaufsliste"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Käse, Brot und Milch"_s);
    // The word found is marked in the text, as typed or not.
    const QList<QTextEdit::ExtraSelection> marks = f->form().NotizMemo->extraSelections();
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.front().cursor.selectedText(), u"Käse"_s);
    QCOMPARE(QApplication::focusWidget(), f->form().SuchenEdit);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F3);
    QCOMPARE(f->currentCaption(), u"Kuchen"_s);
    QCOMPARE(f->form().NotizMemo->extraSelections().size(), 1);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F3);
    QCOMPARE(f->currentCaption(), u"Mein Geheimnis"_s);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F3);
    QCOMPARE(f->currentCaption(), u"Einkaufsliste"_s);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(f->currentCaption(), u"Mein Geheimnis"_s);
    // From the tree, too.
    f->form().TopicsTreeView->setFocus();
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(f->currentCaption(), u"Kuchen"_s);
}

void TestSearch::escapeBringsTheWholeTreeBack()
{
    const QString whole = f->treeText();
    type(u"kuchen"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), u"Zettlix(Offentlich(Kuchen)) 1 Treffer"_s, Patience);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_Return);
    QCOMPARE(f->currentCaption(), u"Kuchen"_s);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_Escape);
    QCOMPARE(f->treeText(), whole);
    QVERIFY(!f->form().SuchenEdit->isVisible());
    QVERIFY(!f->form().TrefferLabel->isVisible());
    QCOMPARE(QApplication::focusWidget(), f->form().TopicsTreeView);
    // The note found stays chosen, and its text unmarked.
    QCOMPARE(f->currentCaption(), u"Kuchen"_s);
    QVERIFY(f->form().NotizMemo->extraSelections().isEmpty());
    // An emptied field does the same, and the field stays.
    type(u"kuchen"_s);
    QTRY_COMPARE_WITH_TIMEOUT(f->form().TrefferLabel->text(), u"1 Treffer"_s, Patience);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(f->form().SuchenEdit, Qt::Key_Backspace);
    QCOMPARE(f->treeText(), whole);
    QVERIFY(f->form().SuchenEdit->isVisible());
}

// A note that holds the word thousands of times is shown at once, its first words marked.
void TestSearch::theWordsMarkedAreBounded()
{
    TestDatabase::writeAsProgram(*m_bert, {note(u"2026-12-15 11:00:00"_s, u"bert"_s, u"Oft"_s,
                                                QStringList(20000, u"aaa"_s).join(u' '), false)});
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F5);
    type(u"aaa"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), u"Zettlix(Offentlich(Oft)) 1 Treffer"_s, Patience);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_Return);
    QCOMPARE(f->currentCaption(), u"Oft"_s);
    QCOMPARE(f->form().NotizMemo->extraSelections().size(), TreeSearch::MostMarks);
}

// The tree stays filtered through a save, F5, and notes others write meanwhile; the
// commands act on the note chosen in it.
void TestSearch::theSearchStaysThroughCommandsAndOthersWrites()
{
    type(u"kuchen"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), u"Zettlix(Offentlich(Kuchen)) 1 Treffer"_s, Patience);
    TestDatabase::writeAsProgram(
        *m_bert, {note(u"2026-12-15 10:00:00"_s, u"bert"_s, u"Rezept"_s, u"Apfelkuchen"_s, false),
                  note(u"2026-12-15 10:00:01"_s, u"bert"_s, u"Andere"_s, u"Brot"_s, false),
                  uR"(UPDATE notiz SET "Notiz" = 'Brot' WHERE "Betref" = 'Einkaufsliste')"_s});
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F5);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), u"Zettlix(Offentlich(Kuchen,Rezept)) 2 Treffer"_s,
                              Patience);
    // The index takes in what others wrote as the user searches, and is then idle.
    if (!TestDatabase::isPostgres())
        QTRY_COMPARE_WITH_TIMEOUT(IndexBacklog::size(f->session()), 0, Patience);
    // F8 goes through the marks of the notes found (all of bert's), and of no other.
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F8);
    QCOMPARE(f->currentCaption(), u"Kuchen"_s);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F8);
    QCOMPARE(f->currentCaption(), u"Rezept"_s);
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_F8);
    QCOMPARE(f->currentCaption(), u"Rezept"_s);
    // Ändern and Speichern on the note found: saved, and still found.
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_Return);
    QCOMPARE(f->currentCaption(), u"Kuchen"_s);
    f->click(f->form().AendernButton);
    QTest::keyClick(f->form().NotizMemo, Qt::Key_End, Qt::ControlModifier);
    typeKeys(f->form().NotizMemo, u" und Sonntag"_s);
    QTest::keyClick(f->form().NotizMemo, Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), u"Zettlix(Offentlich(Kuchen,Rezept)) 2 Treffer"_s,
                              Patience);
    QSqlQuery query =
        f->session().prepare(uR"(SELECT "Notiz" FROM notiz WHERE "Betref" = 'Kuchen')"_s);
    f->session().exec(query);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), u"Käsekuchen für Freitag und Sonntag"_s);
    // The whole tree again, with the marks the search left out.
    QTest::keyClick(f->form().SuchenEdit, Qt::Key_Escape);
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F8);
    QVERIFY2(
        (QStringList{u"Andere"_s, u"Einkaufsliste"_s, u"Straße"_s}.contains(f->currentCaption())),
        qPrintable(f->currentCaption()));
}

// After an import, the first Ctrl+F takes the notes written into the index before it
// searches: with progress, not a key at a time.
void TestSearch::manyNotesWrittenAtOnceAreIndexedFirst()
{
    type(u"kase"_s);
    QTRY_VERIFY_WITH_TIMEOUT(filteredTree().endsWith(u"3 Treffer"_s), Patience);
    f->closeWindow();
    // What the search took in meanwhile, as it goes, is no matter here.
    IndexBacklog::catchUp(f->session());
    const qint64 written = IndexBacklog::Batch + 100;
    const QString stamp = TestDatabase::isPostgres()
                              ? u"TIMESTAMP '2026-12-15' + make_interval(secs => i)"_s
                              : u"'2026-12-15 ' || time(i, 'unixepoch')"_s;
    TestDatabase::writeAsProgram(
        *m_bert, {uR"(WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < %1)
             INSERT INTO notiz (%2) SELECT %3, 'bert', 'Import ' || i, 'Eingelesen ' || i,
                 FALSE FROM c)"_s.arg(written)
                      .arg(Columns, stamp)});
    f->openWindow();
    QCOMPARE(IndexBacklog::size(f->session()), written);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(IndexBacklog::size(f->session()), 0);
    typeKeys(f->form().SuchenEdit, u"eingelesen 2050"_s);
    QTRY_COMPARE_WITH_TIMEOUT(filteredTree(), u"Zettlix(Offentlich(Import 2050)) 1 Treffer"_s,
                              Patience);
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
