// The notes window's shell: its widgets, menus and toolbar, its settings, and the
// handlers of the window itself. The note commands and the recycle bin have files of
// their own.

#include "TZettlixForm.h"

#include "AboutBox.h"
#include "AppException.h"
#include "Application.h"
#include "BinMarksModel.h"
#include "BinSpokenModel.h"
#include "ContextMenuOpener.h"
#include "CtrlTabTypesATab.h"
#include "DatasetTableModel.h"
#include "DateTimeText.h"
#include "Dispatch.h"
#include "Drafts.h"
#include "Engine.h"
#include "FocusStyle.h"
#include "IniFile.h"
#include "ModalDialog.h"
#include "NotizDataModule.h"
#include "PapierkorbGrid.h"
#include "Session.h"
#include "TAenderungThread.h"
#include "TDataTopik.h"
#include "TEingabeForm.h"
#include "TMenuAktiv.h"
#include "TOptionForm.h"
#include "TTopikListe.h"
#include "TaskMainForm.h"
#include "TopicsItemDelegate.h"
#include "TopicsModel.h"
#include "TreeSearch.h"
#include "WindowFrame.h"
#include "ZettlixFormShared.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

namespace zettlix {

TZettlixForm* ZettlixForm = nullptr;

using zettlixform::app;
using zettlixform::ignoreNextChange;

namespace {

constexpr int ZettlixPage = 0;
constexpr int PapierkorbPage = 1;
constexpr int BinTextColumn = 3;
constexpr int BinPrivatColumn = 4;

// Hands the focus-out of the memo to its exit handler, as a move of the focus to
// another control of the window; popups and window switches are no such move.
class MemoExitFilter : public QObject
{
public:
    MemoExitFilter(TZettlixForm* form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::MenuBarFocusReason)
                dispatch(m_form, [this] { m_form->NotizMemoExit(m_form->NotizMemo); })();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TZettlixForm* m_form;
};

// The grid's own keys: Ctrl+Del removes the current row, Ins starts a new one, and so
// does moving down past the last row. It also sees the grid's focus come first.
class GridKeyFilter : public QObject
{
public:
    GridKeyFilter(TZettlixForm* form, std::function<void()> showChosenRow)
        : QObject(form), m_form(form), m_showChosenRow(std::move(showChosenRow))
    {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Given the focus without a current cell, even while its page is still hidden, the
        // grid would choose its first row for itself, and say so if another user had
        // removed that row meanwhile: it shows the row the bin stands on instead.
        if (event->type() == QEvent::FocusIn && !m_form->PapierkorbDBGrid->currentIndex().isValid())
            m_showChosenRow();
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        Table& bin = NotizDataModule->LoeschenTable;
        QTableView* grid = m_form->PapierkorbDBGrid;
        const bool atLastRow = !grid->currentIndex().isValid() ||
                               grid->currentIndex().row() == grid->model()->rowCount() - 1;
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            dispatch(m_form, [&bin] { bin.remove(); })();
            return true;
        }
        if ((key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) ||
            (key->key() == Qt::Key_Down && atLastRow && bin.state() != DatasetState::Insert)) {
            dispatch(m_form, [&bin] { bin.insert(); })();
            return true;
        }
        return false;
    }

private:
    TZettlixForm* m_form;
    std::function<void()> m_showChosenRow;
};

} // namespace

TZettlixForm::TZettlixForm(QWidget* owner) : QMainWindow(owner)
{
    setObjectName(QStringLiteral("ZettlixForm"));
    setWindowTitle(QStringLiteral("Zettlix"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/anfang.png")));
    setAttribute(Qt::WA_DeleteOnClose, false);
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    resize(454, 367);

    createMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MenuBevel = new QFrame(central);
    MenuBevel->setObjectName(QStringLiteral("MenuBevel"));
    MenuBevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    MenuBevel->setFixedHeight(2);
    layout->addWidget(MenuBevel);
    createToolbar(central);
    layout->addWidget(MenuPanel);
    createPages();
    layout->addWidget(ZettlixPageControl, 1);
    setCentralWidget(central);
    HilfeStatusBar = new QStatusBar(this);
    HilfeStatusBar->setObjectName(QStringLiteral("HilfeStatusBar"));
    HilfeStatusBar->setFixedHeight(20);
    HilfeStatusBar->setSizeGripEnabled(false);
    setStatusBar(HilfeStatusBar);
    MarksLabel = new QLabel(HilfeStatusBar);
    MarksLabel->setObjectName(QStringLiteral("MarksLabel"));
    HilfeStatusBar->addPermanentWidget(MarksLabel);
    MarksLabel->hide();
    TrefferLabel = new QLabel(HilfeStatusBar);
    TrefferLabel->setObjectName(QStringLiteral("TrefferLabel"));
    HilfeStatusBar->addPermanentWidget(TrefferLabel);
    TrefferLabel->hide();
    // The count can be reached by Tab and read out like any other control.
    MarksLabel->setTextInteractionFlags(Qt::TextSelectableByKeyboard);
    MarksLabel->setFocusPolicy(Qt::TabFocus);
    MarksLabel->setStyleSheet(
        QStringLiteral("QLabel:focus { border: %1px solid palette(highlight); }")
            .arg(FocusStyle::FrameWidth));
    createPageKeys();
    // The keys act in the tree from the start: the arrows move through the notes.
    TopicsTreeView->setFocus();

    ZettlixForm = this;
    dispatch(this, [this] { FormCreate(); })();
}

TZettlixForm::~TZettlixForm()
{
    // The focus leaves the text while the window goes: that is no move of the user's.
    delete m_memoExitFilter;
    dispatch(this, [this] { FormDestroy(); })();
    if (ZettlixForm == this)
        ZettlixForm = nullptr;
}

void TZettlixForm::createMenus()
{
    const auto bind = [this](QAction* action, void (TZettlixForm::*handler)(QObject*)) {
        connect(action, &QAction::triggered, this,
                dispatch(this, [this, action, handler] { (this->*handler)(action); }));
    };
    const auto item = [&](QMenu* menu, const char* name, const QString& caption,
                          void (TZettlixForm::*handler)(QObject*),
                          const QKeySequence& shortcut = {}) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(shortcut);
        bind(action, handler);
        return action;
    };
    const auto separator = [](QMenu* menu, const char* name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("ZettlixMainMenu"));
    DateiMenuItem = bar->addMenu(tr("&Zettlix"));
    DateiMenuItem->setObjectName(QStringLiteral("DateiMenuItem"));
    NeuMenuItem = item(DateiMenuItem, "NeuMenuItem", tr("&Neu"), &TZettlixForm::NeuZettlix,
                       QKeySequence(Qt::CTRL | Qt::Key_N));
    SpeichernMenuItem = item(DateiMenuItem, "SpeichernMenuItem", tr("&Speichern"),
                             &TZettlixForm::SpeichernZettlix, QKeySequence(Qt::CTRL | Qt::Key_S));
    SpeichernMenuItem->setEnabled(false);
    separator(DateiMenuItem, "N5");
    OptionMenuItem =
        item(DateiMenuItem, "OptionMenuItem", tr("&Optionen"), &TZettlixForm::OptionMenuItemClick);
    separator(DateiMenuItem, "N2");
    BeendenMenuItem =
        item(DateiMenuItem, "BeendenMenuItem", tr("&Beenden"), &TZettlixForm::BeendenMenuItemClick);

    BearbeitenMenuItem = bar->addMenu(tr("&Bearbeiten"));
    BearbeitenMenuItem->setObjectName(QStringLiteral("BearbeitenMenuItem"));
    AendernMenuItem =
        item(BearbeitenMenuItem, "AendernMenuItem", tr("&Ändern"), &TZettlixForm::AendernZettlix);
    AbbrechenMenuItem = item(BearbeitenMenuItem, "AbbrechenMenuItem", tr("A&bbrechen"),
                             &TZettlixForm::AbbrechenZettlix);
    AbbrechenMenuItem->setEnabled(false);
    LoeschenMenuItem = item(BearbeitenMenuItem, "LoeschenMenuItem", tr("&Löschen"),
                            &TZettlixForm::LoeschenZettlix);
    WiederherstellenMenuItem =
        item(BearbeitenMenuItem, "WiederherstellenMenuItem", tr("&Wiederherstellen"),
             &TZettlixForm::WiederherstellenZettlix);
    WiederherstellenMenuItem->setEnabled(false);
    separator(BearbeitenMenuItem, "N1");
    AktualisierenAlleMenuItem =
        item(BearbeitenMenuItem, "AktualisierenAlleMenuItem", tr("&Aktualisieren"),
             &TZettlixForm::AktualisierenAlleMenuItemClick, QKeySequence(Qt::Key_F5));
    NaechsteAenderungMenuItem =
        item(BearbeitenMenuItem, "NaechsteAenderungMenuItem", tr("&Nächste Änderung"),
             &TZettlixForm::NaechsteAenderungClick, QKeySequence(Qt::Key_F8));
    separator(BearbeitenMenuItem, "N6");
    SuchenMenuItem = item(BearbeitenMenuItem, "SuchenMenuItem", tr("&Suchen"),
                          &TZettlixForm::SuchenClick, QKeySequence(Qt::CTRL | Qt::Key_F));
    WeitersuchenMenuItem = item(BearbeitenMenuItem, "WeitersuchenMenuItem", tr("Wei&tersuchen"),
                                &TZettlixForm::WeitersuchenClick, QKeySequence(Qt::Key_F3));
    ZuruecksuchenMenuItem =
        item(BearbeitenMenuItem, "ZuruecksuchenMenuItem", tr("&Rückwärts suchen"),
             &TZettlixForm::ZuruecksuchenClick, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    separator(BearbeitenMenuItem, "N7");
    VerlaufMenuItem = item(BearbeitenMenuItem, "VerlaufMenuItem", tr("&Verlauf ..."),
                           &TZettlixForm::VerlaufClick, QKeySequence(Qt::CTRL | Qt::Key_H));
    GeloeschteMenuItem = item(BearbeitenMenuItem, "GeloeschteMenuItem",
                              tr("Endgültig &gelöschte ..."), &TZettlixForm::GeloeschteClick);

    HilfeMenuItem = bar->addMenu(tr("&?"));
    HilfeMenuItem->setObjectName(QStringLiteral("HilfeMenuItem"));
    UeberMenuItem =
        item(HilfeMenuItem, "UeberMenuItem", tr("&Über..."), &TZettlixForm::UeberMenuItemClick);

    ZettlixPopupMenu = new QMenu(this);
    ZettlixPopupMenu->setObjectName(QStringLiteral("ZettlixPopupMenu"));
    LoeschenNotizMenuItem = item(ZettlixPopupMenu, "LoeschenNotizMenuItem", tr("&Löschen"),
                                 &TZettlixForm::LoeschenZettlix);
    AendernNotizMenuItem = item(ZettlixPopupMenu, "AendernNotizMenuItem", tr("&Ändern"),
                                &TZettlixForm::AendernNotizMenuItemClick);
    VerlaufNotizMenuItem = item(ZettlixPopupMenu, "VerlaufNotizMenuItem", tr("&Verlauf ..."),
                                &TZettlixForm::VerlaufClick);
    separator(ZettlixPopupMenu, "N3");
    AktualisierenMenuItem = item(ZettlixPopupMenu, "AktualisierenMenuItem", tr("&Aktualisieren"),
                                 &TZettlixForm::AktualisierenMenuItemClick);

    PapierkorbPopupMenu = new QMenu(this);
    PapierkorbPopupMenu->setObjectName(QStringLiteral("PapierkorbPopupMenu"));
    LoeschenPapierMenuItem = item(PapierkorbPopupMenu, "LoeschenPapierMenuItem", tr("&Löschen"),
                                  &TZettlixForm::LoeschenZettlix);
    WiederherstellenPapierMenuItem =
        item(PapierkorbPopupMenu, "WiederherstellenPapierMenuItem", tr("&Wiederherstellen"),
             &TZettlixForm::WiederherstellenZettlix);
    GeloeschtePapierMenuItem = item(PapierkorbPopupMenu, "GeloeschtePapierMenuItem",
                                    tr("Endgültig &gelöschte ..."), &TZettlixForm::GeloeschteClick);
    separator(PapierkorbPopupMenu, "N4");
    AktualisierenPapierMenuItem =
        item(PapierkorbPopupMenu, "AktualisierenPapierMenuItem", tr("&Aktualisieren"),
             &TZettlixForm::AktualisierenPapierMenuItemClick);
}

void TZettlixForm::createToolbar(QWidget* parent)
{
    MenuPanel = new QFrame(parent);
    MenuPanel->setObjectName(QStringLiteral("MenuPanel"));
    MenuPanel->setFixedHeight(32);
    // Neither it nor its buttons take the focus: a click on a button leaves the focus, and
    // with it a pending text edit, in the memo. The menu reaches every command by keys.
    MenuPanel->setFocusPolicy(Qt::NoFocus);
    const auto button = [this](const char* name, int x, const QString& hint, const char* picture,
                               void (TZettlixForm::*handler)(QObject*), bool enabled) {
        auto* b = new QToolButton(MenuPanel);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 4, 24, 24);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        QIcon icon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(picture)));
        const QString disabled =
            QStringLiteral(":/icons/%1-disabled.png").arg(QLatin1String(picture));
        if (QFile::exists(disabled))
            icon.addFile(disabled, {}, QIcon::Disabled);
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
        b->setEnabled(enabled);
        connect(b, &QToolButton::clicked, this,
                dispatch(this, [this, b, handler] { (this->*handler)(b); }));
        return b;
    };
    NeuButton = button("NeuButton", 4, tr("Neu"), "neu", &TZettlixForm::NeuZettlix, true);
    SpeichernButton = button("SpeichernButton", 27, tr("Speichern"), "speichern",
                             &TZettlixForm::SpeichernZettlix, false);
    AendernButton =
        button("AendernButton", 59, tr("Ändern"), "aendern", &TZettlixForm::AendernZettlix, true);
    AbbrechenButton = button("AbbrechenButton", 82, tr("Abbrechen"), "abbrechen",
                             &TZettlixForm::AbbrechenZettlix, false);
    LoeschenButton = button("LoeschenButton", 114, tr("Löschen"), "loeschen",
                            &TZettlixForm::LoeschenZettlix, true);
    WiederButton = button("WiederButton", 137, tr("Wiederherstellen"), "wieder",
                          &TZettlixForm::WiederherstellenZettlix, false);
    PanelBevel = new QFrame(MenuPanel);
    PanelBevel->setObjectName(QStringLiteral("PanelBevel"));
    PanelBevel->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    PanelBevel->setGeometry(168, 0, 2, 32);
}

void TZettlixForm::createPages()
{
    ZettlixPageControl = new QTabWidget;
    ZettlixPageControl->setObjectName(QStringLiteral("ZettlixPageControl"));
    ZettlixPageControl->setAccessibleName(tr("Seiten"));
    // A click on a tab takes the focus first, so that a pending text edit is discarded
    // while the notes page is still the active one.
    ZettlixPageControl->tabBar()->setFocusPolicy(Qt::StrongFocus);

    ZettlixTabSheet = new QWidget;
    ZettlixTabSheet->setObjectName(QStringLiteral("ZettlixTabSheet"));
    auto* notesLayout = new QHBoxLayout(ZettlixTabSheet);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    ZettlixGrabBar = new QSplitter(Qt::Horizontal);
    ZettlixGrabBar->setObjectName(QStringLiteral("ZettlixGrabBar"));
    ZettlixGrabBar->setHandleWidth(2);
    ZettlixGrabBar->setChildrenCollapsible(false);
    notesLayout->addWidget(ZettlixGrabBar);

    TopicsPanel = new QWidget;
    TopicsPanel->setObjectName(QStringLiteral("TopicsPanel"));
    TopicsPanel->setMinimumWidth(1);
    auto* panelLayout = new QVBoxLayout(TopicsPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(2);
    SuchenEdit = new QLineEdit;
    SuchenEdit->setObjectName(QStringLiteral("SuchenEdit"));
    SuchenEdit->setAccessibleName(tr("Suchen"));
    SuchenEdit->setAccessibleDescription(
        tr("Enter und F3: nächste Notiz, Umschalt+F3: vorige, Esc: alle Notizen"));
    SuchenEdit->setPlaceholderText(tr("Suchen"));
    SuchenEdit->setClearButtonEnabled(true);
    SuchenEdit->setMinimumWidth(1);
    panelLayout->addWidget(SuchenEdit);

    TopicsTreeView = new QTreeView;
    TopicsTreeView->setObjectName(QStringLiteral("TopicsTreeView"));
    TopicsTreeView->setAccessibleName(tr("Notizen"));
    // As narrow as the settings say: the splitter would keep it at its size hint.
    TopicsTreeView->setMinimumWidth(1);
    TopicsTreeView->setHeaderHidden(true);
    TopicsTreeView->setRootIsDecorated(false);
    TopicsTreeView->setIndentation(19);
    TopicsTreeView->setUniformRowHeights(true);
    TopicsTreeView->setDragEnabled(false);
    TopicsTreeView->setAcceptDrops(false);
    TopicsTreeView->setEditTriggers(QAbstractItemView::SelectedClicked |
                                    QAbstractItemView::EditKeyPressed);
    // A marked note's hint (who changed it, and when) shows in the status bar as well.
    TopicsTreeView->setMouseTracking(true);
    connect(TopicsTreeView, &QAbstractItemView::entered, this,
            [](const QModelIndex& node) { app().setHint(node.data(Qt::ToolTipRole).toString()); });
    new ContextMenuOpener(*TopicsTreeView, *ZettlixPopupMenu);
    auto* delegate = new TopicsItemDelegate(TopicsTreeView);
    delegate->onEditing = [this](const QModelIndex& node) {
        bool allowEdit = true;
        dispatch(this, [&] { TopicsTreeViewEditing(TopicsTreeView, node, allowEdit); })();
        return allowEdit;
    };
    delegate->onEdited = [this](const QModelIndex& node, const QString& text) {
        bool stored = false;
        dispatch(this, [&] {
            QString newText = text;
            TopicsTreeViewEdited(TopicsTreeView, node, newText);
            stored = true;
        })();
        return stored;
    };
    TopicsTreeView->setItemDelegate(delegate);

    NotizMemo = new QPlainTextEdit;
    NotizMemo->setObjectName(QStringLiteral("NotizMemo"));
    NotizMemo->setAccessibleName(tr("Notiz"));
    NotizMemo->setReadOnly(true);
    // Tab and Shift+Tab leave the text, also while it is edited; Ctrl+Tab types a tab then.
    NotizMemo->setTabChangesFocus(true);
    NotizMemo->installEventFilter(new CtrlTabTypesATab(NotizMemo));
    m_memoExitFilter = new MemoExitFilter(this);
    NotizMemo->installEventFilter(m_memoExitFilter);

    panelLayout->addWidget(TopicsTreeView, 1);
    ZettlixGrabBar->addWidget(TopicsPanel);
    ZettlixGrabBar->addWidget(NotizMemo);
    ZettlixGrabBar->setStretchFactor(0, 0);
    ZettlixGrabBar->setStretchFactor(1, 1);
    ZettlixGrabBar->handle(1)->setCursor(Qt::SplitHCursor);
    SetGrabBarPosition(152);
    ZettlixPageControl->addTab(ZettlixTabSheet, QStringLiteral("Zettlix"));

    PapierKorbTabSheet = new QWidget;
    PapierKorbTabSheet->setObjectName(QStringLiteral("PapierKorbTabSheet"));
    auto* binLayout = new QVBoxLayout(PapierKorbTabSheet);
    binLayout->setContentsMargins(0, 0, 0, 0);
    auto* grid = new PapierkorbGrid;
    grid->onEditing = [this](const QModelIndex& cell) {
        bool allowed = false;
        dispatch(this, [&] { allowed = PapierkorbDBGridEditing(cell.row()); })();
        return allowed;
    };
    PapierkorbDBGrid = grid;
    PapierkorbDBGrid->setObjectName(QStringLiteral("PapierkorbDBGrid"));
    PapierkorbDBGrid->setAccessibleName(tr("Papierkorb"));
    // The arrows move between the cells; Tab and Shift+Tab leave the grid.
    PapierkorbDBGrid->setTabKeyNavigation(false);
    PapierkorbDBGrid->verticalHeader()->hide();
    PapierkorbDBGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    PapierkorbDBGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PapierkorbDBGrid->setEditTriggers(QAbstractItemView::AnyKeyPressed |
                                      QAbstractItemView::DoubleClicked |
                                      QAbstractItemView::EditKeyPressed);
    new ContextMenuOpener(*PapierkorbDBGrid, *PapierkorbPopupMenu);
    PapierkorbDBGrid->installEventFilter(new GridKeyFilter(this, [this] { putGridOnBinRow(); }));
    binLayout->addWidget(PapierkorbDBGrid);
    ZettlixPageControl->addTab(PapierKorbTabSheet, tr("Papierkorb"));
    ZettlixPageControl->setCurrentIndex(ZettlixPage);
    connect(ZettlixPageControl, &QTabWidget::currentChanged, this,
            dispatch(this, [this] { ZettlixPageControlChange(ZettlixPageControl); }));
}

void TZettlixForm::createPageKeys()
{
    // The pages switch by these keys from anywhere in the window, the note's text and the
    // grid included, and the keys then act in the page's list.
    const auto pageKey = [this](const char* name, const QList<QKeySequence>& keys, int step) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, [this, step] {
            const int count = ZettlixPageControl->count();
            const int target = (ZettlixPageControl->currentIndex() + step + count) % count;
            QWidget* list =
                target == ZettlixPage ? static_cast<QWidget*>(TopicsTreeView) : PapierkorbDBGrid;
            // The keys go straight to the page's list, given to it before its page shows: a
            // control hidden with the old page would hand them on to the next one first,
            // and a screen reader read that out.
            list->setFocus(Qt::TabFocusReason);
            ZettlixPageControl->setCurrentIndex(target);
            // Unless the user chose to go on with an edit.
            if (ZettlixPageControl->currentIndex() == target)
                list->setFocus(Qt::TabFocusReason);
        });
        addAction(action);
    };
    pageKey("NextPageKey",
            {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1);
    pageKey(
        "PreviousPageKey",
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
        -1);
}

void TZettlixForm::FormCreate()
{
    app().setOnException(AppException);
    m_savedOnHint = app().onHint();
    app().setOnHint([this](QObject* sender) { ShowHint(sender); });

    NotizDataModule->NotizQuery.prepare();
    NotizDataModule->TopicsQuery.prepare();

    TopikListe = new TTopikListe([this](bool attached) { attachTreeChangeHandler(attached); });
    TopikListe->Marks.share(TaskMainForm ? TaskMainForm->Seen() : nullptr);
    TopikListe->TreeView = TopicsTreeView;
    TopicsTreeView->setModel(&TopikListe->Model());
    TopikListe->Memo = NotizMemo;
    attachTreeChangeHandler(true);
    m_treeSearch =
        new TreeSearch({SuchenEdit, TopicsTreeView, NotizMemo, TrefferLabel}, TopikListe->Model());
    m_treeSearch->setDatabase(NotizDataModule->session().location(),
                              TaskMainForm ? TaskMainForm->CurrentUserName() : QString());
    m_treeSearch->attachChangeHandler = [this](bool attached) {
        attachTreeChangeHandler(attached);
    };
    m_treeSearch->editedNote = [this]() -> std::optional<TDataTopik> {
        if (m_edit.isOpen())
            return m_edit.note();
        return std::nullopt;
    };
    m_treeSearch->onFailed = [this](const QString& message) {
        HilfeStatusBar->showMessage(tr("Die Suche ging nicht: %1").arg(message));
    };
    TopikListe->Rebuilt = [this] { m_treeSearch->repeat(); };

    MenuAktiv =
        new TMenuAktiv(SpeichernButton, SpeichernMenuItem, AbbrechenButton, AbbrechenMenuItem);

    m_binModel = std::make_unique<DatasetTableModel>(NotizDataModule->LoeschenDataSource);
    m_binMarks = std::make_unique<BinMarksModel>(*m_binModel, TopikListe->Marks);
    m_binSpoken = std::make_unique<BinSpokenModel>(
        *m_binMarks, *m_binModel, BinSpokenModel::Columns{BinTextColumn, BinPrivatColumn}, [] {
            QString text;
            // A row gone meanwhile has nothing to read out; the grid says so when chosen.
            try {
                text = NotizDataModule->LoeschenTableNotiz.asString();
            } catch (const std::exception&) {
            }
            return text;
        });
    PapierkorbDBGrid->setModel(m_binSpoken.get());
    showMarks();
    const QString titles[] = {tr("Zeitmarke"), tr("Absender"), tr("Betref"), tr("Notiz"),
                              tr("Privat")};
    for (int column = 0; column < int(std::size(titles)); ++column)
        m_binModel->setHeaderData(column, Qt::Horizontal, titles[column]);
    const int widths[] = {97, 200, 300};
    for (int column = 0; column < 3; ++column)
        PapierkorbDBGrid->setColumnWidth(column, widths[column]);
    connect(PapierkorbDBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != m_binModel->currentRow())
                    dispatch(this,
                             [this, current] { PapierkorbDBGridRowChanged(current.row()); })();
            });
    connect(m_binModel.get(), &DatasetTableModel::currentRowChanged, this,
            [this] { showCurrentBinRow(); });

    // The values are applied as they stand, but the window is never larger than its
    // screen: a size of two thousand million pixels would take the machine down.
    IniFile settings(SettingsFileName.toString());
    m_storedPlace = QPoint(settings.read(SettingsKeys::Left), 0);
    move(m_storedPlace.x(), y());
    m_outerSize.setWidth(std::min(settings.read(SettingsKeys::Width), availableSize().width()));
    resize(m_outerSize.width(), height());
    m_storedPlace.setY(settings.read(SettingsKeys::Top));
    move(x(), m_storedPlace.y());
    m_outerSize.setHeight(std::min(settings.read(SettingsKeys::Height), availableSize().height()));
    resize(width(), m_outerSize.height());
    SetGrabBarPosition(settings.read(SettingsKeys::BreiteTreeView));
    keepHistoryAsSet(settings);
}

void TZettlixForm::FormShow()
{
    TopikListe->Rebuild();
    // Once the window is there: what was typed when the program ended unasked.
    QTimer::singleShot(0, this, dispatch(this, [this] { OfferDrafts(); }));
}

void TZettlixForm::FormDestroy()
{
    delete MenuAktiv;
    MenuAktiv = nullptr;
    // The bin's marks are the topic list's.
    PapierkorbDBGrid->setModel(nullptr);
    m_binSpoken.reset();
    m_binMarks.reset();
    delete TopikListe;
    TopikListe = nullptr;
    DataTopik = nullptr;
    // The hint handler writes into this window: it goes with it.
    app().setOnHint(m_savedOnHint);

    if (isVisible())
        rememberOuterGeometry();
    WriteSettings();
}

void TZettlixForm::WriteSettings()
{
    QRect outer = m_shownOuter;
    // Where the compositor places windows, the window never learns its place: the stored
    // one stays. A window that stands where it was put keeps the values it was put by,
    // which a scale factor such as 1.5 could otherwise round by a pixel at every opening.
    if (!WindowFrame::canPlaceWindows())
        outer.moveTopLeft(m_storedPlace);
    if (WindowFrame::sameUpToRounding(outer, QRect(m_storedPlace, m_outerSize)))
        outer = QRect(m_storedPlace, m_outerSize);
    IniFile settings(SettingsFileName.toString());
    settings.write(SettingsKeys::Left, outer.left());
    settings.write(SettingsKeys::Width, outer.width());
    settings.write(SettingsKeys::Top, outer.top());
    settings.write(SettingsKeys::Height, outer.height());
    settings.write(SettingsKeys::BreiteTreeView, GrabBarPosition());
}

int TZettlixForm::GrabBarPosition() const
{
    return ZettlixGrabBar->sizes().value(0);
}

void TZettlixForm::SetGrabBarPosition(int x)
{
    // Applied as it stands, but within what a widget can be: a sum beyond would overflow.
    x = std::clamp(x, 0, QWIDGETSIZE_MAX - 50);
    const int total = std::max(ZettlixGrabBar->width(), x + 50);
    ZettlixGrabBar->setSizes({x, total - x - ZettlixGrabBar->handleWidth()});
}

QSize TZettlixForm::availableSize() const
{
    const QScreen* at = QGuiApplication::screenAt(pos());
    if (!at)
        at = screen() ? screen() : QGuiApplication::primaryScreen();
    return at ? at->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TZettlixForm::fitOuterSize()
{
    // The settings hold the outer size, frame included: the window manager tells the
    // frame's size before the window is mapped, where it can.
    QWindow* window = windowHandle();
    if (!window || m_outerSize.isEmpty())
        return;
    const QPoint place = pos();
    resize(WindowFrame::innerSize(m_outerSize, WindowFrame::expected(*window)));
    // The place is the frame's: the window goes inside it.
    window->setFramePosition(place);
}

void TZettlixForm::correctOuterSize()
{
    // A window manager that did not tell the frame's size before has drawn the frame
    // by now.
    const QSize frame = frameGeometry().size() - size();
    if (!frame.isEmpty() && !m_outerSize.isEmpty() && frameGeometry().size() != m_outerSize)
        resize(m_outerSize - frame);
}

void TZettlixForm::ShowModal()
{
    show();
    raise();
    activateWindow();
    QEventLoop loop;
    connect(this, &TZettlixForm::closed, &loop, &QEventLoop::quit);
    if (isVisible())
        loop.exec();
}

void TZettlixForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    fitOuterSize();
    QTimer::singleShot(0, this, [this] { correctOuterSize(); });
    dispatch(this, [this] { FormShow(); })();
}

void TZettlixForm::rememberOuterGeometry()
{
    // Measured while the window manager still frames the window: once hidden, it is no
    // longer its window.
    m_shownOuter = windowHandle() ? WindowFrame::outerGeometry(*windowHandle()) : frameGeometry();
}

void TZettlixForm::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Kept for a display that goes away under the window, when it can no longer be asked.
    if (isVisible())
        m_shownOuter = frameGeometry();
}

void TZettlixForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        m_shownOuter = frameGeometry();
}

void TZettlixForm::closeEvent(QCloseEvent* event)
{
    bool mayClose = false;
    dispatch(this, [&] { mayClose = SettleEdit(); })();
    if (!mayClose) {
        event->ignore();
        return;
    }
    rememberOuterGeometry();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

void TZettlixForm::attachTreeChangeHandler(bool attached)
{
    disconnect(m_treeChange);
    if (attached)
        m_treeChange =
            connect(TopicsTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
                    dispatch(this, [this] { TopicsTreeViewChange(TopicsTreeView); }));
}

bool TZettlixForm::onNotesPage() const
{
    return ZettlixPageControl->currentIndex() == ZettlixPage;
}

void TZettlixForm::ShowHint(QObject*)
{
    HilfeStatusBar->showMessage(app().hint());
}

void TZettlixForm::ZettlixPageControlChange(QObject*)
{
    const auto enable = qScopeGuard([this] { enableForPage(); });
    // The edit ends before the bin is shown, as the user says; or the notes stay.
    if (!onNotesPage() && !SettleEdit()) {
        ZettlixPageControl->setCurrentIndex(ZettlixPage);
        NotizMemo->setFocus();
    }
    if (!onNotesPage())
        showCurrentBinRow();
}

void TZettlixForm::showCurrentBinRow()
{
    // Only on the shown page: a grid tells a screen reader of its current cell as the
    // focus, whether or not it has it, and would read out a row of the hidden bin.
    if (PapierkorbDBGrid->isVisible())
        putGridOnBinRow();
}

void TZettlixForm::putGridOnBinRow()
{
    const int row = m_binModel->currentRow();
    const QModelIndex current = PapierkorbDBGrid->currentIndex();
    if (row >= 0 && (!current.isValid() || current.row() != row))
        PapierkorbDBGrid->setCurrentIndex(
            m_binSpoken->index(row, current.isValid() ? current.column() : 0));
}

void TZettlixForm::enableForPage()
{
    const bool notes = onNotesPage();
    NeuMenuItem->setEnabled(notes);
    NeuButton->setEnabled(notes);
    SpeichernMenuItem->setEnabled(notes && MenuAktiv->SpeichernAktiv());
    SpeichernButton->setEnabled(notes && MenuAktiv->SpeichernAktiv());
    AendernMenuItem->setEnabled(notes);
    AendernButton->setEnabled(notes);
    AbbrechenMenuItem->setEnabled(notes && MenuAktiv->AbbrechenAktiv());
    AbbrechenButton->setEnabled(notes && MenuAktiv->AbbrechenAktiv());
    LoeschenMenuItem->setEnabled(true);
    LoeschenButton->setEnabled(true);
    WiederherstellenMenuItem->setEnabled(!notes);
    WiederButton->setEnabled(!notes);
    AktualisierenAlleMenuItem->setEnabled(true);
    VerlaufMenuItem->setEnabled(notes);
}

void TZettlixForm::BeendenMenuItemClick(QObject*)
{
    close();
}

void TZettlixForm::UeberMenuItemClick(QObject*)
{
    TAboutBox::Execute(this);
}

void TZettlixForm::AktualisierenAlleMenuItemClick(QObject* sender)
{
    if (!SettleEdit())
        return;
    AktualisierenMenuItemClick(sender);
    AktualisierenPapierMenuItemClick(sender);
}

void TZettlixForm::NaechsteAenderungClick(QObject*)
{
    if (onNotesPage()) {
        const QModelIndex next = TopikListe->Model().nextMarked(TopicsTreeView->currentIndex());
        if (!next.isValid()) {
            HilfeStatusBar->showMessage(tr("Keine Notiz ist von anderen geändert."));
            return;
        }
        TopicsTreeView->setFocus(Qt::ShortcutFocusReason);
        TopicsTreeView->scrollTo(next);
        if (next == TopicsTreeView->currentIndex())
            TopicsTreeViewChange(TopicsTreeView); // marked while the user was on it
        else
            TopicsTreeView->setCurrentIndex(next);
        return;
    }
    const QModelIndex current = PapierkorbDBGrid->currentIndex();
    const int next = m_binMarks->nextMarked(current.isValid() ? current.row() : -1);
    if (next < 0) {
        HilfeStatusBar->showMessage(tr("Keine Notiz ist von anderen gelöscht."));
        return;
    }
    PapierkorbDBGrid->setFocus(Qt::ShortcutFocusReason);
    PapierkorbDBGrid->setCurrentIndex(
        m_binSpoken->index(next, current.isValid() ? current.column() : 0));
    // Also where the user stood on the row already.
    m_binMarks->clear(next);
}

void TZettlixForm::TopicsTreeViewChange(QObject*)
{
    ignoreNextChange();
    const TDataTopik* chosen = TopikListe->RecordOf(TopicsTreeView->currentIndex());
    if (m_edit.isOpen() && chosen && !sameNote(*chosen, m_edit.note())) {
        const TDataTopik target = *chosen;
        if (!SettleEdit()) {
            // The edited note stays chosen, with the words typed into it.
            attachTreeChangeHandler(false);
            TopicsTreeView->setCurrentIndex(TopikListe->Model().find(m_edit.note()));
            attachTreeChangeHandler(true);
            return;
        }
        // A save read the tree anew: the note chosen is chosen again.
        if (!sameNote(*TopikListe->RecordOf(TopicsTreeView->currentIndex()), target)) {
            SelectNote(target);
            return;
        }
    }
    TopikListe->ShowSelected();
    m_treeSearch->markWords();
    // Who changed the note, for a user who came by keys, as the mouse's hint says it too;
    // the status bar shows it, not the program's hint, which tells of errors as well.
    HilfeStatusBar->showMessage(
        TopicsTreeView->currentIndex().data(Qt::AccessibleDescriptionRole).toString());
}

void TZettlixForm::NeuZettlix(QObject*)
{
    if (!onNotesPage() || !SettleEdit())
        return;
    newNote(nullptr);
}

bool TZettlixForm::newNote(const Draft* draft)
{
    auto dialog = std::make_unique<TEingabeForm>(this);
    EingabeForm = dialog.get();
    const auto cleanUp = qScopeGuard([] { EingabeForm = nullptr; });
    dialog->Absender->clear();
    dialog->Zeitmarke->clear();
    dialog->Betref->clear();
    dialog->Privat->setChecked(false);
    dialog->Notiz->clear();
    dialog->Absender->setText(TaskMainForm ? TaskMainForm->CurrentUserName() : QString());
    dialog->SetTimeStamp(QDateTime::currentDateTime());
    if (draft) {
        // A new note keeps the time it was begun at; an edit of a note gone meanwhile
        // becomes a note of now.
        if (draft->isNew)
            dialog->SetTimeStamp(Engine::decodeDateTime(draft->zeitmarke));
        dialog->Betref->setText(draft->betref);
        dialog->Privat->setChecked(draft->privat);
        dialog->Notiz->setPlainText(draft->text);
    }
    execModal(*dialog, true);
    return dialog->Written();
}

void TZettlixForm::OptionMenuItemClick(QObject*)
{
    auto dialog = std::make_unique<TOptionForm>(this);
    OptionForm = dialog.get();
    const auto cleanUp = qScopeGuard([&dialog] {
        dialog.reset();
        OptionForm = nullptr;
        if (TaskMainForm)
            TaskMainForm->ReadOptions();
    });
    execModal(*dialog, true);
}

} // namespace zettlix
