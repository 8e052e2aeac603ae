/*
 * Lets the user step through the stored versions of a note and bring one back. reload() reads the
 * versions and the present text through the Source callbacks into m_versions and m_current and
 * fills the list; showChosen() then shows the chosen text and its difference, worked out at once
 * or by m_difference. restoreChosen() hands both texts to the Source and reloads. Rows and
 * m_versions must keep the same order, since a row number is used as the index into the vector.
 */
#include "TVerlaufForm.h"

#include "BackgroundDifference.h"
#include "DateTimeText.h"
#include "Dispatch.h"
#include "LabelledBox.h"
#include "WordDiff.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zettlix {

// The source's versions, current and restore are called without a check and must be set, the first
// two already during construction; lastSeen may be left empty.
TVerlaufForm::TVerlaufForm(const QString& betref, Source source, QWidget* owner)
    : QDialog(owner), m_source(std::move(source))
{
    setObjectName(QStringLiteral("VerlaufForm"));
    setWindowTitle(tr("Verlauf: %1").arg(betref));
    resize(720, 460);

    FassungenList = new QTreeWidget;
    FassungenList->setObjectName(QStringLiteral("FassungenList"));
    FassungenList->setHeaderLabels({tr("Zeit"), tr("Von"), tr("Art")});
    FassungenList->setRootIsDecorated(false);
    FassungenList->setAllColumnsShowFocus(true);
    FassungenList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FassungMemo = new QTextBrowser;
    FassungMemo->setObjectName(QStringLiteral("FassungMemo"));
    UnterschiedMemo = new QTextBrowser;
    UnterschiedMemo->setObjectName(QStringLiteral("UnterschiedMemo"));
    auto* texts = new QSplitter(Qt::Horizontal);
    texts->addWidget(labelledBox(tr("&Gewählte Fassung"), FassungMemo));
    texts->addWidget(labelledBox(tr("&Unterschied zur jetzigen Fassung"), UnterschiedMemo));
    auto* parts = new QSplitter(Qt::Vertical);
    parts->addWidget(labelledBox(tr("&Fassungen"), FassungenList));
    parts->addWidget(texts);

    auto* buttons = new QDialogButtonBox;
    // A button with ActionRole does not end the dialog, so the window stays open after a restore;
    // the RejectRole one below closes it through rejected.
    WiederherstellenButton =
        buttons->addButton(tr("Diese Fassung &wiederherstellen"), QDialogButtonBox::ActionRole);
    WiederherstellenButton->setObjectName(QStringLiteral("WiederherstellenButton"));
    SchliessenButton = buttons->addButton(tr("&Schließen"), QDialogButtonBox::RejectRole);
    SchliessenButton->setObjectName(QStringLiteral("SchliessenButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parts, 1);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(WiederherstellenButton, &QPushButton::clicked, this,
            dispatch(this, [this] { restoreChosen(); }));
    m_difference = new BackgroundDifference(&differenceHtml, this);
    m_difference->onCompared = [this](const QString& shown) { UnterschiedMemo->setHtml(shown); };
    connect(FassungenList, &QTreeWidget::currentItemChanged, this, [this] { showChosen(); });
    // Run only now, because filling the list ends in showChosen(), which needs m_difference and
    // the button.
    dispatch(this, [this] { reload(); })();
    FassungenList->setFocus();
}

QString TVerlaufForm::kindText(NoteVersion::Kind kind)
{
    switch (kind) {
    case NoteVersion::Kind::Earlier:
        return tr("Vorher");
    case NoteVersion::Kind::New:
        return tr("Neu");
    case NoteVersion::Kind::Changed:
        return tr("Geändert");
    case NoteVersion::Kind::Deleted:
        return tr("Gelöscht");
    case NoteVersion::Kind::Restored:
        return tr("Wiederhergestellt");
    }
    // Reached only by a value outside the enum; without a default label the compiler can warn of a
    // kind that is not handled.
    return {};
}

// Also runs on the comparison's thread, so it must not touch widgets or members.
QString TVerlaufForm::differenceHtml(const QString& before, const QString& after)
{
    const auto escaped = [](const QString& text) {
        // Escaping comes first, or the inserted tags would be escaped too: "a<b", a line break and
        // "c" become "a&lt;b<br>c".
        return text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
    };
    QString html = QStringLiteral("<p style=\"white-space: pre-wrap\">");
    for (const WordDiff::Part& part : WordDiff::between(before, after)) {
        switch (part.kind) {
        case WordDiff::Part::Kind::Same:
            html += escaped(part.text);
            break;
        case WordDiff::Part::Kind::Added:
            html += QStringLiteral("<span style=\"color:#006400; background:#dff5df\">[+%1]</span>")
                        .arg(escaped(part.text));
            break;
        case WordDiff::Part::Kind::Removed:
            html += QStringLiteral("<span style=\"color:#8b0000; background:#fbe3e3; "
                                   "text-decoration:line-through\">[-%1]</span>")
                        .arg(escaped(part.text));
            break;
        }
    }
    return html + QStringLiteral("</p>");
}

void TVerlaufForm::reload()
{
    // Remembered by id, not by row, because a restore adds a version and moves the rows; 0 stands
    // for no choice.
    const qint64 chosen = FassungenList->currentItem()
                              ? FassungenList->currentItem()->data(0, Qt::UserRole).toLongLong()
                              : 0;
    // Once a last seen version is known, or the list has rows, the source is not asked for it
    // again.
    const bool first = FassungenList->topLevelItemCount() == 0 && !m_lastSeen;
    m_versions = m_source.versions();
    m_current = m_source.current();
    if (first && m_source.lastSeen)
        m_lastSeen = m_source.lastSeen(m_versions);
    FassungenList->clear();
    QTreeWidgetItem* current = nullptr;
    for (const NoteVersion& version : m_versions) {
        auto* item = new QTreeWidgetItem(FassungenList);
        item->setText(0, version.at.isValid() ? dateTimeToText(version.at.toLocalTime())
                                              : tr("früher"));
        item->setText(1, version.who.isEmpty() ? tr("unbekannt") : version.who);
        // An empty m_lastSeen equals no id, so no row is marked then.
        const bool lastSeen = version.id == m_lastSeen;
        item->setText(2, lastSeen ? tr("%1, zuletzt gesehen").arg(kindText(version.kind))
                                  : kindText(version.kind));
        item->setData(0, Qt::UserRole, version.id);
        if (version.id == chosen || (chosen == 0 && lastSeen))
            current = item;
    }
    // At first the version the user last saw, or else the one before the newest: what the
    // last save changed.
    const int count = FassungenList->topLevelItemCount();
    // Also the way out when the version chosen before is no longer there. With three versions row
    // 1 is taken, with a single one row 0.
    if (!current && count > 0)
        current = FassungenList->topLevelItem(count > 1 ? 1 : 0);
    FassungenList->setCurrentItem(current);
    // Called directly as well, since an empty list changes no current item and so sends no signal.
    showChosen();
}

void TVerlaufForm::showChosen()
{
    const int row = FassungenList->currentItem()
                        ? FassungenList->indexOfTopLevelItem(FassungenList->currentItem())
                        : -1;
    WiederherstellenButton->setEnabled(row >= 0);
    // Comes before every branch: onCompared writes into the memo without asking which row is
    // chosen, so a late result for the previous row would replace what is shown here.
    m_difference->forget();
    if (row < 0) {
        FassungMemo->setPlainText(tr("Von dieser Notiz sind keine Fassungen gespeichert."));
        UnterschiedMemo->clear();
        return;
    }
    const NoteVersion& version = m_versions[std::size_t(row)];
    FassungMemo->setPlainText(version.text);
    // Lengths count UTF-16 units: 12000 and 7999 make 19999 and are compared here, 12000 and 8000
    // reach the limit and go to m_difference.
    if (version.text.size() + m_current.size() < ComparedAtOnce) {
        UnterschiedMemo->setHtml(differenceHtml(version.text, m_current));
        return;
    }
    UnterschiedMemo->setPlainText(tr("Der Unterschied wird ermittelt …"));
    m_difference->compare(version.text, m_current);
}

void TVerlaufForm::restoreChosen()
{
    // Without a current item the index is -1, and nothing is restored.
    const int row = FassungenList->indexOfTopLevelItem(FassungenList->currentItem());
    if (row < 0)
        return;
    // Whether stored or refused, the list then shows what is stored now.
    const NoteVersion version = m_versions[std::size_t(row)];
    try {
        m_source.restore(version, m_current);
    } catch (...) {
        // The list is read anew before the error goes on to the caller; should the reload fail
        // too, its own exception goes out instead.
        reload();
        throw;
    }
    reload();
}

} // namespace zettlix
