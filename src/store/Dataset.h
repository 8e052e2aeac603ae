#pragma once

#include "Field.h"

#include <QList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace zettlix {

class Session;

enum class DatasetState
{
    Inactive,
    Browse,
    Edit,
    Insert,
};

// A dataset over the database: closed, or open on a current row (browse), or with a
// pending change of that row (edit) or a pending new row (insert). The pending row is
// written by post() and discarded by cancel().
class Dataset : public QObject
{
    Q_OBJECT

public:
    using DatasetEvent = std::function<void(Dataset&)>;

    explicit Dataset(Session& session, QObject* parent = nullptr);
    ~Dataset() override;

    Session& session() const { return m_session; }
    // The table that the dataset's rows are written to and deleted from; empty for none.
    virtual QString baseTableName() const { return {}; }

    Field& addField(FieldDef def);
    Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    const std::vector<std::unique_ptr<Field>>& fields() const { return m_fields; }

    DatasetState state() const { return m_state; }
    bool active() const { return m_state != DatasetState::Inactive; }
    bool editing() const
    {
        return m_state == DatasetState::Edit || m_state == DatasetState::Insert;
    }

    void open();
    void close();
    void first();
    void next();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return !m_hasRow; }

    void insert();
    // Starts changing the current row; on an empty dataset starts a new row instead.
    void edit();
    void post();
    void cancel();
    // Deletes the current row; with a new row pending, discards that row instead.
    void remove();
    // Ends a pending change: writes it when something was set, discards it otherwise.
    void checkBrowseMode();
    bool modified() const { return m_modified; }
    void refresh();
    // After a failed step: back to browsing what is stored, a pending change discarded
    // and the current row read anew. Never throws: it runs while another error is on its
    // way to the user, which is the one that matters.
    void resetAfterFailure() noexcept;

    // Data sources hear nothing in between; they hear once when enabled again.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    DatasetEvent beforeEdit;
    DatasetEvent onCalcFields;
    DatasetEvent afterOpen;
    DatasetEvent beforeClose;

    // For fields.
    QVariant fieldValue(const Field& field) const;
    void setFieldValue(const Field& field, const QVariant& value);

Q_SIGNALS:
    void stateChanged();
    void dataChanged();
    void currentChanged();

protected:
    // What a kind of dataset does with its cursor.
    virtual void openCursor() = 0;
    virtual void closeCursor() = 0;
    virtual bool fetchFirst() = 0; // false: no rows
    virtual bool fetchNext() = 0;  // false: was the last row; the current row stays
    virtual QVariant rowValue(int fieldIndex) const = 0;
    virtual bool canModify() const { return false; }
    virtual bool canDelete() const { return canModify(); }
    // The current row as it stands in the database now (the edit starts from it).
    virtual QList<QVariant> readRowForEdit();
    virtual void writeRow(bool inserting, const QList<QVariant>& values,
                          const QList<QVariant>& original);
    // Deletes the current row and moves to its neighbour; false when none is left.
    virtual bool deleteRow();
    virtual bool refreshRow() { return m_hasRow; }

    virtual void doAfterOpen();
    virtual void doBeforeClose();

    void checkActive() const;
    QList<QVariant> currentValues() const;
    void calculateFields();
    void notify(void (Dataset::*signal)());
    void setPositioned(bool hasRow);

private:
    Session& m_session;
    std::vector<std::unique_ptr<Field>> m_fields;
    DatasetState m_state = DatasetState::Inactive;
    bool m_hasRow = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    bool m_calculating = false;
    int m_disableCount = 0;
    bool m_changedWhileDisabled = false;
    QList<QVariant> m_editBuffer;
    QList<QVariant> m_originalBuffer;
    QList<QVariant> m_calcBuffer;
};

} // namespace zettlix
