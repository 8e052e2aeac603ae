#include "OldNotesTable.h"

#include "ImportError.h"
#include "Pxlib.h"

#include <QDir>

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
    if (codePage <= 0)
        return QStringDecoder();
    const bool windows = codePage == 874 || (codePage >= 1250 && codePage <= 1258);
    const QString name =
        (windows ? QStringLiteral("windows-%1") : QStringLiteral("IBM%1")).arg(codePage);
    return QStringDecoder(name.toLatin1().constData());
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
    return QDateTime(QDate::fromJulianDay(DayOne + days), QTime(0, 0).addSecs(int(seconds)));
}

} // namespace

QString OldNotesTable::findFile(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    const QStringList matches =
        dir.entryList({name}, QDir::Files | QDir::System | QDir::Hidden | QDir::Dirs |
                                  QDir::NoDotAndDotDot | QDir::CaseSensitive);
    if (!matches.isEmpty())
        return dir.filePath(matches.first());
    for (const QString& entry :
         dir.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return dir.filePath(name);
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
        throw ImportError(QStringLiteral("%1 is written in code page %2, which this system "
                                         "cannot convert.")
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
        return RefusedRow{row, QStringLiteral("it has no valid time stamp")};
    note.absender = text(m_table.alpha(record, m_absender).value_or(QByteArray()));
    note.betref = text(m_table.alpha(record, m_betref).value_or(QByteArray()));
    note.privat = m_table.logical(record, m_privat).value_or(false);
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
