#include "NotesFixture.h"
#include "PurgedNotes.h"
#include "TGeloeschtForm.h"
#include "TVerlaufForm.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTextBrowser>
#include <QThreadPool>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <functional>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// A note's history in the notes window: opened by key and menu, read, and a version
// brought back while another user writes.
class TestHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void theHistoryShowsWhatChanged();
    void aMarkedNoteShowsAllSinceLastLooked();
    void aLongDifferenceDoesNotHoldTheWindow();
    void aVersionComesBackUnlessTheNoteChanged();
    void aPurgedNoteComesBackOnce();
    void aDatabaseWithoutHistorySaysSo();
    void retentionFollowsTheSettingsWhereTheDatabaseLetsIt();

private:
    // Opens the history of the chosen note with keys or the context menu and runs an
    // action on it; the action must close it.
    void inHistory(bool byKeys, const std::function<void(TVerlaufForm&)>& action);
    QString stored() const;
    void bertWrites(const QString& text) const;

    std::unique_ptr<NotesFixture> f;
    std::shared_ptr<Session> m_bert;
};

namespace {

const QString Columns = uR"("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")"_s;

QStringList rows(const QTreeWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        out << list.topLevelItem(i)->text(1) + u' ' + list.topLevelItem(i)->text(2);
    return out;
}

// Runs an action on the modal dialog of a kind that `open` shows; true when it showed.
// A check that failed in the action leaves it open: it is closed, and the test goes on
// to report the failure.
template <typename Dialog>
bool inModal(const std::function<void()>& open, const std::function<void(Dialog&)>& action)
{
    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            dialog && !shown && dialog->isVisible()) {
            shown = true;
            action(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        }
    });
    poll.start(10);
    open();
    return shown;
}

} // namespace

void TestHistory::init()
{
    f = std::make_unique<NotesFixture>(NotesFixture::Database::Shared);
    m_bert = f->openAs(u"bert"_s);
    TestDatabase::writeAsProgram(
        *m_bert, {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-14 09:00:00', 'bert', 'Besprechung',
                      'Raum 3, 10 Uhr', FALSE))"_s.arg(Columns)});
    bertWrites(u"Raum 4, 10 Uhr"_s);
    f->openWindow();
    f->clickNode(u"Besprechung"_s);
}

void TestHistory::cleanup()
{
    m_bert.reset();
    f.reset();
}

void TestHistory::bertWrites(const QString& text) const
{
    TestDatabase::writeAsProgram(
        *m_bert,
        {uR"(UPDATE notiz SET "Notiz" = '%1' WHERE "Betref" = 'Besprechung')"_s.arg(text)});
}

QString TestHistory::stored() const
{
    QSqlQuery query(f->session().database());
    query.exec(uR"(SELECT "Notiz" FROM notiz WHERE "Betref" = 'Besprechung')"_s);
    return query.next() ? query.value(0).toString() : QString();
}

void TestHistory::inHistory(bool byKeys, const std::function<void(TVerlaufForm&)>& action)
{
    QTreeView* tree = f->form().TopicsTreeView;
    QVERIFY(inModal<TVerlaufForm>(
        [&] {
            if (byKeys)
                QTest::keyClick(tree, Qt::Key_H, Qt::ControlModifier);
            else
                NotesFixture::chooseContextMenuItem(tree->viewport(),
                                                    tree->visualRect(tree->currentIndex()).center(),
                                                    f->form().VerlaufNotizMenuItem);
        },
        action));
}

void TestHistory::theHistoryShowsWhatChanged()
{
    for (const bool byKeys : {true, false}) {
        inHistory(byKeys, [](TVerlaufForm& form) {
            QCOMPARE(form.windowTitle(), u"Verlauf: Besprechung"_s);
            QCOMPARE(rows(*form.FassungenList), QStringList({u"bert Geändert"_s, u"bert Neu"_s}));
            // At first the version before the last save, and what that save changed: in
            // colour, and in brackets for those who do not see colour.
            QTRY_COMPARE(QApplication::focusWidget(), form.FassungenList);
            QCOMPARE(form.FassungMemo->toPlainText(), u"Raum 3, 10 Uhr"_s);
            QCOMPARE(form.UnterschiedMemo->toPlainText(), u"Raum [-3][+4], 10 Uhr"_s);
            QVERIFY(form.UnterschiedMemo->toHtml().contains(u"line-through"_s));
            QCOMPARE(form.UnterschiedMemo->accessibleName(), u"Unterschied zur jetzigen Fassung"_s);
            // Up chooses the newest, which is the note as it is.
            QTest::keyClick(form.FassungenList, Qt::Key_Up);
            QCOMPARE(form.FassungMemo->toPlainText(), u"Raum 4, 10 Uhr"_s);
            QCOMPARE(form.UnterschiedMemo->toPlainText(), u"Raum 4, 10 Uhr"_s);
            QTest::keyClick(form.FassungenList, Qt::Key_Escape);
            QVERIFY(!form.isVisible());
        });
    }
    QVERIFY(f->boxes().shown.isEmpty());
}

void TestHistory::aMarkedNoteShowsAllSinceLastLooked()
{
    // The user saves, and bert changes the note twice; the note is marked after F5.
    TestDatabase::writeAsProgram(f->session(),
                                 {uR"(UPDATE notiz SET "Notiz" = 'Raum 4, 10 Uhr, Beamer')"_s});
    bertWrites(u"Raum 5, 10 Uhr, Beamer"_s);
    bertWrites(u"Raum 5, 11 Uhr, Beamer"_s);
    f->clickNode(u"Zettlix"_s);
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F5);
    QCOMPARE(f->form().MarksLabel->text(), u"1 Notiz von anderen geändert"_s);
    // Chosen, the mark goes; its history shows both of bert's changes in one difference.
    f->clickNode(u"Besprechung"_s);
    QVERIFY(!f->form().MarksLabel->isVisible());
    inHistory(true, [this](TVerlaufForm& form) {
        QCOMPARE(rows(*form.FassungenList), QStringList({u"bert Geändert"_s, u"bert Geändert"_s,
                                                         f->me() + u" Geändert, zuletzt gesehen"_s,
                                                         u"bert Geändert"_s, u"bert Neu"_s}));
        QCOMPARE(form.FassungenList->currentItem(), form.FassungenList->topLevelItem(2));
        QCOMPARE(form.UnterschiedMemo->toPlainText(), u"Raum [-4][+5], [-10][+11] Uhr, Beamer"_s);
        QTest::keyClick(form.FassungenList, Qt::Key_Escape);
    });
}

void TestHistory::aLongDifferenceDoesNotHoldTheWindow()
{
    QString earlier;
    for (int i = 0; earlier.size() < TVerlaufForm::ComparedAtOnce; ++i)
        earlier += u"Wort%1 "_s.arg(i);
    const QString later = QString(earlier).replace(u"Wort1"_s, u"Satz1"_s);
    bertWrites(earlier);
    bertWrites(later);
    f->clickNode(u"Zettlix"_s);
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F5);
    f->clickNode(u"Besprechung"_s);
    inHistory(true, [&](TVerlaufForm& form) {
        // The window says it is at work, and takes keys meanwhile; it shows what is chosen
        // last, never a difference asked before.
        QCOMPARE(form.UnterschiedMemo->toPlainText(), u"Der Unterschied wird ermittelt …"_s);
        QTRY_VERIFY(form.UnterschiedMemo->toPlainText().contains(u"[+Satz1] "_s));
        QTest::keyClick(form.FassungenList, Qt::Key_Up);
        QCOMPARE(form.UnterschiedMemo->toPlainText(), u"Der Unterschied wird ermittelt …"_s);
        QTest::keyClick(form.FassungenList, Qt::Key_Home);
        QTRY_COMPARE(form.UnterschiedMemo->toPlainText(), later);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(form.UnterschiedMemo->toPlainText(), later);
        QTest::keyClick(form.FassungenList, Qt::Key_Escape);
    });
}

void TestHistory::aVersionComesBackUnlessTheNoteChanged()
{
    inHistory(true, [this](TVerlaufForm& form) {
        // Another user saves while the first version is chosen: bringing it back would
        // overwrite that save unseen.
        bertWrites(u"Raum 5, 11 Uhr"_s);
        QTest::mouseClick(form.WiederherstellenButton, Qt::LeftButton);
        QTRY_COMPARE(f->boxes().shown.size(), 1);
        QVERIFY(f->boxes().shown[0].text.contains(
            u"inzwischen geändert; nichts wurde überschrieben"_s));
        QCOMPARE(stored(), u"Raum 5, 11 Uhr"_s);
        // The history shows that save now; the version chosen stays chosen.
        QCOMPARE(rows(*form.FassungenList).size(), 3);
        QCOMPARE(form.FassungMemo->toPlainText(), u"Raum 3, 10 Uhr"_s);
        QCOMPARE(form.UnterschiedMemo->toPlainText(), u"Raum [-3][+5], [-10][+11] Uhr"_s);
        QTest::mouseClick(form.WiederherstellenButton, Qt::LeftButton);
        QCOMPARE(stored(), u"Raum 3, 10 Uhr"_s);
        QCOMPARE(rows(*form.FassungenList).first(), f->me() + u" Geändert"_s);
        QTest::mouseClick(form.SchliessenButton, Qt::LeftButton);
    });
    QCOMPARE(f->boxes().shown.size(), 1);
    // The window shows the text brought back.
    QCOMPARE(f->form().NotizMemo->toPlainText(), u"Raum 3, 10 Uhr"_s);
}

void TestHistory::aPurgedNoteComesBackOnce()
{
    const QString key = uR"("Betref" = 'Besprechung')"_s;
    const auto purge = [&] {
        TestDatabase::writeAsProgram(
            *m_bert,
            {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE %2)"_s.arg(Columns, key),
             uR"(DELETE FROM notiz WHERE %1)"_s.arg(key)});
        TestDatabase::writeAsProgram(*m_bert, {uR"(DELETE FROM no_loe WHERE %1)"_s.arg(key)});
    };
    purge();
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_F5);
    QTRY_COMPARE(f->treeText(), u"Zettlix"_s);
    const auto inPurged = [this](const std::function<void(TGeloeschtForm&)>& action) {
        QVERIFY(inModal<TGeloeschtForm>([this] { f->chooseMenuItem(f->form().GeloeschteMenuItem); },
                                        action));
    };
    inPurged([this](TGeloeschtForm& form) {
        QCOMPARE(form.NotizenList->topLevelItemCount(), 1);
        QCOMPARE(form.NotizenList->topLevelItem(0)->text(0), u"Besprechung"_s);
        QCOMPARE(form.NotizMemo->toPlainText(), u"Raum 4, 10 Uhr"_s);
        QTest::mouseClick(form.ZurueckholenButton, Qt::LeftButton);
        QCOMPARE(form.NotizenList->topLevelItemCount(), 0);
        QVERIFY(!form.ZurueckholenButton->isEnabled());
        QTest::mouseClick(form.SchliessenButton, Qt::LeftButton);
    });
    QCOMPARE(stored(), u"Raum 4, 10 Uhr"_s);
    QTRY_COMPARE(f->treeText(), u"Zettlix(Offentlich(Besprechung))"_s);
    QVERIFY(f->boxes().shown.isEmpty());

    // Purged again, and brought back by its author while the list shows it: once.
    purge();
    inPurged([this](TGeloeschtForm& form) {
        QCOMPARE(form.NotizenList->topLevelItemCount(), 1);
        QVERIFY(PurgedNotes::bringBack(*m_bert, PurgedNotes::all(*m_bert, u"bert"_s).front()));
        QTest::mouseClick(form.ZurueckholenButton, Qt::LeftButton);
        QCOMPARE(f->boxes().shown.size(), 1);
        QVERIFY(f->boxes().shown[0].text.contains(u"nicht mehr endgültig gelöscht"_s));
        QCOMPARE(form.NotizenList->topLevelItemCount(), 0);
        QTest::keyClick(form.NotizenList, Qt::Key_Escape);
    });
    QSqlQuery query(f->session().database());
    query.exec(u"SELECT count(*) FROM notiz"_s);
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

void TestHistory::aDatabaseWithoutHistorySaysSo()
{
    // A server set up by an older zettlix-pg-setup; a file whose triggers another program
    // dropped.
    f->database().runForeignSql(TestDatabase::isPostgres()
                                    ? u"DROP TRIGGER notiz_versions ON notiz"_s
                                    : u"DROP TRIGGER notiz_UPDATE_versions"_s);
    QTest::keyClick(f->form().TopicsTreeView, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(f->boxes().shown.size(), 1);
    QVERIFY(f->boxes().shown[0].text.contains(u"keinen Verlauf"_s));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestHistory::retentionFollowsTheSettingsWhereTheDatabaseLetsIt()
{
    // The file's own user, or on a server its administrator: the database keeps what
    // Zettlix.ini says, for every writer.
    f->closeWindow();
    QFile ini(f->config().filePath(u"Zettlix.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Verlauf]\nFassungen=2\n");
    ini.close();
    f->openWindow();
    QSqlQuery keep(f->session().database());
    QVERIFY(keep.exec(u"SELECT days, most FROM zettlix_history_keep"_s) && keep.next());
    QCOMPARE(keep.value(0).toInt(), 90);
    QCOMPARE(keep.value(1).toInt(), 2);
    bertWrites(u"Raum 5, 10 Uhr"_s);
    bertWrites(u"Raum 6, 10 Uhr"_s);
    QSqlQuery kept(f->session().database());
    QVERIFY(
        kept.exec(u"SELECT count(*) FROM zettlix_versions WHERE \"Betref\" = 'Besprechung'"_s) &&
        kept.next());
    QCOMPARE(kept.value(0).toInt(), 2);
    QVERIFY(f->boxes().shown.isEmpty());
}

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
