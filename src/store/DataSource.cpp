/*
 * Passes a dataset's signals on as its own while enabled, and announces fresh data when a dataset
 * is set or passing is switched on again.
 */
#include "DataSource.h"

#include "Dataset.h"

namespace zettlix {

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent)
{
    setDataSet(dataset);
}

void DataSource::setDataSet(Dataset* dataset)
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataset = dataset;
    if (!dataset)
        return;
    // The flag is read when a signal arrives, so setEnabled needs no reconnecting.
    const auto pass = [this](void (DataSource::*signal)()) {
        return [this, signal] {
            if (m_enabled)
                (this->*signal)();
        };
    };
    m_connections = {
        connect(dataset, &Dataset::dataChanged, this, pass(&DataSource::dataChanged)),
        connect(dataset, &Dataset::stateChanged, this, pass(&DataSource::stateChanged)),
        connect(dataset, &Dataset::currentChanged, this, pass(&DataSource::currentChanged)),
        connect(dataset, &QObject::destroyed, this, [this] { m_dataset = nullptr; }),
    };
    Q_EMIT dataChanged();
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    // Changes made while disabled were not passed on, so the receivers have to read anew.
    if (enabled)
        Q_EMIT dataChanged();
}

} // namespace zettlix
