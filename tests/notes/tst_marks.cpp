#include "NotesFixture.h"
#include "TestDatabase.h"

#include <QAccessible>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// The notes window marks what other users changed since the user last looked.
class TestMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void othersChangesAreMarkedUntilLookedAt();
    void marksAreReadByKeys();

private:
    QStringList marked() const;
    void refreshByKey() const;

    std::unique_ptr<NotesFixture> f;
    std::shared_ptr<Session> m_anna;
};

namespace {

const QString Columns = uR"("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")"_s;

// Writes as another user's program does.
void write(Session& session, const QStringList& statements)
{
    TestDatabase::writeAsProgram(session, statements);
}

void write(Session& session, const QString& sql)
{
    write(session, QStringList{sql});
}

} // namespace

void TestMarks::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    f = std::make_unique<NotesFixture>(NotesFixture::Database::Shared);
    m_anna = f->openAs(u"anna"_s);
    write(*m_anna,
          uR"(INSERT INTO notiz (%1) VALUES ('2026-12-14 09:00:00', 'anna', 'Alt', 'a', FALSE))"_s
              .arg(Columns));
    f->openWindow();
}

void TestMarks::cleanup()
{
    m_anna.reset();
    f.reset();
}

namespace {

void collectMarked(const QModelIndex& node, QStringList& result)
{
    if (node.data(Qt::FontRole).value<QFont>().bold())
        result << node.data().toString() + u": "_s + node.data(Qt::ToolTipRole).toString();
    for (int i = 0; i < node.model()->rowCount(node); ++i)
        collectMarked(node.model()->index(i, 0, node), result);
}

bool bold(const QModelIndex& node)
{
    return node.data(Qt::FontRole).value<QFont>().bold();
}

} // namespace

// The captions of the bold nodes, with their hints.
QStringList TestMarks::marked() const
{
    QStringList result;
    collectMarked(f->form().TopicsTreeView->model()->index(0, 0), result);
    return result;
}

void TestMarks::refreshByKey() const
{
    f->clickNode(u"Zettlix"_s);
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F5);
}

void TestMarks::othersChangesAreMarkedUntilLookedAt()
{
    // The program watches from its start: anna's note of after it is marked already.
    QCOMPARE(marked().size(), 1);
    QVERIFY2(marked().front().startsWith(u"Alt: neu von anna am "_s), qPrintable(marked().front()));
    QLabel* count = f->form().MarksLabel;
    QCOMPARE(count->text(), u"1 Notiz von anderen geändert"_s);
    f->clickNode(u"Alt"_s);
    QCOMPARE(marked(), QStringList());
    QVERIFY(!count->isVisible());

    write(*m_anna,
          uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Neu', 'n', FALSE))"_s
              .arg(Columns));
    write(*m_anna, uR"(UPDATE notiz SET "Notiz" = 'b' WHERE "Betref" = 'Alt')"_s);
    // The user's own note, and another program's (the sqlite3 shell, or psql as the
    // administrator).
    write(f->session(),
          uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:01:00', '%2', 'Meins', 'm', FALSE))"_s
              .arg(Columns, f->me()));
    f->database().runForeignSql(
        uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:02:00', 'bert', 'Fremd', 'f', FALSE))"_s
            .arg(Columns));
    const QString foreign = TestDatabase::isPostgres() ? u"postgres"_s : u"unbekannt"_s;
    refreshByKey();

    const QString today = QDateTime::currentDateTime().toString(u"dd.MM.yy"_s);
    const QStringList shown = marked();
    QCOMPARE(shown.size(), 3);
    QVERIFY2(shown[0].startsWith(u"Alt: geändert von anna am "_s + today), qPrintable(shown[0]));
    QVERIFY2(shown[1].startsWith(u"Fremd: neu von %1 am "_s.arg(foreign) + today),
             qPrintable(shown[1]));
    QVERIFY2(shown[2].startsWith(u"Neu: neu von anna am "_s + today), qPrintable(shown[2]));
    QVERIFY(count->isVisible());
    QCOMPARE(count->text(), u"3 Notizen von anderen geändert"_s);

    // The hint shows in the status bar when the mouse rests on the note.
    QTreeView* tree = f->form().TopicsTreeView;
    QTest::mouseMove(tree->viewport(), tree->visualRect(f->node(u"Neu"_s)).center());
    QTRY_VERIFY(f->form().HilfeStatusBar->currentMessage().startsWith(u"neu von anna am "_s));

    // Looking at a note clears its mark.
    f->clickNode(u"Neu"_s);
    QCOMPARE(marked().size(), 2);
    QVERIFY(!bold(f->node(u"Neu"_s)));
    QCOMPARE(count->text(), u"2 Notizen von anderen geändert"_s);

    // For good: after closing and opening the window, which reads what was seen anew.
    f->closeWindow();
    f->openWindow();
    QCOMPARE(marked().size(), 2);
    QVERIFY(!bold(f->node(u"Neu"_s)));
    f->clickNode(u"Alt"_s);
    f->clickNode(u"Fremd"_s);
    QCOMPARE(marked(), QStringList());
    QVERIFY(!f->form().MarksLabel->isVisible());

    // A note another user deleted is marked in the bin, where it now is.
    write(*m_anna,
          {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE "Betref" = 'Neu')"_s.arg(Columns),
           uR"(DELETE FROM notiz WHERE "Betref" = 'Neu')"_s});
    // The bin reads its rows when the window opens.
    f->closeWindow();
    f->openWindow();
    QTabBar* tabs = f->form().ZettlixPageControl->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    const QAbstractItemModel* bin = f->form().PapierkorbDBGrid->model();
    QCOMPARE(bin->rowCount(), 1);
    QVERIFY(bin->data(bin->index(0, 2), Qt::FontRole).value<QFont>().bold());
    QVERIFY2(bin->data(bin->index(0, 2), Qt::ToolTipRole)
                 .toString()
                 .startsWith(u"gelöscht von anna am "_s + today),
             qPrintable(bin->data(bin->index(0, 2), Qt::ToolTipRole).toString()));
    QCOMPARE(f->form().MarksLabel->text(), u"1 Notiz von anderen geändert"_s);
    f->clickBinRow(0);
    QVERIFY(!bin->data(bin->index(0, 2), Qt::FontRole).value<QFont>().bold());
    QVERIFY(!f->form().MarksLabel->isVisible());

    // anna restores it and renames the user's own note: both are marked in the tree.
    write(*m_anna,
          {uR"(INSERT INTO notiz (%1) SELECT %1 FROM no_loe WHERE "Betref" = 'Neu')"_s.arg(Columns),
           uR"(DELETE FROM no_loe WHERE "Betref" = 'Neu')"_s});
    write(*m_anna, uR"(UPDATE notiz SET "Betref" = 'Umbenannt' WHERE "Betref" = 'Meins')"_s);
    f->closeWindow();
    f->openWindow();
    const QStringList last = marked();
    QCOMPARE(last.size(), 2);
    QVERIFY2(last[0].startsWith(u"Neu: wiederhergestellt von anna am "_s), qPrintable(last[0]));
    QVERIFY2(last[1].startsWith(u"Umbenannt: geändert von anna am "_s), qPrintable(last[1]));
}

// A user without a mouse hears the marks: F8 goes from one marked note to the next, and
// the hint of who changed the note stays the row's description, and shows in the status
// bar, after the look that cleared its mark.
void TestMarks::marksAreReadByKeys()
{
    write(*m_anna,
          uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Neu', 'n', FALSE))"_s
              .arg(Columns));
    refreshByKey();
    QCOMPARE(marked().size(), 2);
    TZettlixForm& form = f->form();
    QTreeView* tree = form.TopicsTreeView;
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(tree);
    const auto focusedCell = [reader] {
        QAccessibleInterface* cell = reader->focusChild();
        return cell ? cell->text(QAccessible::Name) + u": "_s + cell->text(QAccessible::Description)
                    : QString();
    };
    // The count is reached by Tab.
    QLabel* count = form.MarksLabel;
    for (int i = 0; i < 8 && !count->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(count->hasFocus());
    QCOMPARE(QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name),
             u"2 Notizen von anderen geändert"_s);

    QStringList heard;
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
        QTRY_VERIFY(tree->hasFocus());
        heard << focusedCell();
        QVERIFY2(form.HilfeStatusBar->currentMessage().startsWith(u"neu von anna am "_s),
                 qPrintable(form.HilfeStatusBar->currentMessage()));
    }
    QCOMPARE(heard.size(), 2);
    QVERIFY2(heard[0].startsWith(u"Alt: neu von anna am "_s), qPrintable(heard[0]));
    QVERIFY2(heard[1].startsWith(u"Neu: neu von anna am "_s), qPrintable(heard[1]));
    QCOMPARE(marked(), QStringList());
    QVERIFY(!count->isVisible());
    QTest::keyClick(tree, Qt::Key_F8);
    QCOMPARE(form.HilfeStatusBar->currentMessage(), u"Keine Notiz ist von anderen geändert."_s);
    QCOMPARE(f->currentCaption(), u"Neu"_s);

    // In the bin, the same key goes to what others deleted.
    write(*m_anna,
          {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE "Betref" = 'Alt')"_s.arg(Columns),
           uR"(DELETE FROM notiz WHERE "Betref" = 'Alt')"_s});
    f->closeWindow();
    f->openWindow();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(f->form().ZettlixPageControl->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F8);
    QTableView* grid = f->form().PapierkorbDBGrid;
    QTRY_VERIFY(grid->hasFocus());
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(grid)->focusChild();
    QVERIFY(cell);
    QVERIFY2(cell->text(QAccessible::Description).startsWith(u"gelöscht von anna am "_s),
             qPrintable(cell->text(QAccessible::Description)));
    QVERIFY(!f->form().MarksLabel->isVisible());
}

QTEST_MAIN(TestMarks)
#include "tst_marks.moc"
