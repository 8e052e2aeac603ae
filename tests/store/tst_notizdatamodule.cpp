#include "Errors.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TestDatabase.h"

#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

const QDateTime Stamp(QDate(2026, 12, 15), QTime(9, 30));

QStringList topicsFor(TNotizDataModule& module, const QString& user)
{
    module.TopicsQuery.close();
    module.TopicsQuery.param(0).setAsString(user);
    module.TopicsQuery.open();
    QStringList rows;
    for (; !module.TopicsQuery.eof(); module.TopicsQuery.next())
        rows << module.TopicsQueryTyp.asString() + u':' + module.TopicsQueryBetref.asString();
    return rows;
}

template <typename Error>
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return u"<no error>"_s;
}

} // namespace

class TestNotizDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void createdWithTablesOpenAndQueriesClosed();
    void topicsShowWhatTheUserMaySee_data();
    void topicsShowWhatTheUserMaySee();
    void topicsReadNoNoteText();
    void notizQueryFindsTheNoteOfItsWholeKey();
    void speichernTableCutsAndRefuses();
    void binIsLimitedToVisibleRowsAndRefusesEdits();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_session;
};

void TestNotizDataModule::init()
{
    QLocale::setDefault(QLocale(u"de_DE"_s));
    m_db = std::make_unique<TestDatabase>();
    m_session = m_db->open();
    const auto add = [&](int second, const char* sender, const char* subject, bool isPrivate) {
        m_db->addNote(*m_session, u"notiz"_s, Stamp.addSecs(second), QString::fromUtf8(sender),
                      QString::fromUtf8(subject), u"Text von "_s + QString::fromUtf8(sender),
                      isPrivate);
    };
    add(0, "anna", "Zebra", false);
    add(1, "bert", "Apfel", false);
    add(2, "anna", "Mein Geheimnis", true);
    add(3, "bert", "Bert privat", true);
    add(4, "anna", "Birne", true);
}

void TestNotizDataModule::cleanup()
{
    m_session.reset();
    m_db.reset();
}

void TestNotizDataModule::createdWithTablesOpenAndQueriesClosed()
{
    QCOMPARE(NotizDataModule, nullptr);
    {
        TNotizDataModule module(m_session, u"anna"_s);
        QCOMPARE(NotizDataModule, &module);
        QCOMPARE(module.LoeschenTable.state(), DatasetState::Browse);
        QCOMPARE(module.SpeichernTable.state(), DatasetState::Browse);
        QCOMPARE(module.TopicsQuery.state(), DatasetState::Inactive);
        QCOMPARE(module.NotizQuery.state(), DatasetState::Inactive);
        QCOMPARE(module.LoeschenDataSource.dataSet(), &module.LoeschenTable);
        QCOMPARE(module.TopicsQueryTyp.size(), 10);
        QVERIFY(module.TopicsQueryTyp.calculated());
    }
    QCOMPARE(NotizDataModule, nullptr);
}

void TestNotizDataModule::topicsShowWhatTheUserMaySee_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("anna: public, then her private ones")
        << "anna"
        << QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s, u"Privat:Birne"_s,
                       u"Privat:Mein Geheimnis"_s};
    QTest::newRow("bert") << "bert"
                          << QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s,
                                         u"Privat:Bert privat"_s};
    QTest::newRow("someone without notes")
        << "carla" << QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s};
}

void TestNotizDataModule::topicsShowWhatTheUserMaySee()
{
    QFETCH(QString, user);
    QFETCH(QStringList, rows);
    TNotizDataModule module(m_session, user);
    module.NotizQuery.prepare();
    module.TopicsQuery.prepare();
    QCOMPARE(topicsFor(module, user), rows);
    // Prepared once, opened again with a new value.
    QCOMPARE(topicsFor(module, u"nobody"_s),
             (QStringList{u"Offentlich:Apfel"_s, u"Offentlich:Zebra"_s}));
    QCOMPARE(topicsFor(module, user), rows);
    QCOMPARE(u"Offentlich"_s.size(), module.TopicsQueryTyp.size());
}

void TestNotizDataModule::topicsReadNoNoteText()
{
    TNotizDataModule module(m_session, u"anna"_s);
    QVERIFY(!module.TopicsQuery.findField(u"Notiz"_s));
    QVERIFY(!module.TopicsQuery.sql().contains(u"\"Notiz\""));
    QVERIFY(!module.TopicsQuery.sql().contains(u"*"));
}

void TestNotizDataModule::notizQueryFindsTheNoteOfItsWholeKey()
{
    // Two notes of one subject and one second, by two senders: each is found by its own
    // key, never the other.
    m_db->addNote(*m_session, u"notiz"_s, Stamp, u"carla"_s, u"Zebra"_s, u"Carlas Zebra"_s, false);
    TNotizDataModule module(m_session, u"anna"_s);
    module.NotizQuery.prepare();
    for (const QString& sender : {u"anna"_s, u"carla"_s}) {
        module.NotizQuery.close();
        module.NotizQuery.param(0).setAsString(u"Zebra"_s);
        module.NotizQuery.param(1).setAsDateTime(Stamp);
        module.NotizQuery.param(2).setAsString(sender);
        module.NotizQuery.open();
        QStringList senders;
        for (; !module.NotizQuery.eof(); module.NotizQuery.next())
            senders << module.NotizQueryAbsender.asString();
        QCOMPARE(senders, QStringList{sender});
    }

    // The time stamp must match to the second.
    module.NotizQuery.close();
    module.NotizQuery.param(1).setAsDateTime(Stamp.addSecs(1));
    module.NotizQuery.open();
    QVERIFY(module.NotizQuery.isEmpty());
    QCOMPARE(module.NotizQueryNotiz.asString(), QString());
}

void TestNotizDataModule::speichernTableCutsAndRefuses()
{
    TNotizDataModule module(m_session, u"anna"_s);
    Table& table = module.SpeichernTable;
    const auto insert = [&](const QString& sender, const QString& subject) {
        table.insert();
        module.SpeichernTableAbsender.setAsString(sender);
        module.SpeichernTableZeitmarke.setAsDateTime(Stamp.addSecs(100));
        module.SpeichernTablePrivat.setAsBoolean(false);
        module.SpeichernTableBetref.setAsString(subject);
        module.SpeichernTableNotiz.setAsString(u"x"_s);
        table.post();
    };
    insert(QString(160, u'a'), QString(60, u'b'));
    QCOMPARE(module.SpeichernTableAbsender.asString(), QString(150, u'a'));
    QCOMPARE(module.SpeichernTableBetref.asString(), QString(50, u'b'));

    QCOMPARE(errorOf<EDatabaseError>([&] { insert(u"anna"_s, QString()); }),
             u"Field 'Betref' must have a value"_s);
    table.cancel();
    try {
        insert(QString(150, u'a'), QString(50, u'b'));
        QFAIL("no key violation");
    } catch (const EDBEngineError& e) {
        QCOMPARE(e.errors().front().errorCode, EngineErrorCode::KeyViolation);
    }
    table.cancel();
    QCOMPARE(m_db->count(*m_session, u"notiz"_s), 6);
}

void TestNotizDataModule::binIsLimitedToVisibleRowsAndRefusesEdits()
{
    m_db->addNote(*m_session, u"no_loe"_s, Stamp, u"bert"_s, u"Berts Geheimnis"_s, {}, true);
    m_db->addNote(*m_session, u"no_loe"_s, Stamp, u"bert"_s, u"Gelöscht"_s, u"weg"_s, false);
    TNotizDataModule module(m_session, u"anna"_s);
    Table& bin = module.LoeschenTable;
    QCOMPARE(bin.recordCount(), 1);
    QCOMPARE(module.LoeschenTableBetref.asString(), u"Gelöscht"_s);

    QCOMPARE(errorOf<EProgrammError>([&] { bin.edit(); }),
             u"Man darf diese Datensatz nicht verändern..."_s);
    QCOMPARE(bin.state(), DatasetState::Browse);
    QCOMPARE(module.LoeschenTableBetref.asString(), u"Gelöscht"_s);

    // Inserting and removing are not refused.
    bin.insert();
    module.LoeschenTableZeitmarke.setAsDateTime(Stamp);
    module.LoeschenTableAbsender.setAsString(u"anna"_s);
    module.LoeschenTableBetref.setAsString(u"Neu im Papierkorb"_s);
    module.LoeschenTablePrivat.setAsBoolean(true);
    bin.post();
    QCOMPARE(bin.recordCount(), 2);
    bin.remove();
    bin.remove();
    QVERIFY(bin.isEmpty());
    QCOMPARE(m_db->count(*m_session, u"no_loe"_s), 1); // bert's private note stays
}

QTEST_GUILESS_MAIN(TestNotizDataModule)
#include "tst_notizdatamodule.moc"
