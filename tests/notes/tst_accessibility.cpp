/*
 * Drives the shown notes window with synthetic keys and queries its accessibility interface,
 * checking where the focus goes, how it is drawn and what names are read out. init() builds a new
 * fixture with two notes and two bin rows for each test row, and cleanup() destroys it, so changes
 * made by one row don't reach the next. Most keys go to whichever widget holds the focus at that
 * moment, and the result is polled where it may arrive through the event loop. The data tables
 * name the window's parts by short strings, which part() turns into widgets.
 */
#include "FocusStyle.h"
#include "NotesFixture.h"
#include "TEingabeForm.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// The notes window by keyboard alone, and as a screen reader reads it.
class TestAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void theKeysActInTheTreeFromTheStart();
    void keysLeaveEveryPartAndSwitchPages_data();
    void keysLeaveEveryPartAndSwitchPages();
    void focusIsVisible_data();
    void focusIsVisible();
    void binCellsAreReadAsWords();
    void newNoteFieldsAreNamedByTheirLabels();
    void tabLeavesTheRenameEditor();

private:
    QWidget* part(const QString& name) const;
    void goToBin() const;

    std::unique_ptr<NotesFixture> f;
};

namespace {

const QDateTime Stamp(QDate(2026, 12, 14), QTime(9, 15, 0));

// Looked up anew at each call, because the keys under test move the focus; null while no widget of
// the program has it.
QWidget* focused()
{
    return QApplication::focusWidget();
}

// How much of a widget's outer two pixels, top and bottom, is in the selection colour.
double framedShare(QWidget* widget)
{
    // The active group's colour serves as reference in both measurements, even after the widget
    // has lost the focus.
    const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
    const QImage picture = widget->grab().toImage();
    int coloured = 0;
    int all = 0;
    // Rows 0 and 1 and the last two are sampled over the full width: a picture 100 pixels wide
    // gives 400 samples, so 40 coloured ones give 0.1.
    for (int x = 0; x < picture.width(); ++x)
        for (int y : {0, 1, picture.height() - 2, picture.height() - 1}) {
            ++all;
            // The match is exact: a blended pixel counts as uncoloured.
            coloured += picture.pixelColor(x, y) == highlight;
        }
    // An empty picture gives 0/0, which is NaN and fails both comparisons in checkFocusFrame().
    return double(coloured) / all;
}

// The focus shows as a frame in the selection colour all round, and goes with it.
void checkFocusFrame(QWidget* widget)
{
    // The focus comes with the reason a Tab press carries, so a style that marks keyboard focus
    // alone is covered too. A failed check returns from this helper, not from the test that called
    // it.
    widget->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focused(), widget);
    QVERIFY2(framedShare(widget) > 0.9, qPrintable(QString::number(framedShare(widget))));
    widget->clearFocus();
    QTRY_VERIFY(!widget->hasFocus());
    QVERIFY2(framedShare(widget) < 0.5, qPrintable(QString::number(framedShare(widget))));
}

} // namespace

void TestAccessibility::init()
{
    // Set before the fixture is built, so that what it creates finds the German locale as default
    // whatever the machine's settings.
    QLocale::setDefault(QLocale(u"de_DE"_s));
    f = std::make_unique<NotesFixture>();
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot"_s, false);
    f->addNote(Stamp.addSecs(60), f->me(), u"Urlaub"_s, u"Meer"_s, true);
    // The two bin rows differ in what binCellsAreReadAsWords() compares: one is private and has a
    // text, the other is public and has none.
    f->addNote(Stamp, f->me(), u"Alt"_s, u"Ein alter Text"_s, true, u"no_loe"_s);
    f->addNote(Stamp.addSecs(1), u"bert"_s, u"Leer"_s, QString(), false, u"no_loe"_s);
    f->openWindow();
}

void TestAccessibility::cleanup()
{
    // Assigning in init() alone would build the new fixture before destroying the old one; with
    // the reset here two never exist at once.
    f.reset();
}

// A name other than "tree", "text" or "grid" gives the tab bar, so a misspelt name in a data table
// is not reported here.
QWidget* TestAccessibility::part(const QString& name) const
{
    TZettlixForm& w = f->form();
    if (name == u"tree")
        return w.TopicsTreeView;
    if (name == u"text")
        return w.NotizMemo;
    if (name == u"grid")
        return w.PapierkorbDBGrid;
    return w.ZettlixPageControl->tabBar();
}

void TestAccessibility::goToBin() const
{
    // Needs the notes page current and the focus somewhere in the window, since the key goes to
    // the focused widget.
    QTest::keyClick(focused(), Qt::Key_PageDown, Qt::ControlModifier);
    QTRY_COMPARE(f->form().ZettlixPageControl->currentIndex(), 1);
}

void TestAccessibility::theKeysActInTheTreeFromTheStart()
{
    // No click or setFocus() comes before this: the tree has to hold the focus by itself once the
    // window is open.
    QTRY_COMPARE(focused(), f->form().TopicsTreeView);
    // Down from the root: the public group, then its note, whose text shows.
    QTest::keyClick(focused(), Qt::Key_Down);
    QTest::keyClick(focused(), Qt::Key_Down);
    QCOMPARE(f->currentCaption(), u"Einkauf"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Brot"_s);
}

void TestAccessibility::keysLeaveEveryPartAndSwitchPages_data()
{
    QTest::addColumn<QString>("from");
    // Key and modifiers travel as int and are turned back into Qt's types in the test. Shift+Tab
    // is written as Key_Backtab with Shift, the form in which Qt delivers it.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("to"); // empty: anywhere but where it started
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Tab leaves the tree") << u"tree"_s << int(Qt::Key_Tab) << 0 << 0 << u"text"_s;
    QTest::newRow("Tab leaves the text") << u"text"_s << int(Qt::Key_Tab) << 0 << 0 << u""_s;
    QTest::newRow("Shift+Tab leaves the text")
        << u"text"_s << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 0 << u"tree"_s;
    QTest::newRow("Tab leaves the grid") << u"grid"_s << int(Qt::Key_Tab) << 0 << 1 << u""_s;
    QTest::newRow("Shift+Tab leaves the grid")
        << u"grid"_s << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << 1 << u""_s;
    QTest::newRow("Ctrl+Tab from the tree") << u"tree"_s << int(Qt::Key_Tab) << ctrl << 1 << u""_s;
    QTest::newRow("Ctrl+Tab from the grid")
        << u"grid"_s << int(Qt::Key_Tab) << ctrl << 0 << u"tree"_s;
    // Backwards from page 0 wraps round to page 1, just as Ctrl+Tab forwards from the grid wraps
    // from page 1 to page 0.
    QTest::newRow("Ctrl+Shift+Tab from the tree")
        << u"tree"_s << int(Qt::Key_Backtab) << (ctrl | int(Qt::ShiftModifier)) << 1 << u"grid"_s;
    QTest::newRow("Ctrl+PgDn from the tree")
        << u"tree"_s << int(Qt::Key_PageDown) << ctrl << 1 << u""_s;
    QTest::newRow("Ctrl+PgDn from the text")
        << u"text"_s << int(Qt::Key_PageDown) << ctrl << 1 << u"grid"_s;
    QTest::newRow("Ctrl+PgUp from the grid")
        << u"grid"_s << int(Qt::Key_PageUp) << ctrl << 0 << u""_s;
}

void TestAccessibility::keysLeaveEveryPartAndSwitchPages()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    QFETCH(QString, to);
    // The grid can take the focus only while its page is current; the other parts start on the
    // notes page with a note chosen.
    if (from == u"grid")
        goToBin();
    else
        f->clickNode(u"Einkauf"_s);
    QWidget* start = part(from);
    start->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(focused(), start);
    QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(f->form().ZettlixPageControl->currentIndex(), page);
    if (!to.isEmpty())
        QTRY_COMPARE(focused(), part(to));
    // Rows with an empty target rest on this check. No focus at all passes it too, which is why
    // the message handles null.
    QVERIFY2(focused() != start, qPrintable(focused() ? focused()->objectName() : u"none"_s));
}

void TestAccessibility::focusIsVisible_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tree") << u"tree"_s;
    QTest::newRow("read-only text") << u"text"_s;
    QTest::newRow("grid") << u"grid"_s;
    QTest::newRow("Neu's subject") << u"Neu subject"_s;
    QTest::newRow("Neu's OK") << u"Neu OK"_s;
}

void TestAccessibility::focusIsVisible()
{
    QFETCH(QString, name);
    if (name == u"grid")
        goToBin();
    if (name.startsWith(u"Neu")) {
        // The dialog has the form as parent but lives on the stack: it is destroyed on return,
        // before the fixture's form could delete it.
        TEingabeForm dialog(&f->form());
        dialog.show();
        // Waits for activation, not just exposure, because focusWidget() reports a widget of the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        checkFocusFrame(name.endsWith(u"OK") ? static_cast<QWidget*>(dialog.OKButton)
                                             : dialog.Betref);
        return;
    }
    checkFocusFrame(part(name));
}

// Where the grid paints "(MEMO)" and "False", a screen reader hears the text and "nein".
void TestAccessibility::binCellsAreReadAsWords()
{
    goToBin();
    QTableView* grid = f->form().PapierkorbDBGrid;
    grid->setFocus(Qt::TabFocusReason);
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(grid)->tableInterface();
    QVERIFY(table);
    const auto heard = [&](int row, int column) {
        return table->cellAt(row, column)->text(QAccessible::Name);
    };
    // The order of the bin's rows is not assumed: if row 0 reads "Leer", leer is 0 and alt is 1,
    // otherwise the other way round.
    const int leer = heard(0, 2) == u"Leer" ? 0 : 1;
    const int alt = 1 - leer;
    QCOMPARE(heard(alt, 2), u"Alt"_s);
    // The model still hands out the placeholder for the same cell, so the words come from the
    // accessibility side alone.
    QCOMPARE(grid->model()->data(grid->model()->index(alt, 3)).toString(), u"(MEMO)"_s);
    QCOMPARE(heard(alt, 4), u"ja"_s);
    QCOMPARE(heard(leer, 4), u"nein"_s);
    QCOMPARE(heard(leer, 3), u"leer"_s);
    // The text of a row is read once the user is on it.
    const Qt::Key towardsAlt = alt == 1 ? Qt::Key_Down : Qt::Key_Up;
    // If the grid already stands on the row with the text, it steps off first; otherwise the hint
    // for a row not chosen could not be heard.
    if (grid->currentIndex().row() == alt) {
        QTest::keyClick(grid, alt == 1 ? Qt::Key_Up : Qt::Key_Down);
        QTRY_COMPARE(grid->currentIndex().row(), leer);
    }
    QCOMPARE(heard(alt, 3), u"Text, zu lesen in der gewählten Zeile"_s);
    QTest::keyClick(grid, towardsAlt);
    QTRY_COMPARE(grid->currentIndex().row(), alt);
    QCOMPARE(heard(alt, 3), u"Ein alter Text"_s);
}

void TestAccessibility::newNoteFieldsAreNamedByTheirLabels()
{
    TEingabeForm dialog(&f->form());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto name = [](QWidget* field) {
        return QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name);
    };
    QCOMPARE(name(dialog.Absender), u"Absender"_s);
    QCOMPARE(name(dialog.Zeitmarke), u"Datum/Zeit"_s);
    QCOMPARE(name(dialog.Betref), u"Betreff"_s);
    QCOMPARE(name(dialog.Notiz), u"Notiz"_s);
    QCOMPARE(name(dialog.Privat), u"Privat"_s);
}

// Tab keeps the name typed and closes the editor, opening none on the next note; the
// next Tab leaves the tree.
void TestAccessibility::tabLeavesTheRenameEditor()
{
    f->clickNode(u"Einkauf"_s);
    QTreeView* tree = f->form().TopicsTreeView;
    QTest::keyClick(tree, Qt::Key_F2);
    // The editor is a line edit that takes the focus when it opens, so the focus tells when typing
    // can begin.
    QTRY_VERIFY(qobject_cast<QLineEdit*>(focused()));
    // Selects the old name, so that the new one replaces it instead of being added to it.
    QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), u"Wocheneinkauf"_s);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTRY_COMPARE(focused(), tree);
    QTRY_COMPARE(f->currentCaption(), u"Wocheneinkauf"_s);
    QTest::keyClick(focused(), Qt::Key_Tab);
    QTRY_COMPARE(focused(), f->form().NotizMemo);
    // A closed editor may linger as a hidden child for a while, so absent and invisible both count
    // as closed.
    QVERIFY(!tree->findChild<QLineEdit*>() || !tree->findChild<QLineEdit*>()->isVisible());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
