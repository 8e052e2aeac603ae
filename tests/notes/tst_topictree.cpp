#include "NotesFixture.h"
#include "TTopikListe.h"
#include "TestDatabase.h"
#include "TopicsModel.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QTreeView>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// A tree brought up to date from the journal ends exactly as a tree read anew, whatever
// the users did meanwhile.
class TestTopicTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void refreshEqualsAFullReadAfterRandomChanges();
    void aNoteMadePrivateLeavesByTheJournal();

private:
    QString shown() const;
    void changeAtRandom(Session& session, const QString& user);

    std::unique_ptr<NotesFixture> f;
    std::shared_ptr<Session> m_anna;
    QRandomGenerator m_random{20261215};
    int m_made = 0;
};

namespace {

const QString Columns = uR"("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")"_s;
// Subjects that sort differently by code and by language, and repeat: ties are decided
// by sender and time.
const QStringList Subjects{u"Einkauf"_s,  u"einkauf"_s, u"Äpfel"_s, u"Apfel"_s, u"Zebra"_s,
                           u"10 Dinge"_s, u"9 Dinge"_s, u"Übung"_s, u"_Rand"_s, u"ß"_s};
const QDateTime Start(QDate(2026, 12, 14), QTime(9, 0));

QString stamp(const QDateTime& time)
{
    return time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

// The tree as the user sees it: captions, the marks, which nodes are open and which is
// current, and the memo.
void describe(const QTreeView& tree, const QModelIndex& node, QString& text)
{
    text += node.data().toString();
    if (node.data(Qt::FontRole).value<QFont>().bold())
        text += u'*';
    if (tree.currentIndex() == node)
        text += u'<';
    const int count = tree.model()->rowCount(node);
    if (count == 0)
        return;
    text += tree.isExpanded(node) ? u"(" : u"[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += u',';
        describe(tree, tree.model()->index(i, 0, node), text);
    }
    text += u')';
}

} // namespace

void TestTopicTree::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    f = std::make_unique<NotesFixture>(NotesFixture::Database::Shared);
    m_anna = f->openAs(u"anna"_s);
    for (int i = 0; i < 30; ++i)
        changeAtRandom(i % 2 ? *m_anna : f->session(), i % 2 ? u"anna"_s : f->me());
    f->openWindow();
}

void TestTopicTree::cleanup()
{
    m_anna.reset();
    f.reset();
}

QString TestTopicTree::shown() const
{
    const QTreeView& tree = *f->form().TopicsTreeView;
    QString text;
    describe(tree, tree.model()->index(0, 0), text);
    return text + u" | "_s + f->form().NotizMemo->toPlainText();
}

// One change as a user's program makes it: a new note (at times that several notes
// share), a rename, a new text, a deletion, a note made private or public, a time stamp
// changed by hand. What the server refuses a user is left.
void TestTopicTree::changeAtRandom(Session& session, const QString& user)
{
    QSqlQuery notes = session.prepare(
        uR"(SELECT CAST("Zeitmarke" AS TEXT), "Betref" FROM notiz WHERE "Absender" = ?)"_s);
    notes.addBindValue(user);
    session.exec(notes);
    QList<std::pair<QString, QString>> own;
    while (notes.next())
        own.append({notes.value(0).toString().left(19), notes.value(1).toString()});
    const int what = own.isEmpty() ? 0 : int(m_random.bounded(8));
    const auto& [time, subject] =
        own.isEmpty() ? std::pair<QString, QString>() : own[m_random.bounded(int(own.size()))];
    const QString where = uR"("Zeitmarke" = '%1' AND "Absender" = '%2' AND "Betref" = '%3')"_s.arg(
        time, user, QString(subject).replace(u'\'', u"''"_s));
    const QString newSubject =
        Subjects[m_random.bounded(int(Subjects.size()))] +
        (m_random.bounded(2) ? QString() : u" "_s + QString::number(++m_made));
    QString sql;
    switch (what) {
    case 0:
    case 1:
    case 2:
        sql = uR"(INSERT INTO notiz (%1) VALUES ('%2', '%3', '%4', 'neu', %5))"_s.arg(
            Columns, stamp(Start.addSecs(m_random.bounded(20))), user, newSubject,
            m_random.bounded(4) == 0 ? u"TRUE"_s : u"FALSE"_s);
        break;
    case 3:
        sql = uR"(UPDATE notiz SET "Betref" = '%1' WHERE %2)"_s.arg(newSubject, where);
        break;
    case 4:
        sql = uR"(UPDATE notiz SET "Notiz" = 'anders' WHERE %1)"_s.arg(where);
        break;
    case 5:
        sql = uR"(DELETE FROM notiz WHERE %1)"_s.arg(where);
        break;
    case 6:
        sql = uR"(UPDATE notiz SET "Privat" = NOT "Privat" WHERE %1)"_s.arg(where);
        break;
    default:
        sql = uR"(UPDATE notiz SET "Zeitmarke" = '%1' WHERE %2)"_s.arg(
            stamp(Start.addSecs(20 + m_random.bounded(20))), where);
        break;
    }
    try {
        TestDatabase::writeAsProgram(session, {sql});
    } catch (const std::exception&) {
        // A key taken already: the change is not made, as in the program.
    }
}

void TestTopicTree::refreshEqualsAFullReadAfterRandomChanges()
{
    QTreeView* tree = f->form().TopicsTreeView;
    int partial = 0;
    const int rounds = 40;
    for (int round = 0; round < rounds; ++round) {
        const int changes = 1 + int(m_random.bounded(3));
        for (int i = 0; i < changes; ++i) {
            const bool anna = m_random.bounded(2) == 0;
            changeAtRandom(anna ? *m_anna : f->session(), anna ? u"anna"_s : f->me());
        }
        // Now and then a minute passes, and the journal's entries settle.
        if (m_random.bounded(2) == 0)
            f->database().runForeignSql(
                TestDatabase::isPostgres()
                    ? u"UPDATE zettlix_journal SET at = at - interval '2 minutes'"_s
                    : u"UPDATE zettlix_journal SET at = datetime(at, '-2 minutes')"_s);
        // The user looks at a note first, then refreshes with the key.
        if (m_random.bounded(2) == 0 && TopikListe->Model().rows().total() > 0)
            f->clickNode(
                TopikListe->Model().noteIndex({TopicRows::Offentlich, 0}).data().toString());
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F5);
        partial += int(TopikListe->LastRebuildWasPartial());
        const QString refreshed = shown();
        TopikListe->RebuildAll();
        QCOMPARE(refreshed, shown());
    }
    // Most refreshes read only what changed; some had to read all (many changes at once).
    QVERIFY2(partial >= rounds / 2, qPrintable(QString::number(partial)));
}

// anna makes her public note private: the journal tells the user, whose refresh reads
// only that and no longer lists the note.
void TestTopicTree::aNoteMadePrivateLeavesByTheJournal()
{
    TestDatabase::writeAsProgram(
        *m_anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-14 11:00:00', 'anna', 'Geheim', 'g', FALSE))"_s
             .arg(Columns)});
    QTreeView* tree = f->form().TopicsTreeView;
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F5);
    QVERIFY(f->treeText().contains(u"Geheim"_s));
    TestDatabase::writeAsProgram(
        *m_anna, {uR"(UPDATE notiz SET "Privat" = TRUE WHERE "Betref" = 'Geheim')"_s});
    QTest::keyClick(tree, Qt::Key_F5);
    QVERIFY(TopikListe->LastRebuildWasPartial());
    QVERIFY2(!f->treeText().contains(u"Geheim"_s), qPrintable(f->treeText()));
    const QString refreshed = shown();
    TopikListe->RebuildAll();
    QCOMPARE(refreshed, shown());
}

QTEST_MAIN(TestTopicTree)
#include "tst_topictree.moc"
