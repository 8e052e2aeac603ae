#pragma once

#include <QString>

namespace zettlix {

// What a node of the topic tree stands for: a note (its subject, its time stamp as
// regional text, its sender), or, by a fixed key in Betref, the root or a group.
class TDataTopik
{
public:
    static constexpr QStringView RootKey = u"000001";
    static constexpr QStringView PrivatKey = u"000002";
    static constexpr QStringView OffentlichKey = u"000003";

    QString Betref;
    QString Zeitmarke;
    QString Absender;

    // The root and the groups stand for no note.
    bool IsFixedNode() const;
};

// The current topic: the record last attached or read. It owns nothing.
extern TDataTopik* DataTopik;

} // namespace zettlix
