#pragma once

#include "Exception.h"
#include "SettingsKeys.h"

#include <QString>

#include <optional>

namespace zettlix {

class EIniFileException : public Exception
{
public:
    using Exception::Exception;
};

// A settings file of the INI kind. The object holds nothing but the name: every read
// goes to the file anew and every write replaces one key's value in the file at once,
// keeping every other line. A bare name lies in the user's configuration directory
// ($XDG_CONFIG_HOME, else ~/.config).
//
// A write never leaves a torn file: the new content goes to a file beside the old one,
// which is then renamed over it.
class IniFile
{
public:
    explicit IniFile(QString fileName);

    const QString& fileName() const { return m_fileName; }
    QString path() const;

    int readInteger(QStringView section, QStringView key, int defaultValue) const;
    bool readBool(QStringView section, QStringView key, bool defaultValue) const;
    // Throw EIniFileException ("Unable to write to <name>") when the file cannot be written.
    void writeInteger(QStringView section, QStringView key, int value);
    void writeBool(QStringView section, QStringView key, bool value);

    int read(const IntegerKey& key) const;
    bool read(const BoolKey& key) const;
    void write(const IntegerKey& key, int value);
    void write(const BoolKey& key, bool value);

    // The conversion of a value's text into an integer: decimal with an optional sign,
    // or "$" and hexadecimal digits taken as a signed 32-bit value; nothing may follow.
    static std::optional<int> toInteger(QString text);

private:
    QString readString(QStringView section, QStringView key) const;
    void writeString(QStringView section, QStringView key, const QString& value);

    QString m_fileName;
};

} // namespace zettlix
