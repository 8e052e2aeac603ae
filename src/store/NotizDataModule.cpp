#include "NotizDataModule.h"

#include "Engine.h"
#include "Errors.h"
#include "Session.h"

namespace zettlix {

TNotizDataModule* NotizDataModule = nullptr;

namespace {

// Public notes first, then the user's own private ones, each by subject, and notes of one
// subject by sender and time: the index's order, decided for every row, by which the
// tree places a changed note. The note text is not read: the tree never shows it. The
// time stamp comes as its ISO text, which the store reads fastest (a driver's own
// date-time values cost a zone lookup per row). Any "Privat" that is not false (another
// program may have written 2) is private.
const QString TopicsSql = QStringLiteral(
    R"(SELECT CAST(notiz."Zeitmarke" AS TEXT) AS "Zeitmarke", notiz."Absender", notiz."Betref", notiz."Privat"
FROM notiz
WHERE ( ( notiz."Absender" = ? ) AND
        ( notiz."Privat" <> FALSE ) ) OR
      ( notiz."Privat" = FALSE )
ORDER BY notiz."Privat", notiz."Betref", notiz."Absender", notiz."Zeitmarke")");

// The note that a node of the tree stands for, by its whole key (subject, time stamp and
// sender) as the tree holds it, also where another program stored it in a form of its
// own: two users' notes of one subject and one second are two notes. Its columns are
// read as stored, so that deleting the row through the query finds it exactly.
QString notizSql(const Engine& engine)
{
    QStringList columns;
    for (const auto& [name, type] :
         {std::pair{"Zeitmarke", FieldType::DateTime}, std::pair{"Absender", FieldType::String},
          std::pair{"Betref", FieldType::String}, std::pair{"Notiz", FieldType::Memo},
          std::pair{"Privat", FieldType::Boolean}}) {
        const QString column = QStringLiteral("notiz.\"%1\"").arg(QLatin1String(name));
        columns.append(QStringLiteral("%1 AS \"%2\"")
                           .arg(engine.storedColumn(column, type), QLatin1String(name)));
    }
    return QStringLiteral("SELECT %1\nFROM notiz\nWHERE ( %2 ) AND\n      ( %3 ) AND\n      ( %4 )")
        .arg(columns.join(u", "),
             engine.lookupEquals(QStringLiteral("notiz.\"Betref\""), FieldType::String),
             engine.lookupEquals(QStringLiteral("notiz.\"Zeitmarke\""), FieldType::DateTime),
             engine.lookupEquals(QStringLiteral("notiz.\"Absender\""), FieldType::String));
}

} // namespace

TNotizDataModule::TNotizDataModule(std::shared_ptr<Session> session, const QString& currentUser,
                                   QObject* parent)
    : QObject(parent), m_session(std::move(session)), TopicsQuery(*m_session, this),
      TopicsQueryZeitmarke(TopicsQuery.addField(zeitmarkeField(false))),
      TopicsQueryAbsender(TopicsQuery.addField(absenderField(false))),
      TopicsQueryBetref(TopicsQuery.addField(betrefField(false))),
      TopicsQueryPrivat(TopicsQuery.addField(privatField(false))),
      TopicsQueryTyp(
          TopicsQuery.addField({QStringLiteral("Typ"), FieldType::String, 10, false, true})),
      LoeschenTable(*m_session, this),
      LoeschenTableZeitmarke(LoeschenTable.addField(zeitmarkeField(true))),
      LoeschenTableAbsender(LoeschenTable.addField(absenderField(true))),
      LoeschenTableBetref(LoeschenTable.addField(betrefField(true))),
      LoeschenTableNotiz(LoeschenTable.addField(binNotizField())),
      LoeschenTablePrivat(LoeschenTable.addField(privatField(true))),
      LoeschenDataSource(&LoeschenTable, this), SpeichernTable(*m_session, this),
      SpeichernTableZeitmarke(SpeichernTable.addField(zeitmarkeField(true))),
      SpeichernTableAbsender(SpeichernTable.addField(absenderField(true))),
      SpeichernTableBetref(SpeichernTable.addField(betrefField(true))),
      SpeichernTableNotiz(SpeichernTable.addField(notizField())),
      SpeichernTablePrivat(SpeichernTable.addField(privatField(true))),
      NotizQuery(*m_session, this), NotizQueryZeitmarke(NotizQuery.addField(zeitmarkeField(false))),
      NotizQueryAbsender(NotizQuery.addField(absenderField(false))),
      NotizQueryBetref(NotizQuery.addField(betrefField(false))),
      NotizQueryNotiz(NotizQuery.addField(notizField())),
      NotizQueryPrivat(NotizQuery.addField(privatField(false)))
{
    setObjectName(QStringLiteral("NotizDataModule"));

    TopicsQuery.setObjectName(QStringLiteral("TopicsQuery"));
    TopicsQuery.setSql(TopicsSql);
    TopicsQuery.addParam(FieldType::String);
    TopicsQuery.setUnidirectional(true);
    TopicsQuery.onCalcFields = [this](Dataset& dataSet) { TopicsQueryCalcFields(dataSet); };

    LoeschenTable.setObjectName(QStringLiteral("LoeschenTable"));
    LoeschenTable.setTableName(QStringLiteral("no_loe"));
    LoeschenTable.setRowIdColumn(QStringLiteral("Nr"));
    // For the module's whole life the bin holds only what the user's tree would list.
    LoeschenTable.setRestriction(QStringLiteral(R"("Privat" = FALSE OR "Absender" = ?)"),
                                 {currentUser});
    LoeschenTable.beforeEdit = [this](Dataset& dataSet) { LoeschenTableBeforeEdit(dataSet); };
    LoeschenDataSource.setObjectName(QStringLiteral("LoeschenDataSource"));

    SpeichernTable.setObjectName(QStringLiteral("SpeichernTable"));
    SpeichernTable.setTableName(QStringLiteral("notiz"));
    SpeichernTable.setKeyFields(
        {QStringLiteral("Zeitmarke"), QStringLiteral("Absender"), QStringLiteral("Betref")});

    NotizQuery.setObjectName(QStringLiteral("NotizQuery"));
    NotizQuery.setSql(notizSql(m_session->engine()));
    NotizQuery.addParam(FieldType::String);
    NotizQuery.addParam(FieldType::DateTime);
    NotizQuery.addParam(FieldType::String);
    NotizQuery.setLiveTable(QStringLiteral("notiz"));

    LoeschenTable.open();
    SpeichernTable.open();
    NotizDataModule = this;
}

QString TNotizDataModule::topicsSql()
{
    return TopicsSql;
}

TNotizDataModule::~TNotizDataModule()
{
    if (NotizDataModule == this)
        NotizDataModule = nullptr;
}

void TNotizDataModule::TopicsQueryCalcFields(Dataset&)
{
    TopicsQueryTyp.setAsString(TopicsQueryPrivat.asBoolean() ? QStringLiteral("Privat")
                                                             : QStringLiteral("Offentlich"));
}

void TNotizDataModule::LoeschenTableBeforeEdit(Dataset&)
{
    throw EProgrammError(tr("Man darf diese Datensatz nicht verändern..."));
}

} // namespace zettlix
