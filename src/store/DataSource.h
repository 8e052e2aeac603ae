#pragma once

#include <QObject>

namespace zettlix {

class Dataset;

// Ties a dataset to what shows it: passes on the dataset's changes while enabled.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(Dataset* dataset = nullptr, QObject* parent = nullptr);

    Dataset* dataSet() const { return m_dataset; }
    void setDataSet(Dataset* dataset);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

Q_SIGNALS:
    void dataChanged();
    void stateChanged();
    void currentChanged();

private:
    Dataset* m_dataset = nullptr;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace zettlix
