#pragma once

#include <QStringView>

namespace zettlix {

inline constexpr QStringView SettingsFileName = u"Zettlix.ini";

struct IntegerKey
{
    QStringView section;
    QStringView key;
    int defaultValue;
};

struct BoolKey
{
    QStringView section;
    QStringView key;
    bool defaultValue;
};

// Every key of the settings file with its default, so that no name is spelled twice.
namespace SettingsKeys {
inline constexpr BoolKey MessageBox{u"Datenbank", u"MessageBox", false};
inline constexpr IntegerKey Left{u"Position", u"Left", 0};
inline constexpr IntegerKey Width{u"Position", u"Width", 454};
inline constexpr IntegerKey Top{u"Position", u"Top", 0};
inline constexpr IntegerKey Height{u"Position", u"Height", 367};
inline constexpr IntegerKey BreiteTreeView{u"Position", u"BreiteTreeView", 152};
// How long the database keeps the notes' versions; 0 (unset) leaves it as the database has it.
inline constexpr IntegerKey VerlaufTage{u"Verlauf", u"Tage", 0};
inline constexpr IntegerKey VerlaufFassungen{u"Verlauf", u"Fassungen", 0};
} // namespace SettingsKeys

} // namespace zettlix
