#include "OldNotesTable.h"

#include "ImportError.h"
#include "Pxlib.h"

#include <QDir>
#include <QSet>

#include <cmath>

namespace zettlix {

namespace {

QString memoName(const QString& tablePath)
{
    QString name = QFileInfo(tablePath).completeBaseName();
    const bool upper = QFileInfo(tablePath).suffix() == QLatin1String("DB");
    return name + (upper ? QStringLiteral(".MB") : QStringLiteral(".mb"));
}

// The converter for a table's code page: Windows pages as windows-NNNN, DOS pages as
// IBMNNN; an invalid decoder where the system has none.
QStringDecoder decoderFor(int codePage)
{
    // The single-byte pages of Windows and DOS that old tables are written in; any other
    // number (a Unicode or EBCDIC page, a damaged header) would turn the texts into
    // something else.
    static const QSet<int> windows{874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
    static const QSet<int> dos{437, 737, 775, 850, 852, 855, 857, 860,
                               861, 862, 863, 864, 865, 866, 869};
    if (windows.contains(codePage))
        return QStringDecoder(QStringLiteral("windows-%1").arg(codePage).toLatin1().constData());
    if (dos.contains(codePage))
        return QStringDecoder(QStringLiteral("IBM%1").arg(codePage).toLatin1().constData());
    return QStringDecoder();
}

// Paradox keeps a time stamp as milliseconds since the first day of the year 1, counted
// as day 1: Julian day 1721426.
constexpr qint64 DayOne = 1721425;
constexpr double MsPerDay = 86400000.0;

QDateTime timestampOf(double milliseconds)
{
    if (!std::isfinite(milliseconds) || milliseconds < MsPerDay || milliseconds > 1e15)
        return {};
    const qint64 days = qint64(std::floor(milliseconds / MsPerDay));
    const qint64 seconds = qint64(std::floor((milliseconds - double(days) * MsPerDay) / 1000.0));
    const QDate date = QDate::fromJulianDay(DayOne + days);
    // Four-digit years only: the stored text of a time stamp has a fixed width.
    if (date.year() < 1 || date.year() > 9999)
        return {};
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)));
}

} // namespace

QString OldNotesTable::findFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QStringList matches;
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            matches.append(entry);
    // Copied from a Windows share, a folder may hold NOTIZ.DB beside notiz.db: which one
    // the old program used cannot be told.
    if (matches.size() > 1)
        throw ImportError(QStringLiteral("%1 holds %2: which one is meant cannot be told; "
                                         "remove the others.")
                              .arg(QDir::toNativeSeparators(dir.path()), matches.join(u", ")));
    return dir.filePath(matches.isEmpty() ? name : matches.first());
}

OldNotesTable::OldNotesTable(const QString& folder, const QString& name)
    : m_table(findFile(folder, name)), m_memos(findFile(folder, memoName(m_table.path()))),
      m_zeitmarke(field("Zeitmarke", pxfTimestamp)), m_absender(field("Absender", pxfAlpha)),
      m_betref(field("Betref", pxfAlpha)), m_notiz(field("Notiz", pxfMemoBLOb)),
      m_privat(field("Privat", pxfLogical)), m_decoder(decoderFor(m_table.codePage()))
{
    if (m_table.fields().size() != 5) {
        QStringList names;
        for (const ParadoxField& f : m_table.fields())
            names.append(f.name);
        throw ImportError(QStringLiteral("%1 has the fields %2, not the five of a note table "
                                         "(Zeitmarke, Absender, Betref, Notiz, Privat).")
                              .arg(QDir::toNativeSeparators(path()), names.join(u", ")));
    }
    if (!m_decoder.isValid())
        throw ImportError(QStringLiteral("%1 is written in code page %2, which is none of the "
                                         "single-byte Windows and DOS code pages that Zettlix "
                                         "converts.")
                              .arg(QDir::toNativeSeparators(path()))
                              .arg(m_table.codePage()));
}

const ParadoxField& OldNotesTable::field(const char* name, int type) const
{
    for (const ParadoxField& f : m_table.fields()) {
        if (f.name.compare(QLatin1String(name), Qt::CaseInsensitive) != 0)
            continue;
        if (f.type != type || f.length <= 0 || (type == pxfMemoBLOb && f.length <= 10) ||
            (type == pxfTimestamp && f.length != 8))
            throw ImportError(QStringLiteral("%1: the field %2 is of another type (%3, %4 bytes) "
                                             "than in a note table.")
                                  .arg(QDir::toNativeSeparators(path()), f.name)
                                  .arg(f.type)
                                  .arg(f.length));
        return f;
    }
    throw ImportError(QStringLiteral("%1 has no field %2: it is not a note table.")
                          .arg(QDir::toNativeSeparators(path()), QLatin1String(name)));
}

QString OldNotesTable::text(const QByteArray& bytes)
{
    return m_decoder.decode(bytes);
}

std::variant<OldNote, RefusedRow> OldNotesTable::read(int index)
{
    const QByteArray record = m_table.record(index);
    const int row = index + 1;
    OldNote note;
    note.zeitmarke = timestampOf(m_table.number(record, m_zeitmarke).value_or(0));
    if (!note.zeitmarke.isValid())
        return RefusedRow{row, QStringLiteral("it has no valid time stamp (years 1 to 9999)")};
    note.absender = text(m_table.alpha(record, m_absender).value_or(QByteArray()));
    note.betref = text(m_table.alpha(record, m_betref).value_or(QByteArray()));
    // A logical field holds 0x80 (no), 0x81 (yes) or nothing; any other byte is damage.
    const quint8 privat = quint8(record[m_privat.offset]);
    if (privat != 0 && privat != 0x80 && privat != 0x81)
        return RefusedRow{row, QStringLiteral("its Privat holds %1, neither yes nor no")
                                   .arg(privat, 2, 16, QLatin1Char('0'))};
    note.privat = privat == 0x81;
    try {
        const MemoPointer memo =
            MemoPointer::fromField(record.constData() + m_notiz.offset, m_notiz.length);
        note.notiz = text(m_memos.read(memo));
    } catch (const ImportError& error) {
        return RefusedRow{row, QStringLiteral("its text cannot be read: %1").arg(error.message())};
    }
    return note;
}

} // namespace zettlix
