#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zettlix::test {

// A fresh, empty XDG configuration directory for one test; the old one comes back
// afterwards.
class TempConfig
{
public:
    TempConfig();
    ~TempConfig();
    TempConfig(const TempConfig&) = delete;
    TempConfig& operator=(const TempConfig&) = delete;

    QString dir() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // The settings file's whole content, or a null array when it does not exist.
    QByteArray read(const QString& name = QStringLiteral("Zettlix.ini")) const;
    void write(const QByteArray& content, const QString& name = QStringLiteral("Zettlix.ini"));

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace zettlix::test
