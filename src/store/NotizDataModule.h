#pragma once

#include "DataSource.h"
#include "NoteFields.h"
#include "Query.h"
#include "Table.h"

#include <QObject>

#include <memory>

namespace zettlix {

class Session;

// Every dataset of the notes window and its dialogs. One exists while the notes window
// is open; creating it opens the bin table and then the notes table.
class TNotizDataModule : public QObject
{
    Q_OBJECT

public:
    // The current user decides which deleted notes the bin shows: the public ones and
    // the user's own private ones.
    TNotizDataModule(std::shared_ptr<Session> session, const QString& currentUser,
                     QObject* parent = nullptr);
    ~TNotizDataModule() override;

    Session& session() const { return *m_session; }
    // The statement of TopicsQuery.
    static QString topicsSql();

    void TopicsQueryCalcFields(Dataset& dataSet);
    void LoeschenTableBeforeEdit(Dataset& dataSet);

private:
    std::shared_ptr<Session> m_session;

public:
    Query TopicsQuery;
    Field& TopicsQueryZeitmarke;
    Field& TopicsQueryAbsender;
    Field& TopicsQueryBetref;
    Field& TopicsQueryPrivat;
    Field& TopicsQueryTyp;

    Table LoeschenTable;
    Field& LoeschenTableZeitmarke;
    Field& LoeschenTableAbsender;
    Field& LoeschenTableBetref;
    Field& LoeschenTableNotiz;
    Field& LoeschenTablePrivat;

    DataSource LoeschenDataSource;

    Table SpeichernTable;
    Field& SpeichernTableZeitmarke;
    Field& SpeichernTableAbsender;
    Field& SpeichernTableBetref;
    Field& SpeichernTableNotiz;
    Field& SpeichernTablePrivat;

    Query NotizQuery;
    Field& NotizQueryZeitmarke;
    Field& NotizQueryAbsender;
    Field& NotizQueryBetref;
    Field& NotizQueryNotiz;
    Field& NotizQueryPrivat;
};

// The program-wide reference to the data module while it exists.
extern TNotizDataModule* NotizDataModule;

} // namespace zettlix
