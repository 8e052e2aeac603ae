/*
 * Drives the notes window and its dialogs through their real widgets, then checks what reached the
 * tree, the memo, the notes table, the settings file and the recorded message boxes. Notes or
 * settings that the window should read on opening are written before openWindow() is called. A
 * modal dialog blocks the click or menu choice that opens it, so whenShown() has to be armed
 * before that step; its timer then works the dialog from inside the dialog's own event loop.
 * Results travel out of the action through captured locals and are compared once the blocking call
 * has returned. Widgets and globals such as EingabeForm are read directly, so the window's public
 * members are part of what these tests rely on.
 */
#include "AboutBox.h"
#include "AppException.h"
#include "DateTimeText.h"
#include "Errors.h"
#include "EventLoop.h"
#include "NotesFixture.h"
#include "TAenderungThread.h"
#include "TDataTopik.h"
#include "TEingabeForm.h"
#include "TMenuAktiv.h"
#include "TOptionForm.h"
#include "TTopikListe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::NotesFixture;

namespace {

const QDateTime Stamp(QDate(2026, 12, 14), QTime(9, 15, 0));

// Runs an action on the next modal dialog of a kind as soon as it shows.
template <typename Dialog>
void whenShown(std::function<void(Dialog&)> action)
{
    // The timer has no parent and is freed only by its own slot, after a matching dialog was
    // found. Arm it only when the very next step opens such a dialog, or it goes on polling.
    auto* poll = new QTimer;
    // The cast picks the dialog by type, so an active modal widget of another kind is passed over
    // and the next tick looks again. With QDialog as the parameter, whichever dialog comes first
    // is taken.
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopping comes before the action because actions wait with qWait() or QTRY_VERIFY.
            // Those spin the event loop, and a running timer would find the same dialog and start
            // the action a second time. The deletion is deferred since this lambda, with the
            // action it captured, belongs to the timer's connection.
            poll->deleteLater();
            poll->stop();
            action(*dialog);
            // A check that failed in the action left the dialog open: the test goes on
            // to report it instead of waiting for ever.
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    // Nothing fires until an event loop runs; the modal dialog's loop provides that, which is why
    // arming the timer ahead of the blocking call works.
    poll->start(10);
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data only fills the
// table for the test of the same name, which then runs once per row with init() and cleanup()
// around each run.
class TestZettlixForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void treeListsWhatTheUserMaySee_data();
    void treeListsWhatTheUserMaySee();
    void selectingShowsTheText();
    void rebuildSelectsTheRootAndEmptiesTheMemo();
    void newNoteKeepsTheTimeOfOpening();
    void newNoteRefusals_data();
    void newNoteRefusals();
    void tabLeavesTheNewNotesText();
    void optionsDialogWritesTheOption_data();
    void optionsDialogWritesTheOption();
    void optionsWriteFailureKeepsTheOption();
    void geometryIsSavedAndRestored();
    void oddGeometryFromTheSettings();
    void pageChangeEnablesCommands();
    void hintsGoToTheStatusBar();
    void appExceptionTellsKeyViolations();
    void aboutOpensOnceFromEitherPlace();
    void dialogsOpenInTheMiddleOfTheScreen_data();
    void dialogsOpenInTheMiddleOfTheScreen();
    void toolbarAndMenusAsDesigned();

private:
    // Owned for the length of one run, so each data row starts with a new fixture.
    std::unique_ptr<NotesFixture> f;
};

// The German locale is set first, so that the fixture and whatever it creates already see it and
// the results don't hang on the machine's language.
void TestZettlixForm::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    f = std::make_unique<NotesFixture>();
}

// The reset can't be left to the next init(): make_unique builds the new fixture before the
// assignment destroys the old one, so two would exist side by side.
void TestZettlixForm::cleanup()
{
    f.reset();
}

// The expected tree is written as a caption followed by its children in brackets. A group without
// visible notes is missing altogether, so an empty table or one holding only another user's
// private note gives the bare root.
void TestZettlixForm::treeListsWhatTheUserMaySee_data()
{
    QTest::addColumn<QStringList>("notes"); // sender:subject:private
    QTest::addColumn<QString>("tree");
    QTest::newRow("nothing") << QStringList{} << "Zettlix";
    QTest::newRow("another user's private note only")
        << QStringList{u"bert:Geheim:1"_s} << "Zettlix";
    QTest::newRow("only public") << QStringList{u"bert:Zebra:0"_s, u"me:Apfel:0"_s}
                                 << "Zettlix(Offentlich(Apfel,Zebra))";
    QTest::newRow("only own private")
        << QStringList{u"me:Tagebuch:1"_s, u"bert:Geheim:1"_s} << "Zettlix(Privat(Tagebuch))";
    // The notes are added in mixed order on purpose. Apfel must still come before Zebra,
    // Offentlich before Privat, and bert's private note must not show up.
    QTest::newRow("both, public first")
        << QStringList{u"me:Tagebuch:1"_s, u"bert:Zebra:0"_s, u"bert:Geheim:1"_s, u"me:Apfel:0"_s}
        << "Zettlix(Offentlich(Apfel,Zebra),Privat(Tagebuch))";
    // Equal subjects are not merged: each note keeps a node of its own.
    QTest::newRow("same subject twice") << QStringList{u"me:Gleich:0"_s, u"bert:Gleich:0"_s}
                                        << "Zettlix(Offentlich(Gleich,Gleich))";
}

void TestZettlixForm::treeListsWhatTheUserMaySee()
{
    QFETCH(QStringList, notes);
    QFETCH(QString, tree);
    int second = 0;
    for (const QString& note : notes) {
        const QStringList parts = note.split(u':');
        // The rows can't know the name the fixture's user has, so "me" stands in for it until
        // here.
        const QString sender = parts[0] == u"me" ? f->me() : parts[0];
        // Each note gets a stamp one second after the one before, so no two notes of a row share
        // their time.
        f->addNote(Stamp.addSecs(second++), sender, parts[1], u"Text "_s + parts[1],
                   parts[2] == u"1");
    }
    f->openWindow();
    QCOMPARE(f->treeText(), tree);
    QTreeView* view = f->form().TopicsTreeView;
    const QModelIndex root = view->model()->index(0, 0);
    // The fixed nodes carry number keys in Betref rather than their captions: 000001 for the root,
    // 000002 for Privat, 000003 for Offentlich.
    QCOMPARE(TopikListe->RecordOf(root)->Betref, u"000001"_s);
    // The key is checked by caption and not by row, because either group may be missing. With
    // private notes only, row 0 is Privat with 000002; with public ones only, row 0 is Offentlich
    // with 000003.
    for (int i = 0; i < view->model()->rowCount(root); ++i) {
        const QModelIndex group = view->model()->index(i, 0, root);
        const QString key = TopikListe->RecordOf(group)->Betref;
        QCOMPARE(key, group.data().toString() == u"Privat" ? u"000002"_s : u"000003"_s);
        QVERIFY(view->isExpanded(group));
    }
}

// Follows the memo through a series of selections. Before each step that expects an empty memo a
// note with text is selected, so that the emptiness proves the memo was cleared and not merely
// never filled.
void TestZettlixForm::selectingShowsTheText()
{
    // At midnight the text form of the stamp drops the time, giving "01.12.26" alone. The note
    // must still be found by such a stamp.
    const QDateTime midnight(QDate(2026, 12, 1), QTime(0, 0));
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot\nMilch"_s, false);
    f->addNote(midnight, u"bert"_s, u"Mitternacht"_s, u"Punkt zwölf"_s, false);
    // This subject equals the fixed key of the Privat group, so the text "versteckt" must never
    // reach the memo.
    f->addNote(Stamp, f->me(), u"000002"_s, u"versteckt"_s, true);
    f->openWindow();
    QPlainTextEdit* memo = f->form().NotizMemo;
    f->select(u"Einkauf"_s);
    QCOMPARE(memo->toPlainText(), u"Brot\nMilch"_s);
    QCOMPARE(DataTopik->Zeitmarke, u"14.12.26 09:15:00"_s);
    QVERIFY(f->tray().Watcher()->IgnoreNextChange());
    f->select(u"Mitternacht"_s);
    QCOMPARE(DataTopik->Zeitmarke, u"01.12.26"_s);
    QCOMPARE(memo->toPlainText(), u"Punkt zwölf"_s);
    f->select(u"Offentlich"_s);
    QCOMPARE(memo->toPlainText(), QString());
    // Puts text back into the memo, which the group node has just emptied, before the root is
    // tried.
    f->select(u"Mitternacht"_s);
    f->select(u"Zettlix"_s);
    QCOMPARE(memo->toPlainText(), QString());
    // A note whose subject is a fixed key shows nothing, like that fixed node.
    f->select(u"Einkauf"_s);
    f->select(u"000002"_s);
    QCOMPARE(memo->toPlainText(), QString());
    // A note deleted meanwhile empties the memo, without a message.
    f->select(u"Einkauf"_s);
    // The row goes straight from the table while the tree still has its node, so the selection
    // below asks for a note that no longer exists.
    f->session().execSql(u"DELETE FROM notiz WHERE \"Betref\" = 'Mitternacht'"_s);
    f->select(u"Mitternacht"_s);
    QCOMPARE(memo->toPlainText(), QString());
    QVERIFY(f->boxes().shown.isEmpty());
}

// The second note is added while the window is open and a note is selected. F5 must then bring it
// into the tree, move the selection back to the root and clear the memo.
void TestZettlixForm::rebuildSelectsTheRootAndEmptiesTheMemo()
{
    f->addNote(Stamp, f->me(), u"Einkauf"_s, u"Brot"_s, false);
    f->openWindow();
    f->select(u"Einkauf"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Brot"_s);
    f->addNote(Stamp.addSecs(1), u"bert"_s, u"Neu"_s, u"x"_s, false);
    // F5 is the shortcut of AktualisierenAlleMenuItem, so the rebuild starts the way a user would
    // start it.
    QTest::keyClick(&f->form(), Qt::Key_F5);
    QCOMPARE(f->treeText(), u"Zettlix(Offentlich(Einkauf,Neu))"_s);
    QCOMPARE(f->currentCaption(), u"Zettlix"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), QString());
    // The change handler is attached again.
    f->select(u"Neu"_s);
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"x"_s);
}

// The stamp belongs to the moment the dialog opened. It is read from the dialog, compared with the
// one found for the saved note, and must survive a delay before OK.
void TestZettlixForm::newNoteKeepsTheTimeOfOpening()
{
    f->openWindow();
    QString shownStamp;
    whenShown<TEingabeForm>([&](TEingabeForm& dialog) {
        QCOMPARE(dialog.windowTitle(), u"Neu"_s);
        QCOMPARE(dialog.Absender->text(), f->me());
        QVERIFY(!dialog.Absender->isEnabled());
        // Focus arrives through the event loop after the dialog shows, so it is waited for instead
        // of being read once.
        QTRY_VERIFY(dialog.Betref->hasFocus() || QApplication::focusWidget() == dialog.Betref);
        shownStamp = dialog.Zeitmarke->text();
        // Stamps are shown to the second. Waiting 1.1 seconds ensures that a stamp taken at OK
        // would read differently from shownStamp.
        QTest::qWait(1100); // OK comes later than the opening
        // Ten characters more than are kept: the tree is expected to show 50 of the 60.
        dialog.Betref->setText(QString(60, u'b'));
        dialog.Notiz->setPlainText(u"Zeile 1\nZeile 2"_s);
        dialog.Privat->setChecked(true);
        NotesFixture::click(dialog.OKButton);
    });
    NotesFixture::click(f->form().NeuButton);
    QVERIFY(!EingabeForm);
    QCOMPARE(f->count(), 1);
    QCOMPARE(f->treeText(), u"Zettlix(Privat(%1))"_s.arg(QString(50, u'b')));
    f->select(QString(50, u'b'));
    QCOMPARE(DataTopik->Zeitmarke, shownStamp);
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Zeile 1\nZeile 2"_s);
    QVERIFY(f->boxes().shown.isEmpty());
}

// The two refusals are reported differently. A key that exists already, here that of the note the
// test adds beforehand, gets its own text and the caption "Fehler ..."; a missing required value
// gets the general message under the program's title.
void TestZettlixForm::newNoteRefusals_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");
    QTest::newRow("same key within one second") << "Einkauf"
                                                << "Dieser Datensatz ist schon vorhanden !"
                                                << "Fehler ...";
    QTest::newRow("empty subject") << ""
                                   << "Field 'Betref' must have a value."
                                   << "Zettlix";
}

// In the note's text a plain Tab moves the focus on, while Ctrl+Tab types a tab character. Both
// outcomes are copied out of the dialog and compared after it has closed.
void TestZettlixForm::tabLeavesTheNewNotesText()
{
    f->openWindow();
    QString text;
    QString afterTab;
    whenShown<TEingabeForm>([&](TEingabeForm& dialog) {
        // Each wait for focus comes before the typing, as the keys are meant for the control the
        // user would be in.
        QTRY_VERIFY(dialog.Betref->hasFocus());
        QTest::keyClicks(dialog.Betref, u"Liste"_s);
        QTest::keyClick(dialog.Betref, Qt::Key_Tab);
        QTRY_VERIFY(dialog.Notiz->hasFocus());
        QTest::keyClicks(dialog.Notiz, u"a"_s);
        QTest::keyClick(dialog.Notiz, Qt::Key_Tab, Qt::ControlModifier); // a tab in the text
        QTest::keyClicks(dialog.Notiz, u"b"_s);
        text = dialog.Notiz->toPlainText();
        QTest::keyClick(dialog.Notiz, Qt::Key_Tab); // on to the next control
        // With no focus at all the comparison fails with the readable word "nothing" instead of
        // dereferencing a null pointer.
        afterTab =
            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : u"nothing"_s;
        // Leaves without OK.
        dialog.reject();
    });
    NotesFixture::click(f->form().NeuButton);
    QCOMPARE(text, u"a\tb"_s);
    QCOMPARE(afterTab, u"OKButton"_s);
}

// Each row first provokes a refusal and checks that nothing of the attempt is left behind, then
// opens the dialog again and cancels it.
void TestZettlixForm::newNoteRefusals()
{
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    const QDateTime now = QDateTime::currentDateTime();
    // Cuts off the milliseconds, because the dialog's text holds whole seconds only: 09:15:00.437
    // becomes 09:15:00.000. With the fraction left in, the stored stamp and the one typed back
    // would differ and no key would collide.
    const QDateTime second(now.date(),
                           QTime(now.time().hour(), now.time().minute(), now.time().second()));
    f->addNote(second, f->me(), u"Einkauf"_s, u"schon da"_s, false);
    f->openWindow();
    whenShown<TEingabeForm>([&](TEingabeForm& dialog) {
        // Overwrites the stamp the dialog gave itself, so the collision doesn't depend on how fast
        // the machine opens the window.
        dialog.Zeitmarke->setText(dateTimeToText(second)); // opened within the same second
        dialog.Betref->setText(subject);
        NotesFixture::click(dialog.OKButton);
    });
    NotesFixture::click(f->form().NeuButton);
    QVERIFY(!EingabeForm); // the dialog closed
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, text);
    QCOMPARE(f->boxes().shown[0].caption, caption);
    // The one note is the one added at the start; the refused one was not stored.
    QCOMPARE(f->count(), 1);
    // A refused insert must leave the table out of its insert state and the cursor out of its
    // waiting shape, or the next attempt would begin in the middle of the failed one.
    QCOMPARE(NotizDataModule->SpeichernTable.state(), DatasetState::Browse);
    QCOMPARE(Application::instance()->cursor().current(), Cursor::Default);

    // Abbrechen writes nothing.
    whenShown<TEingabeForm>([&](TEingabeForm& dialog) {
        dialog.Betref->setText(u"verworfen"_s);
        NotesFixture::click(dialog.AbbrechenButton);
    });
    // The menu item is used here where the first attempt used the button, so both ways into the
    // dialog are covered.
    f->chooseMenuItem(f->form().NeuMenuItem);
    QCOMPARE(f->count(), 1);
}

// A null "before" means that no settings file is written at all. A value of 5 counts as ticked,
// yet what is written back is only ever 0 or 1, even when the tick is left as it was.
void TestZettlixForm::optionsDialogWritesTheOption_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("byCloseBox");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("no file, OK") << QByteArray() << false << false << QByteArray("0");
    QTest::newRow("ticked, close box") << QByteArray() << true << true << QByteArray("1");
    QTest::newRow("5 by hand, cleared, OK") << QByteArray("5") << false << false << QByteArray("0");
    QTest::newRow("5 by hand, kept") << QByteArray("5") << true << false << QByteArray("1");
}

// Checks the dialog in three places: the tick it opens with, the line it writes, and the option
// the tray uses afterwards.
void TestZettlixForm::optionsDialogWritesTheOption()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, tick);
    QFETCH(bool, byCloseBox);
    QFETCH(QByteArray, written);
    // Without a file the option falls back to off, and the box has to open without a tick.
    if (!before.isNull())
        f->config().write("[Datenbank]\nMessageBox=" + before + "\n");
    f->openWindow();
    bool shownTicked = false;
    bool escapeClosed = false;
    whenShown<TOptionForm>([&](TOptionForm& dialog) {
        shownTicked = dialog.MessageBoxCheckBox->isChecked();
        // Escape must leave this dialog open. The result is only noted here and checked outside,
        // after the dialog has been closed in a permitted way.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        escapeClosed = !dialog.isVisible();
        dialog.MessageBoxCheckBox->setChecked(tick);
        // The close box saves just as OK does: the row using it expects "1" in the file.
        if (byCloseBox)
            dialog.close();
        else
            NotesFixture::click(dialog.OKButton);
    });
    f->chooseMenuItem(f->form().OptionMenuItem);
    // The rows that have a file all hold 5, so "a file was written" and "shown as ticked" mean the
    // same here.
    QCOMPARE(shownTicked, !before.isNull());
    QVERIFY(!escapeClosed);
    QVERIFY(!OptionForm);
    QVERIFY(f->config().read().contains("[Datenbank]\nMessageBox=" + written + "\n"));
    QCOMPARE(f->tray().MessageBoxEnabled(), written == "1");
}

// When the settings can't be written, the option must stay as the file still has it, rather than
// follow the tick that was never saved.
void TestZettlixForm::optionsWriteFailureKeepsTheOption()
{
    f->config().write("[Datenbank]\nMessageBox=1\n");
    // Makes the tray take over the 1 from the file, so that there is an enabled option to lose.
    f->tray().ReadOptions();
    // The file is made read-only after it has been written and read, and before the dialog tries
    // to save.
    QFile::setPermissions(f->config().filePath(u"Zettlix.ini"_s), QFile::ReadOwner);
    f->openWindow();
    whenShown<TOptionForm>([&](TOptionForm& dialog) {
        dialog.MessageBoxCheckBox->setChecked(false);
        NotesFixture::click(dialog.OKButton);
    });
    f->chooseMenuItem(f->form().OptionMenuItem);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Unable to write to Zettlix.ini."_s);
    QCOMPARE(f->boxes().shown[0].caption, u"Zettlix"_s);
    QVERIFY(f->tray().MessageBoxEnabled());
    // Gives the write permission back, so the file is an ordinary one again when the fixture is
    // dismantled.
    QFile::setPermissions(f->config().filePath(u"Zettlix.ini"_s),
                          QFile::ReadOwner | QFile::WriteOwner);
}

// Goes through four openings in turn: without settings, with the saved ones, with a place off the
// screen, and with a file that can't be written. Each opening depends on the file the step before
// it left.
void TestZettlixForm::geometryIsSavedAndRestored()
{
    f->openWindow();
    // With no settings file the built-in place, size and tree width apply.
    QCOMPARE(f->form().frameGeometry(), QRect(0, 0, 454, 367));
    QCOMPARE(f->form().GrabBarPosition(), 152);
    // The outer rectangle: the frame's position and size.
    const QSize frame = f->form().frameGeometry().size() - f->form().size();
    f->form().move(120, 80);
    // resize() sets the inner size, whereas the settings hold the outer one. Taking the frame off
    // first makes the outer size exactly 500 by 400; a frame of 4 by 24, for instance, would leave
    // 496 by 376.
    f->form().resize(QSize(500, 400) - frame);
    f->form().SetGrabBarPosition(200);
    f->closeWindow();
    // Compares the whole file byte for byte, so the order of the keys and the line ends count as
    // well as the values.
    QCOMPARE(f->config().read(), QByteArray("[Position]\nLeft=120\nWidth=500\nTop=80\nHeight=400\n"
                                            "BreiteTreeView=200\n"));
    f->openWindow();
    QCOMPARE(f->form().frameGeometry(), QRect(120, 80, 500, 400));
    QCOMPARE(f->form().GrabBarPosition(), 200);
    // The window has to go before the file is replaced, because closing writes the geometry and
    // would overwrite the new content.
    f->closeWindow();

    // Values are applied as they stand, outside the screen too.
    f->config().write("[Position]\nLeft=-3000\nTop=5000\n");
    f->openWindow();
    // (The offscreen platform may shift it by its frame.)
    QVERIFY(qAbs(f->form().frameGeometry().left() + 3000) <= 2);
    QCOMPARE(f->form().frameGeometry().top(), 5000);
    f->closeWindow();

    // A failed write is shown while the window still goes.
    QFile::setPermissions(f->config().filePath(u"Zettlix.ini"_s), QFile::ReadOwner);
    // Drops earlier messages, so that the single box counted below can only come from this opening
    // and closing.
    f->boxes().shown.clear();
    f->openWindow();
    f->closeWindow();
    QVERIFY(!ZettlixForm);
    QCOMPARE(f->boxes().shown.size(), 1);
    QCOMPARE(f->boxes().shown[0].text, u"Unable to write to Zettlix.ini."_s);
}

void TestZettlixForm::oddGeometryFromTheSettings()
{
    // A huge window would cover the tray and take gigabytes: never larger than the screen.
    f->config().write("[Position]\nWidth=2147483647\nHeight=2147483647\nBreiteTreeView=5\n");
    f->openWindow();
    // The limit is the available area, which leaves out what the desktop reserves for panels.
    const QSize screen = f->form().screen()->availableGeometry().size();
    QVERIFY2(f->form().frameGeometry().width() <= screen.width() &&
                 f->form().frameGeometry().height() <= screen.height(),
             qPrintable(u"%1x%2"_s.arg(f->form().frameGeometry().width())
                            .arg(f->form().frameGeometry().height())));
    // A tree narrower than the splitter would make it is kept as it is.
    QCOMPARE(f->form().GrabBarPosition(), 5);
    f->closeWindow();
    // The narrow tree also survives the round trip: closing writes the same 5 that was read.
    QVERIFY(f->config().read().contains("BreiteTreeView=5\n"));
    // The widest and the narrowest a value can say: the tree takes what there is, and no
    // sum of pixels overflows on the way.
    for (const QByteArray& width : {QByteArray("2147483647"), QByteArray("-2147483648")}) {
        // Only the tree width is given; place and size are left to their defaults.
        f->config().write("[Position]\nBreiteTreeView=" + width + "\n");
        f->openWindow();
        const int tree = f->form().GrabBarPosition();
        QVERIFY2(tree >= 0 && tree <= f->form().width(), qPrintable(QString::number(tree)));
        f->closeWindow();
    }
}

// Checks which commands each page of the window allows, and that a command's flag outlives a visit
// to the page where the command is switched off.
void TestZettlixForm::pageChangeEnablesCommands()
{
    f->openWindow();
    TZettlixForm& w = f->form();
    // Lists what is enabled in a fixed order, menu items first. chopped(8) removes the eight
    // letters of "MenuItem", while buttons keep their full name, so an enabled pair reads "Neu"
    // and "NeuButton".
    const auto states = [&] {
        QStringList on;
        for (QAction* action :
             {w.NeuMenuItem, w.SpeichernMenuItem, w.AendernMenuItem, w.AbbrechenMenuItem,
              w.LoeschenMenuItem, w.WiederherstellenMenuItem, w.AktualisierenAlleMenuItem})
            if (action->isEnabled())
                on << action->objectName().chopped(8);
        for (QToolButton* button : {w.NeuButton, w.SpeichernButton, w.AendernButton,
                                    w.AbbrechenButton, w.LoeschenButton, w.WiederButton})
            if (button->isEnabled())
                on << button->objectName();
        return on.join(u' ');
    };
    const QString opening =
        u"Neu Aendern Loeschen AktualisierenAlle NeuButton AendernButton LoeschenButton"_s;
    QCOMPARE(states(), opening);
    // Index 1 is the Papierkorb page. Deleting and refreshing stay possible there and restoring is
    // added, while creating and changing notes go off.
    w.ZettlixPageControl->setCurrentIndex(1);
    QCOMPARE(states(),
             u"Loeschen Wiederherstellen AktualisierenAlle LoeschenButton WiederButton"_s);
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(!QApplication::activeModalWidget()); // Ctrl+N does nothing here
    QVERIFY(!EingabeForm);

    // Back on the notes page the two commands take the state their flags hold.
    w.ZettlixPageControl->setCurrentIndex(0);
    // The flag is set on the notes page and the page is then left. The checks below want the
    // controls off but the flag still on, so that coming back can enable them again.
    MenuAktiv->SetCommand(u"Speichern"_s, true);
    w.ZettlixPageControl->setCurrentIndex(1);
    QVERIFY(!w.SpeichernButton->isEnabled() && !w.SpeichernMenuItem->isEnabled());
    QVERIFY(MenuAktiv->SpeichernAktiv());
    w.ZettlixPageControl->setCurrentIndex(0);
    QCOMPARE(states(),
             u"Neu Speichern Aendern Loeschen AktualisierenAlle NeuButton SpeichernButton "
             "AendernButton LoeschenButton"_s);
    MenuAktiv->SetCommand(u"Speichern"_s, false);
    // A name that belongs to no command must be ignored: the state afterwards is the opening one.
    MenuAktiv->SetCommand(u"Unbekannt"_s, true);
    QCOMPARE(states(), opening);
}

void TestZettlixForm::hintsGoToTheStatusBar()
{
    f->openWindow();
    // The mouse is simulated by sending the events directly. sendEvent() returns after the button
    // has handled them, so the status bar can be read at once.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(f->form().SpeichernButton, &enter);
    QCOMPARE(f->form().HilfeStatusBar->currentMessage(), u"Speichern"_s);
    QCOMPARE(f->form().SpeichernButton->toolTip(), u"Speichern"_s);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f->form().SpeichernButton, &leave);
    QCOMPARE(f->form().HilfeStatusBar->currentMessage(), QString());
    // The hint handler goes with the window.
    f->closeWindow();
    QVERIFY(!Application::instance()->onHint());
}

// Calls the handler directly with three errors. The key violation gets its own text and caption;
// the locked database and the wrong dataset state get the message of the exception with a full
// stop added, under the program's title.
void TestZettlixForm::appExceptionTellsKeyViolations()
{
    f->openWindow();
    // target() gives a pointer only if the stored handler is a plain function of exactly this
    // signature; for a lambda or an empty handler it would be null.
    QCOMPARE(Application::instance()
                     ->onException()
                     .target<void (*)(QObject*, const std::exception&)>() != nullptr,
             true);
    // Sets the waiting cursor first, so that the check after the call shows that the handler puts
    // it back.
    Application::instance()->cursor().set(Cursor::HourGlass);
    AppException(nullptr, EDBEngineError(u"Key violation"_s,
                                         {{EngineErrorCode::KeyViolation, u"Key violation"_s}}));
    QCOMPARE(Application::instance()->cursor().current(), Cursor::Default);
    AppException(nullptr, EDBEngineError(u"database is locked"_s,
                                         {{EngineErrorCode::Locked, u"database is locked"_s}}));
    AppException(nullptr, EDatabaseError(u"Dataset not in edit or insert mode"_s));
    QCOMPARE(f->boxes().shown.size(), 3);
    QCOMPARE(f->boxes().shown[0].text, u"Dieser Datensatz ist schon vorhanden !"_s);
    QCOMPARE(f->boxes().shown[0].caption, u"Fehler ..."_s);
    QCOMPARE(f->boxes().shown[0].flags, 64);
    QCOMPARE(f->boxes().shown[1].text, u"database is locked."_s);
    QCOMPARE(f->boxes().shown[1].caption, u"Zettlix"_s);
    QCOMPARE(f->boxes().shown[2].text, u"Dataset not in edit or insert mode."_s);
    // It stays the handler once the window is gone.
    f->closeWindow();
    QVERIFY(Application::instance()->onException());
}

// The string serves twice: it chooses which dialog is opened and is the title that dialog must
// have.
void TestZettlixForm::dialogsOpenInTheMiddleOfTheScreen_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("About") << "Info";
    QTest::newRow("Neu") << "Neu";
    QTest::newRow("Optionen") << "Optionen";
}

void TestZettlixForm::dialogsOpenInTheMiddleOfTheScreen()
{
    QFETCH(QString, dialog);
    f->openWindow();
    f->form().move(0, 0); // in a corner: a dialog centred over it would be there too
    QPoint centre;
    whenShown<QDialog>([&](QDialog& shown) {
        QCOMPARE(shown.windowTitle(), dialog);
        // The position is taken while the dialog is still shown, and before reject() closes it.
        centre = shown.frameGeometry().center();
        shown.reject();
    });
    if (dialog == u"Info")
        f->chooseMenuItem(f->form().UeberMenuItem);
    else if (dialog == u"Neu")
        NotesFixture::click(f->form().NeuButton);
    else
        f->chooseMenuItem(f->form().OptionMenuItem);
    // The length is the horizontal plus the vertical distance, so a dialog 1 pixel off sideways
    // and 2 off in height counts as 3 and passes. The small allowance covers rounding when sizes
    // are halved.
    const QPoint screen = f->form().screen()->availableGeometry().center();
    QVERIFY2((centre - screen).manhattanLength() <= 4,
             qPrintable(u"at %1,%2, screen centre %3,%4"_s.arg(centre.x())
                            .arg(centre.y())
                            .arg(screen.x())
                            .arg(screen.y())));
}

// Opens the box from the window's menu and, while it stands, asks for it again through the tray.
// The second request must not bring up another box.
void TestZettlixForm::aboutOpensOnceFromEitherPlace()
{
    f->openWindow();
    int dialogs = 0;
    whenShown<TAboutBox>([&](TAboutBox& box) {
        // The tray's way, while the box is open: the icon's menu is no window of the
        // box's, and its "Über" entry is clicked. (The window's own menu lies under the
        // modal box, out of a person's reach.)
        f->tray().ShowTrayMenu();
        QMenu& trayMenu = f->tray().RechtsPopupMenu();
        // The menu has to be on the screen before the click, which is aimed at the place its entry
        // occupies there.
        QVERIFY(QTest::qWaitForWindowExposed(&trayMenu));
        QTest::mouseClick(&trayMenu, Qt::LeftButton, {},
                          trayMenu.actionGeometry(&f->tray().AboutMenuItem()).center());
        // Counts the visible boxes after the tray's entry was clicked; hidden ones don't matter.
        for (QWidget* widget : QApplication::topLevelWidgets())
            dialogs += qobject_cast<TAboutBox*>(widget) && widget->isVisible();
        // The window is the parent, which tells that this is the box opened from its menu.
        QCOMPARE(box.parentWidget(), &f->form());
        NotesFixture::click(&box.OKButton());
    });
    f->chooseMenuItem(f->form().UeberMenuItem);
    QCOMPARE(dialogs, 1);
    QVERIFY(!f->tray().AboutOpen());
}

void TestZettlixForm::toolbarAndMenusAsDesigned()
{
    f->openWindow();
    TZettlixForm& w = f->form();
    QCOMPARE(w.windowTitle(), u"Zettlix"_s);
    // The buttons stand in pairs. Within a pair x grows by 23 (4 to 27), so the 24 pixel wide
    // neighbours overlap by one; between pairs it grows by 32 (27 to 59), which leaves a gap of 8.
    const QList<std::pair<QToolButton*, int>> buttons{
        {w.NeuButton, 4},        {w.SpeichernButton, 27}, {w.AendernButton, 59},
        {w.AbbrechenButton, 82}, {w.LoeschenButton, 114}, {w.WiederButton, 137}};
    for (const auto& [button, x] : buttons) {
        QCOMPARE(button->geometry(), QRect(x, 4, 24, 24));
        // Without a focus policy a click on the toolbar leaves the keyboard focus where the user
        // had it.
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->autoRaise());
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(w.NeuMenuItem->shortcut(), QKeySequence(u"Ctrl+N"_s));
    QCOMPARE(w.SpeichernMenuItem->shortcut(), QKeySequence(u"Ctrl+S"_s));
    QCOMPARE(w.AktualisierenAlleMenuItem->shortcut(), QKeySequence(u"F5"_s));
    QCOMPARE(w.UeberMenuItem->text(), u"&Über..."_s);
    QCOMPARE(w.AbbrechenMenuItem->text(), u"A&bbrechen"_s);
    QCOMPARE(w.ZettlixPageControl->tabText(0), u"Zettlix"_s);
    QCOMPARE(w.ZettlixPageControl->tabText(1), u"Papierkorb"_s);
    QCOMPARE(w.ZettlixGrabBar->handleWidth(), 2);
    QVERIFY(w.NotizMemo->isReadOnly());
    QCOMPARE(w.TopicsTreeView->indentation(), 19);
    QCOMPARE(w.PapierkorbDBGrid->columnWidth(0), 97);
    QCOMPARE(w.PapierkorbDBGrid->columnWidth(1), 200);
    QCOMPARE(w.PapierkorbDBGrid->columnWidth(2), 300);
    QCOMPARE(w.PapierkorbDBGrid->model()->headerData(4, Qt::Horizontal).toString(), u"Privat"_s);
}

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output must
// be included after it.
QTEST_MAIN(TestZettlixForm)
#include "tst_zettlixform.moc"
