#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zettlix::test {

// Fresh, empty XDG configuration, data and state directories for one test (so that the
// default note database is a new one too); the old ones come back afterwards.
class TempConfig
{
public:
    TempConfig();
    ~TempConfig();
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    QString dir() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString stateDir() const { return m_state.path(); }

    // The settings file's whole content, or a null array when it does not exist.
    QByteArray read(const QString& name = QStringLiteral("Zettlix.ini")) const;
    void write(const QByteArray& content, const QString& name = QStringLiteral("Zettlix.ini"));

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_data;
    QTemporaryDir m_state;
    QByteArray m_previous;
    QByteArray m_previousData;
    QByteArray m_previousState;
};

} // namespace zettlix::test
