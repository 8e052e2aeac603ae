/*
 * Points three XDG variables at temporary directories for the object's life, then puts the former
 * values back.
 */
#include "TempConfig.h"

#include <QFile>

namespace zettlix::test {

namespace {

void restore(const char* name, const QByteArray& value)
{
    // A null array means the variable was not set at all, an empty one that it was set to nothing;
    // the two are restored differently.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

TempConfig::TempConfig()
    : m_previous(qgetenv("XDG_CONFIG_HOME")), m_previousData(qgetenv("XDG_DATA_HOME")),
      m_previousState(qgetenv("XDG_STATE_HOME"))
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_data.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
}

TempConfig::~TempConfig()
{
    restore("XDG_CONFIG_HOME", m_previous);
    restore("XDG_DATA_HOME", m_previousData);
    restore("XDG_STATE_HOME", m_previousState);
}

QByteArray TempConfig::read(const QString& name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.readAll();
    // An empty file must not read as null, which stands for a missing one.
    if (content.isNull())
        content = QByteArray("");
    return content;
}

void TempConfig::write(const QByteArray& content, const QString& name)
{
    QFile file(filePath(name));
    // Lets a read-only file be overwritten. The result is ignored, since the file may not exist
    // yet.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(file.fileName()));
    file.write(content);
}

} // namespace zettlix::test
