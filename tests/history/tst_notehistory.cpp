#include "NoteHistory.h"
#include "PurgedNotes.h"
#include "Session.h"
#include "TempConfig.h"
#include "TestDatabase.h"

#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TempConfig;
using test::TestDatabase;

// The versions the engines keep of every save, whoever writes, and who may read them.
class TestNoteHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void everySaveIsKeptWithItsAuthor();
    void aNoteFromBeforeKeepsItsEarlierState();
    void versionsAreAsPrivateAsTheNote();
    void onlyTheTriggerWritesVersions();
    void versionsAreThinnedAndCapped();
    void purgedNotesComeBackToWhoMayReadThem();

private:
    // "kind subject: text by who" of every version the session may read, newest first.
    QStringList history(Session& session, const QString& user, const QString& subject,
                        const QString& sender = u"anna"_s);
    void write(Session& session, const QString& sql) const;

    std::unique_ptr<TempConfig> m_config;
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_anna;
    std::shared_ptr<Session> m_bert;
};

namespace {

const QString Key = uR"("Zeitmarke" = '2026-12-15 10:00:00' AND "Absender" = 'anna')"_s;
const QString Columns = uR"("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")"_s;
const QDateTime Stamp(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);

QString kindText(NoteVersion::Kind kind)
{
    switch (kind) {
    case NoteVersion::Kind::Earlier:
        return u"earlier"_s;
    case NoteVersion::Kind::New:
        return u"new"_s;
    case NoteVersion::Kind::Changed:
        return u"changed"_s;
    case NoteVersion::Kind::Deleted:
        return u"deleted"_s;
    case NoteVersion::Kind::Restored:
        return u"restored"_s;
    }
    return {};
}

QString insert(const QString& subject, const QString& text, bool isPrivate = false)
{
    return uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', '%2', '%3', %4))"_s
        .arg(Columns, subject, text, isPrivate ? u"TRUE"_s : u"FALSE"_s);
}

QString update(const QString& assignment)
{
    return uR"(UPDATE notiz SET %1 WHERE %2)"_s.arg(assignment, Key);
}

} // namespace

void TestNoteHistory::init()
{
    m_config = std::make_unique<TempConfig>();
    m_db = std::make_unique<TestDatabase>();
    if (TestDatabase::isPostgres())
        m_db->addMembers({u"anna"_s, u"bert"_s});
    m_anna = m_db->openAs(u"anna"_s);
    m_bert = m_db->openAs(u"bert"_s);
}

void TestNoteHistory::cleanup()
{
    m_anna.reset();
    m_bert.reset();
    m_db.reset();
    m_config.reset();
}

QStringList TestNoteHistory::history(Session& session, const QString& user, const QString& subject,
                                     const QString& sender)
{
    QStringList lines;
    for (const NoteVersion& version : NoteHistory::of(session, user, Stamp, sender, subject))
        lines << u"%1 %2: %3 by %4"_s.arg(kindText(version.kind), version.betref, version.text,
                                          version.who.isEmpty() ? u"?"_s : version.who);
    return lines;
}

void TestNoteHistory::write(Session& session, const QString& sql) const
{
    TestDatabase::writeAsProgram(session, {sql});
}

void TestNoteHistory::everySaveIsKeptWithItsAuthor()
{
    QVERIFY(NoteHistory::isKept(*m_anna));
    write(*m_anna, insert(u"Plan"_s, u"a"_s));
    write(*m_anna, update(uR"("Notiz" = 'b')"_s));
    write(*m_bert, update(uR"("Betref" = 'Plan B')"_s));
    // A save that changes nothing keeps nothing.
    write(*m_bert, update(uR"("Notiz" = 'b')"_s));
    // Deleted into the bin, and back; then another program.
    TestDatabase::writeAsProgram(
        *m_bert, {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE %2)"_s.arg(Columns, Key),
                  uR"(DELETE FROM notiz WHERE %1)"_s.arg(Key)});
    TestDatabase::writeAsProgram(
        *m_anna, {uR"(INSERT INTO notiz (%1) SELECT %1 FROM no_loe WHERE %2)"_s.arg(Columns, Key),
                  uR"(DELETE FROM no_loe WHERE %1)"_s.arg(Key)});
    m_db->runForeignSql(update(uR"("Notiz" = 'c')"_s));
    const QString foreign = TestDatabase::isPostgres() ? u"postgres"_s : u"?"_s;
    const QStringList all{u"changed Plan B: c by "_s + foreign, u"restored Plan B: b by anna"_s,
                          u"deleted Plan B: b by bert"_s,       u"changed Plan B: b by bert"_s,
                          u"changed Plan: b by anna"_s,         u"new Plan: a by anna"_s};
    QCOMPARE(history(*m_bert, u"bert"_s, u"Plan B"_s), all);

    // Purged from the bin, the note lives on in its versions.
    TestDatabase::writeAsProgram(
        *m_bert, {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE %2)"_s.arg(Columns, Key),
                  uR"(DELETE FROM notiz WHERE %1)"_s.arg(Key)});
    write(*m_bert, uR"(DELETE FROM no_loe WHERE %1)"_s.arg(Key));
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan B"_s).first(), u"deleted Plan B: c by bert"_s);
    // Another note of the same sender and second has a history of its own.
    write(*m_anna, insert(u"Plan"_s, u"x"_s));
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s), QStringList({u"new Plan: x by anna"_s}));
    // The time is the server's, in UTC, to the second.
    const auto versions = NoteHistory::of(*m_anna, u"anna"_s, Stamp, u"anna"_s, u"Plan"_s);
    QVERIFY(qAbs(versions.front().at.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
}

void TestNoteHistory::aNoteFromBeforeKeepsItsEarlierState()
{
    // A note written where no versions were kept: an older file, or a server set up
    // before. Opened by this program, the file is given them.
    if (TestDatabase::isPostgres()) {
        write(*m_anna, insert(u"Plan"_s, u"a"_s));
        m_db->runForeignSql(u"DELETE FROM zettlix_versions"_s);
    } else {
        m_anna.reset();
        m_bert.reset();
        m_db->runForeignSql(
            uR"(DROP TRIGGER notiz_INSERT_versions; DROP TRIGGER notiz_UPDATE_versions;
            DROP TRIGGER notiz_DELETE_versions; DROP TABLE zettlix_versions;
            DROP TABLE zettlix_history_keep;)"_s +
            insert(u"Plan"_s, u"a"_s));
        m_anna = m_db->openAs(u"anna"_s);
        QVERIFY(NoteHistory::isKept(*m_anna));
        QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s), QStringList());
    }
    write(*m_anna, update(uR"("Betref" = 'Plan B', "Notiz" = 'b')"_s));
    write(*m_anna, update(uR"("Notiz" = 'c')"_s));
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan B"_s),
             QStringList({u"changed Plan B: c by anna"_s, u"changed Plan B: b by anna"_s,
                          u"earlier Plan: a by ?"_s}));
    QVERIFY(
        !NoteHistory::of(*m_anna, u"anna"_s, Stamp, u"anna"_s, u"Plan B"_s).back().at.isValid());
}

void TestNoteHistory::versionsAreAsPrivateAsTheNote()
{
    // A public note with a version others read, then made private; and a private note.
    write(*m_anna, insert(u"Plan"_s, u"offen"_s));
    write(*m_anna, update(uR"("Notiz" = 'noch offen')"_s));
    QCOMPARE(history(*m_bert, u"bert"_s, u"Plan"_s).size(), 2);
    write(*m_anna, update(uR"("Privat" = TRUE, "Notiz" = 'geheim')"_s));
    write(
        *m_anna,
        uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Tagebuch', 'x', TRUE))"_s
            .arg(Columns));
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s).size(), 3);
    QCOMPARE(history(*m_anna, u"anna"_s, u"Tagebuch"_s).size(), 1);
    QCOMPARE(history(*m_bert, u"bert"_s, u"Plan"_s), QStringList());
    QCOMPARE(history(*m_bert, u"bert"_s, u"Tagebuch"_s), QStringList());
    if (!TestDatabase::isPostgres())
        return;
    // The server hides them by any route: a member's own query reads none of them.
    QCOMPARE(TestDatabase::rawSql(*m_bert, uR"(SELECT * FROM zettlix_versions)"_s), 0);
    QCOMPARE(TestDatabase::rawSql(*m_anna, uR"(SELECT * FROM zettlix_versions)"_s), 4);
    // Made public again, the note shows only what was saved since.
    write(*m_anna, update(uR"("Privat" = FALSE, "Notiz" = 'wieder offen')"_s));
    QCOMPARE(history(*m_bert, u"bert"_s, u"Plan"_s),
             QStringList({u"changed Plan: wieder offen by anna"_s}));
}

void TestNoteHistory::onlyTheTriggerWritesVersions()
{
    if (!TestDatabase::isPostgres())
        QSKIP("PostgreSQL: whoever may write an SQLite file may write all of it");
    write(*m_anna, insert(u"Plan"_s, u"a"_s));
    // A member with psql writes no version, changes none, removes none, nor the rules
    // of keeping them.
    Session& bert = *m_bert;
    for (
        const QString& sql :
        {uR"(INSERT INTO zettlix_versions (at, kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat", who)
              VALUES (now(), 'changed', '2026-12-15 10:00:00', 'anna', 'Plan', 'falsch', FALSE, 'anna'))"_s,
         uR"(UPDATE zettlix_versions SET "Notiz" = 'falsch')"_s,
         uR"(UPDATE zettlix_versions SET who = 'bert')"_s, uR"(DELETE FROM zettlix_versions)"_s,
         uR"(UPDATE zettlix_history_keep SET most = 1)"_s, uR"(SELECT zettlix_keep_version())"_s,
         uR"(DROP TABLE zettlix_versions)"_s,
         uR"(ALTER TABLE notiz DISABLE TRIGGER notiz_versions)"_s})
        QVERIFY2(TestDatabase::rawSql(bert, sql) < 0, qPrintable(sql));
    // A temporary table of the same name stands in for nothing the trigger writes.
    QVERIFY(TestDatabase::rawSql(
                bert, u"CREATE TEMPORARY TABLE zettlix_versions (LIKE public.notiz)"_s) >= 0);
    write(bert, update(uR"("Notiz" = 'b')"_s));
    TestDatabase::rawSql(bert, u"DROP TABLE pg_temp.zettlix_versions"_s);
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s),
             QStringList({u"changed Plan: b by bert"_s, u"new Plan: a by anna"_s}));
}

void TestNoteHistory::versionsAreThinnedAndCapped()
{
    const bool pg = TestDatabase::isPostgres();
    write(*m_anna, insert(u"Plan"_s, u"neu"_s));
    // Versions another program left, oldest first: two in the month of 200 days ago, one
    // in that of 150 days ago, two of the last days.
    const auto at = [pg](int daysAgo, int hour, bool monthStart) {
        if (pg)
            return monthStart
                       ? u"date_trunc('month', timezone('UTC', now()) - interval '%1 days')"
                         u" + interval '%2 hours'"_s.arg(daysAgo)
                             .arg(hour)
                       : u"timezone('UTC', now()) - interval '%1 days %2 hours'"_s.arg(daysAgo).arg(
                             hour);
        return monthStart
                   ? u"strftime('%Y-%m-01 0%2:00:00', 'now', '-%1 days')"_s.arg(daysAgo).arg(hour)
                   : u"strftime('%Y-%m-%d %H:%M:%S', 'now', '-%1 days', '-%2 hours')"_s.arg(daysAgo)
                         .arg(hour);
    };
    QString old = u"DELETE FROM zettlix_versions;"_s;
    for (const auto& [when, text] :
         {std::pair{at(200, 1, true), u"200a"_s}, std::pair{at(200, 2, true), u"200b"_s},
          std::pair{at(150, 1, true), u"150"_s}, std::pair{at(5, 2, false), u"5a"_s},
          std::pair{at(5, 1, false), u"5b"_s}})
        old +=
            uR"(INSERT INTO zettlix_versions (at, kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat", who)
                   VALUES (%1, 'changed', '2026-12-15 10:00:00', 'anna', 'Plan', '%2', FALSE, 'x');)"_s
                .arg(when, text);
    m_db->runForeignSql(old);
    // A save now and then thins them: within 16 saves one does.
    QStringList expected{u"changed Plan: 5b by x"_s, u"changed Plan: 5a by x"_s,
                         u"changed Plan: 150 by x"_s, u"changed Plan: 200b by x"_s};
    for (int i = 1; i <= 16; ++i) {
        write(*m_anna, update(uR"("Notiz" = '%1')"_s.arg(i)));
        expected.prepend(u"changed Plan: %1 by anna"_s.arg(i));
    }
    // Of the month 200 days ago the later version stays; those of the last days all do.
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s), expected);
    // At most as many versions of a note as set, the newest.
    m_db->runForeignSql(pg ? u"UPDATE zettlix_history_keep SET most = 7"_s
                           : u"INSERT INTO zettlix_history_keep VALUES (1, 90, 7)"_s);
    write(*m_anna, update(uR"("Notiz" = '17')"_s));
    expected.prepend(u"changed Plan: 17 by anna"_s);
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s), expected.mid(0, 7));
}

void TestNoteHistory::purgedNotesComeBackToWhoMayReadThem()
{
    const auto purge = [](Session& session, const QString& sender, const QString& subject,
                          bool isPrivate) {
        const QString key =
            uR"("Zeitmarke" = '2026-12-15 10:00:00' AND "Absender" = '%1' AND "Betref" = '%2')"_s
                .arg(sender, subject);
        TestDatabase::writeAsProgram(
            session,
            {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', '%2', '%3', 'Text von %3', %4))"_s
                 .arg(Columns, sender, subject, isPrivate ? u"TRUE"_s : u"FALSE"_s),
             uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE %2)"_s.arg(Columns, key),
             uR"(DELETE FROM notiz WHERE %1)"_s.arg(key)});
        TestDatabase::writeAsProgram(session, {uR"(DELETE FROM no_loe WHERE %1)"_s.arg(key)});
    };
    purge(*m_anna, u"anna"_s, u"Plan"_s, false);
    purge(*m_anna, u"anna"_s, u"Tagebuch"_s, true);
    purge(*m_bert, u"bert"_s, u"Berts"_s, true);
    // A note in the bin is not purged.
    write(*m_anna, insert(u"Im Papierkorb"_s, u"x"_s));
    TestDatabase::writeAsProgram(*m_anna,
                                 {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz)"_s.arg(Columns),
                                  uR"(DELETE FROM notiz)"_s});
    const auto subjects = [](Session& session, const QString& user) {
        QStringList out;
        for (const PurgedNote& note : PurgedNotes::all(session, user))
            out << note.betref + u" by "_s + note.deletedBy;
        return out;
    };
    QCOMPARE(subjects(*m_anna, u"anna"_s), QStringList({u"Tagebuch by anna"_s, u"Plan by anna"_s}));
    QCOMPARE(subjects(*m_bert, u"bert"_s), QStringList({u"Berts by bert"_s, u"Plan by anna"_s}));

    // Anybody brings back a public note, under its author's name, once.
    const auto planOf = [](Session& session, const QString& user) {
        for (const PurgedNote& note : PurgedNotes::all(session, user))
            if (note.betref == u"Plan")
                return note;
        return PurgedNote();
    };
    const PurgedNote plan = planOf(*m_bert, u"bert"_s);
    QCOMPARE(plan.text, u"Text von Plan"_s);
    QVERIFY(PurgedNotes::bringBack(*m_bert, plan));
    QVERIFY(!PurgedNotes::bringBack(*m_anna, plan));
    QCOMPARE(
        TestDatabase::rawSql(
            *m_anna,
            uR"(SELECT * FROM notiz WHERE "Betref" = 'Plan' AND "Absender" = 'anna' AND "Notiz" = 'Text von Plan')"_s),
        1);
    QCOMPARE(subjects(*m_bert, u"bert"_s), QStringList({u"Berts by bert"_s}));
    QCOMPARE(history(*m_anna, u"anna"_s, u"Plan"_s).first(), u"new Plan: Text von Plan by bert"_s);

    // Another's private note does not come back, whatever version a member names.
    PurgedNote tagebuch;
    for (const PurgedNote& note : PurgedNotes::all(*m_anna, u"anna"_s))
        tagebuch = note;
    QCOMPARE(tagebuch.betref, u"Tagebuch"_s);
    if (TestDatabase::isPostgres()) {
        QVERIFY(!PurgedNotes::bringBack(*m_bert, tagebuch));
        QCOMPARE(
            TestDatabase::rawSql(*m_anna, uR"(SELECT * FROM notiz WHERE "Betref" = 'Tagebuch')"_s),
            0);
    }
    // A new note under the purged one's key: that one is no longer there to bring back.
    write(
        *m_anna,
        uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Tagebuch', 'neu', TRUE))"_s
            .arg(Columns));
    QCOMPARE(subjects(*m_anna, u"anna"_s), QStringList());
    QVERIFY(!PurgedNotes::bringBack(*m_anna, tagebuch));
}

QTEST_GUILESS_MAIN(TestNoteHistory)
#include "tst_notehistory.moc"
