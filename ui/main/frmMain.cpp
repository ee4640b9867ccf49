// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/frmMain.h"

#include "commands/BaseMerge.h"
#include "commands/CacheDownloads.h"
#include "commands/HelpFile.h"
#include "commands/PictureCommands.h"
#include "linkbase/BaseSearch.h"
#include "linkbase/CLinks.h"
#include "linkbase/InParts.h"
#include "linkbase/LinkCodes.h"
#include "linkbase/ReadToolbarHistory.h"
#include "network/ProxySettings.h"
#include "panel/Panel.h"
#include "panel/VariantMapPropertyBag.h"
#include "platform/DesktopOpen.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "settings/modSettings.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "ui/common/CommonUi.h"
#include "ui/common/ImageSize.h"
#include "ui/common/SetHorizontalExtent.h"
#include "ui/common/TextWindow.h"
#include "ui/common/Twips.h"
#include "ui/common/WindowSupport.h"
#include "ui/main/CTextBoxHandler.h"
#include "ui/main/FindField.h"
#include "ui/main/PictureBox.h"
#include "ui/main/PictureDragData.h"
#include "ui/main/PictureListModel.h"
#include "ui/settings/ProxyDialog.h"
#include "ui/settings/frmDestinations.h"
#include "ui/settings/frmLogin.h"
#include "ui/settings/frmSettings.h"
#include "ui/upload/frmUploadImages.h"
#include "upload/UploadTasks.h"
#include "upload/modTarnlowUpload.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDrag>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr Qt::KeyboardModifiers ShiftCtrlAlt = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

// During a transfer the window lets its events run on every block, some thousand times a second, and a
// batch comes to a new line every few milliseconds: the view catches up every ViewInterval ms, which is
// all that the eye follows.
constexpr int ViewInterval = 40;

// Below this many names a part, measuring them on another thread costs more than it saves.
constexpr qint64 NamesPerPart = 10000;

// The stored description of pnlProgress: a saved Panel keeps only its extent (in HIMETRIC, as a saved
// form does), so every property of the panel takes its default.
QVariantMap ProgressPanelDescription() {
    return {{QStringLiteral("_ExtentX"), 10186}, {QStringLiteral("_ExtentY"), 1402}};
}

int HimetricToPixels(int himetric) {
    return qRound(himetric * 1440.0 / 2540.0 / 15.0);
}

// Widths of names as the list draws them, summed from per-character advances that are measured once:
// a refill measures every name of the base, and measuring a whole string costs some 10 µs. A name
// with characters that join or are shaped with their neighbours is measured whole.
class NameWidths {
public:
    explicit NameWidths(const QFont& font)
        : m_metrics(font)
        , m_direct(DirectRange, Unknown) {}

    qreal Of(const QString& text) {
        qreal width = 0;
        const qreal* const direct = m_direct.data();
        for (const QChar c : text) {
            // The common case inline: a character of the direct range, measured before.
            qreal advance = c.unicode() < DirectRange ? direct[c.unicode()] : Unknown;
            if (advance < 0) [[unlikely]] {
                advance = Advance(c);
                if (advance < 0)
                    return m_metrics.horizontalAdvance(text);
            }
            width += advance;
        }
        return width;
    }

private:
    static constexpr char16_t DirectRange = 0x0500; // Latin, Greek and Cyrillic
    static constexpr qreal Unknown = -2;

    [[gnu::noinline]] qreal Advance(QChar c) {
        const char16_t u = c.unicode();
        if (u < DirectRange) {
            qreal& advance = m_direct[u];
            if (advance == Unknown)
                advance = Measure(c);
            return advance;
        }
        auto found = m_other.find(u);
        if (found == m_other.end())
            found = m_other.insert(u, Measure(c));
        return *found;
    }

    // -1 when the character cannot be measured alone.
    qreal Measure(QChar c) const {
        if (c.isSurrogate() || c.isMark())
            return -1;
        switch (c.script()) {
        case QChar::Script_Common:
        case QChar::Script_Latin:
        case QChar::Script_Greek:
        case QChar::Script_Cyrillic:
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
            return m_metrics.horizontalAdvance(c);
        default:
            return -1;
        }
    }

    QFontMetricsF m_metrics;
    std::vector<qreal> m_direct;
    QHash<char16_t, qreal> m_other;
};

// Ctrl+click and Ctrl+Space on the selected line would leave no line selected; in the picture list they
// select the line, as a plain click does.
class PictureListView : public QListView {
public:
    using QListView::QListView;

    // Room above the lines for the find field.
    void SetTopMargin(int margin) { setViewportMargins(0, margin, 0, 0); }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        QItemSelectionModel::SelectionFlags command = QListView::selectionCommand(index, event);
        if (command & QItemSelectionModel::Deselect)
            command = QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        return command;
    }
};

} // namespace

frmMain::frmMain(ProgramState& state, QWidget* parent)
    : QMainWindow(parent)
    , State(state)
    , Downloads(std::make_unique<CacheDownloads>(state, *this))
    , Commands(std::make_unique<PictureCommands>(
          state, *this, *Downloads,
          [this](const QString& path, const std::function<void(bool)>& ended) {
              // xdg-open's status says whether anything took the file; not told once the window is gone.
              connect(new outside::DesktopOpen(path, this), &outside::DesktopOpen::Ended, this, ended);
          },
          [](const QString& address) {
              return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
          })) {
    m_viewTimer.setInterval(ViewInterval);
    connect(&m_viewTimer, &QTimer::timeout, this, [this] { CatchUpView(); });
    BuildControls();
    BuildFind();
    BuildMenus();
    Load();
    BaseEvents& base = State.Events();
    connect(&base, &BaseEvents::entriesAdded, this, [this] { RefreshList(); });
    connect(&base, &BaseEvents::cacheFilesAdded, this, [this] { RefreshList(); });
    connect(&base, &BaseEvents::entryChanged, this, [this] { RefreshList(); });
    connect(&base, &BaseEvents::entryRemoved, this, [this](qint32 index) { OnEntryRemoved(index); });
    connect(&base, &BaseEvents::baseReplaced, this, [this] { RefreshList(); });
}

frmMain::~frmMain() = default;

bool frmMain::event(QEvent* event) {
    // During a transfer what changed stays marked and is painted when the view catches up.
    if (event->type() == QEvent::UpdateRequest && InTransfer)
        return true;
    return QMainWindow::event(event);
}

void frmMain::CatchUpView() {
    ShowPendingLine();
    ShowPendingProgress();
    // The update request that event() held back.
    QEvent update(QEvent::UpdateRequest);
    QMainWindow::event(&update);
}

void frmMain::BuildControls() {
    setWindowTitle(QStringLiteral("Skellion"));
    setFont(outside::WindowFont());

    auto* client = new QWidget(this);
    client->setFixedSize(Px(7815), Px(5175));
    setCentralWidget(client);

    m_model = new PictureListModel(this);
    lstPictures = new PictureListView(client);
    lstPictures->setObjectName(QStringLiteral("lstPictures"));
    lstPictures->setGeometry(Px(60), Px(60), Px(2355), Px(2640));
    lstPictures->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPictures->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstPictures->setUniformItemSizes(true);
    lstPictures->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lstPictures->setContextMenuPolicy(Qt::PreventContextMenu);
    lstPictures->setModel(m_model);
    // The selection, not the current line: a click makes a line current before it selects it.
    connect(lstPictures->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { lstPictures_Click(); });

    picThumb = new PictureBox(client);
    picThumb->setObjectName(QStringLiteral("picThumb"));
    picThumb->setGeometry(Px(60), Px(2760), Px(2355), Px(2355));
    picThumb->setContextMenuPolicy(Qt::PreventContextMenu);

    const struct {
        int tag;
        QString caption;
        int top;
        QLineEdit** box;
        const char* name;
    } rows[] = {
        {0, QStringLiteral("Прямая ссылка:"), 60, &txtDirectLink, "txtDirectLink"},
        {1, QStringLiteral("Ссылка на предпросмотр:"), 720, &txtThumbLink, "txtThumbLink"},
        {3, QStringLiteral("Картинка для форумов:"), 1380, &txtBBPicture, "txtBBPicture"},
        {2, QStringLiteral("Предпросмотр для форумов:"), 2040, &txtBBThumb, "txtBBThumb"},
        {5, QStringLiteral("Картинка для сайтов (HTML):"), 2700, &txtHTMLPicture, "txtHTMLPicture"},
        {4, QStringLiteral("Предпросмотр для сайтов (HTML):"), 3360, &txtHTMLThumb, "txtHTMLThumb"},
        {6, QStringLiteral("Владелец:"), 4020, &txtLocation, "txtLocation"},
    };
    for (const auto& row : rows) {
        QLabel* label = lblTag[row.tag] = new QLabel(row.caption, client);
        label->move(Px(2520), Px(row.top));
        label->adjustSize();
        auto* box = *row.box = new QLineEdit(client);
        box->setObjectName(QLatin1String(row.name));
        box->setReadOnly(true);
        box->setGeometry(Px(2520), Px(row.top + 240), Px(5175), Px(315));
    }
    lblTag[7] = new QLabel(QStringLiteral("<-- Правый клик - меню ^_^"), client);
    lblTag[7]->move(Px(2520), Px(4860));
    lblTag[7]->adjustSize();

    cmdAdd = new QPushButton(QStringLiteral("Дополнить"), client);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setGeometry(Px(6360), Px(4740), Px(1395), Px(375));
    cmdAdd->setAutoDefault(false);
    cmdAdd->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });

    pnlProgress = new PanelControl::Panel(client);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    PanelControl::VariantMapPropertyBag description(ProgressPanelDescription());
    pnlProgress->ReadProperties(description);
    pnlProgress->resize(HimetricToPixels(description.ReadProperty(QStringLiteral("_ExtentX"), 0).toInt()),
                        HimetricToPixels(description.ReadProperty(QStringLiteral("_ExtentY"), 0).toInt()));
    lblProgress = new QLabel(QStringLiteral("..."), pnlProgress);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setGeometry(Px(120), Px(120), Px(5535), Px(555));
    // Of a fixed size, a new text does not ask the panel to lay out again: it changes on every block.
    lblProgress->setFixedSize(lblProgress->size());
    lblProgress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pnlProgress->hide();
    pnlProgress->raise();

    QWidget::setTabOrder(lstPictures, txtDirectLink);
    QWidget::setTabOrder(txtDirectLink, txtThumbLink);
    QWidget::setTabOrder(txtThumbLink, txtBBPicture);
    QWidget::setTabOrder(txtBBPicture, txtBBThumb);
    QWidget::setTabOrder(txtBBThumb, txtHTMLPicture);
    QWidget::setTabOrder(txtHTMLPicture, txtHTMLThumb);
    QWidget::setTabOrder(txtHTMLThumb, txtLocation);
    QWidget::setTabOrder(txtLocation, picThumb);
    QWidget::setTabOrder(picThumb, cmdAdd);

    lstPictures->viewport()->installEventFilter(this);
    picThumb->installEventFilter(this);
    cmdAdd->installEventFilter(this);
    EnableDrags();

    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void frmMain::EnableDrags() {
    m_model->SetDragData([this](qint32 row) { return InTransfer ? nullptr : PictureDragData(State, row); });
    lstPictures->setDragDropMode(QAbstractItemView::DragOnly);
    connect(picThumb, &PictureBox::dragStarted, this, [this] { DragThumbnail(); });
}

void frmMain::DragThumbnail() {
    QMimeData* carried = InTransfer ? nullptr : PictureDragData(State, SelectedLine());
    if (!carried)
        return;
    auto* drag = new QDrag(picThumb);
    drag->setMimeData(carried);
    const QImage& thumbnail = picThumb->Picture();
    if (!thumbnail.isNull()) {
        drag->setPixmap(QPixmap::fromImage(thumbnail));
        drag->setHotSpot(QPoint(thumbnail.width() / 2, thumbnail.height() / 2));
    }
    drag->exec(Qt::CopyAction);
}

void frmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    const QString main[] = {QStringLiteral("Картинка"), QStringLiteral("База"), QStringLiteral("Настройки"),
                            QStringLiteral("Справка")};
    for (size_t i = 0; i < mnuContextMain.size(); ++i) {
        QMenu* menu = mnuContextMain[i] = bar->addMenu(main[i]);
        // Popups are windows of their own and would otherwise keep the desktop's font.
        menu->setAttribute(Qt::WA_WindowPropagation);
        menu->setFont(font());
        // A popup shows its default item; the same menu opened from the bar shows none.
        connect(menu, &QMenu::aboutToHide, menu, [menu] { menu->setDefaultAction(nullptr); });
    }

    const auto item = [](QMenu* menu, const QString& caption) {
        return caption == u"-" ? menu->addSeparator() : menu->addAction(caption);
    };
    const QString context[] = {
        QStringLiteral("Открыть картинку"),
        QStringLiteral("-"),
        QStringLiteral("Скачать предпросмотр"),
        QStringLiteral("Скачать картинку"),
        QStringLiteral("-"),
        QStringLiteral("Скачать все предпросмотры"),
        QStringLiteral("Скачать все картинки"),
        QStringLiteral("-"),
        QStringLiteral("Скачать все отсутствующие предпросмотры"),
        QStringLiteral("Скачать все отсутствующие картинки"),
        QStringLiteral("-"),
        QStringLiteral("Скачать все отсутствующие предпросмотры с текущего"),
        QStringLiteral("Скачать все отсутствующие картинки с текущей"),
        QStringLiteral("-"),
        QStringLiteral("Удалить предпросмотр"),
        QStringLiteral("Удалить картинку"),
        QStringLiteral("-"),
        QStringLiteral("Импортировать предпросмотр..."),
        QStringLiteral("Импортировать картинку..."),
        QStringLiteral("Копировать как"),
        QStringLiteral("-"),
        QStringLiteral("Удалить из базы"),
        QStringLiteral("Удалить с сервера"),
    };
    for (size_t i = 0; i < mnuContext.size(); ++i) {
        mnuContext[i] = item(mnuContextMain[0], context[i]);
        connect(mnuContext[i], &QAction::triggered, this,
                [this, i] { Commands->mnuContext_Click(static_cast<qint32>(i)); });
    }
    BuildEntryItems();

    const struct {
        QString caption;
        QKeySequence shortcut;
    } base[] = {
        {QStringLiteral("Экспорт из реестра"), QKeySequence(Qt::Key_F5)},
        {QStringLiteral("Закачать на сервер..."), QKeySequence(Qt::Key_F6)},
        {QStringLiteral("-"), {}},
        {QStringLiteral("Импорт файла синхронизации..."), QKeySequence(Qt::Key_F3)},
        {QStringLiteral("Проверка файла синхронизации..."), {}},
        {QStringLiteral("Экспорт файла синхронизации..."), QKeySequence(Qt::Key_F2)},
        {QStringLiteral("Закачать из буфера обмена"), {}},
        {QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F)},
    };
    for (size_t i = 0; i < mnuContextAdd.size(); ++i) {
        mnuContextAdd[i] = item(mnuContextMain[1], base[i].caption);
        mnuContextAdd[i]->setShortcut(base[i].shortcut);
    }
    connect(mnuContextAdd[0], &QAction::triggered, this, [this] { cmdAdd_Click(); });
    connect(mnuContextAdd[1], &QAction::triggered, this, [this] { UploadImages(); });
    connect(mnuContextAdd[3], &QAction::triggered, this, [this] { SyncImport(); });
    connect(mnuContextAdd[4], &QAction::triggered, this, [this] { SyncCheck(); });
    connect(mnuContextAdd[5], &QAction::triggered, this, [this] { SyncExport(); });
    connect(mnuContextAdd[6], &QAction::triggered, this, [this] { UploadClipboardPicture(); });
    connect(mnuContextAdd[7], &QAction::triggered, this, [this] { OpenFind(); });

    const QString settings[] = {QStringLiteral("Прокси-сервер..."),
                                QStringLiteral("Параметры авторизации..."),
                                QStringLiteral("Прочие настройки..."), QStringLiteral("Серверы...")};
    for (size_t i = 0; i < mnuSettings.size(); ++i) {
        mnuSettings[i] = item(mnuContextMain[2], settings[i]);
        connect(mnuSettings[i], &QAction::triggered, this,
                [this, i] { mnuSettings_Click(static_cast<qint32>(i)); });
    }

    mnuHelp[0] = item(mnuContextMain[3], QStringLiteral("&Содержание..."));
    mnuHelp[0]->setShortcut(QKeySequence(Qt::Key_F1));
    mnuHelp[3] = item(mnuContextMain[3], QStringLiteral("-"));
    mnuHelp[6] = item(mnuContextMain[3], QStringLiteral("&О программе..."));
    mnuHelp[6]->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    for (const qint32 i : {0, 6})
        connect(mnuHelp[i], &QAction::triggered, this, [this, i] { mnuHelp_Click(i); });

    // F10 opens the bar's first menu that can be opened; the arrows go on from there to every other.
    auto* f10 = new QAction(this);
    f10->setShortcut(QKeySequence(Qt::Key_F10));
    addAction(f10);
    connect(f10, &QAction::triggered, this, [bar] {
        for (QAction* menu : bar->actions()) {
            if (menu->menu() && menu->isEnabled() && menu->isVisible()) {
                bar->setActiveAction(menu);
                return;
            }
        }
    });
}

void frmMain::BuildEntryItems() {
    auto* copyAs = new QMenu(mnuContextMain[0]);
    copyAs->setAttribute(Qt::WA_WindowPropagation);
    copyAs->setFont(font());
    const QString forms[] = {QStringLiteral("Прямая ссылка"), QStringLiteral("Код для форума"),
                             QStringLiteral("HTML"), QStringLiteral("Markdown")};
    for (size_t i = 0; i < mnuCopyAs.size(); ++i) {
        mnuCopyAs[i] = copyAs->addAction(forms[i]);
        connect(mnuCopyAs[i], &QAction::triggered, this,
                [this, i] { Commands->CopyAs(static_cast<qint32>(i)); });
    }
    mnuContext[19]->setMenu(copyAs);
    // Only an entry that its host gave a deletion address can be deleted there.
    connect(mnuContextMain[0], &QMenu::aboutToShow, this, [this] {
        mnuContext[PictureCommands::DeleteFromServerItem]->setEnabled(Commands->CanDeleteFromServer());
    });
    mnuContext[PictureCommands::RemoveItem]->setText(mnuContext[PictureCommands::RemoveItem]->text() +
                                                     QStringLiteral("\tDel"));
}

void frmMain::OnEntryRemoved(qint32 index) {
    const qint32 selected = SelectedLine();
    RefreshList();
    const qint32 count = ListCount();
    if (count == 0) {
        // The boxes and the caption would still show the entry that went.
        ShowCodes(LinkCodes());
        ShowThumbnail(-1);
        setWindowTitle(QStringLiteral("Skellion"));
        return;
    }
    if (selected >= 0)
        SelectLine(std::min(selected > index ? selected - 1 : selected, count - 1));
}

void frmMain::Load() {
    adjustSize();
    outside::qsCenterFormEx(this);
    if (!outside::qsIsInIDE())
        setWindowIcon(QIcon(QStringLiteral(":/A_MAIN")));

    const QSize client = centralWidget()->size();
    pnlProgress->move((client.width() - pnlProgress->width()) / 2,
                      (client.height() - pnlProgress->height()) / 2);

    // The menu shows these keys at its right edge; the keys themselves are handled by KeyDown.
    mnuContext[0]->setText(mnuContext[0]->text() + QStringLiteral("\tEnter"));
    mnuContext[18]->setText(mnuContext[18]->text() + QStringLiteral("\tIns"));

    outside::qsSetMenuJustify(this, 3, true);
    RefreshList();
    AttachTextBoxHandlers();

    // Installed last, so that the window sees a key before the box handlers do.
    QWidget* const controls[] = {lstPictures,    txtDirectLink, txtThumbLink, txtBBPicture, txtBBThumb,
                                 txtHTMLPicture, txtHTMLThumb,  txtLocation,  picThumb,     cmdAdd};
    for (QWidget* control : controls)
        control->installEventFilter(this);
}

void frmMain::AttachTextBoxHandlers() {
    QLineEdit* const boxes[] = {txtDirectLink,  txtThumbLink, txtBBPicture, txtBBThumb,
                                txtHTMLPicture, txtHTMLThumb, txtLocation};
    for (size_t i = 0; i < TextBoxHandlers.size(); ++i) {
        TextBoxHandlers[i] = std::make_unique<CTextBoxHandler>();
        TextBoxHandlers[i]->SetTextBox(boxes[i]);
    }
}

void frmMain::RefreshList() {
    // The refill changes the lines that a waiting line counts in.
    ShowPendingLine();
    if (ListCount() > 0)
        modSettings::SaveListPosition(*this);

    m_model->Refill(State.BaseLinks);
    const qint32 count = ListCount();
    qreal widest = 0;
    if (count > 0) {
        // A large base is measured in parts side by side, each part with measures of its own; every
        // name is measured as it would be alone, so the widest one is the same.
        const QFont listFont = font();
        const CLinks& links = *State.BaseLinks;
        std::vector<qreal> widestOfPart(static_cast<size_t>(PartsFor(count, NamesPerPart)), 0);
        InParts(count, static_cast<qint64>(widestOfPart.size()), [&](qint64 part, qint64 begin, qint64 end) {
            NameWidths widths(listFont);
            const qreal spaces = widths.Of(QStringLiteral("   "));
            qreal partWidest = 0;
            for (qint64 i = begin; i < end; ++i)
                partWidest =
                    std::max(partWidest, widths.Of(links.Item(static_cast<qint32>(i))->image_name) + spaces);
            widestOfPart[static_cast<size_t>(part)] = partWidest;
        });
        widest = *std::max_element(widestOfPart.begin(), widestOfPart.end());
    }

    if (count > 0) {
        modMain::SetHorizontalExtent(lstPictures, qRound(widest));
        modSettings::RestoreListPosition(*this);
    }
    // A refill during a transfer (the "Дополнить" button stays usable then) must not end the transfer state.
    if (InTransfer)
        EnableControls(false, true);
    else
        EnableControls(count > 0, false);
}

void frmMain::EnableControls(bool enabled, bool busy) {
    QWidget* const controls[] = {lstPictures, picThumb,       txtDirectLink, txtThumbLink, txtBBPicture,
                                 txtBBThumb,  txtHTMLPicture, txtHTMLThumb,  txtLocation};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
    mnuContextMain[0]->menuAction()->setEnabled(enabled);
    mnuContext[PictureCommands::RemoveItem]->setEnabled(enabled);
    for (size_t i = 1; i < mnuContextMain.size(); ++i)
        mnuContextMain[i]->menuAction()->setEnabled(enabled || !busy);
}

void frmMain::lstPictures_Click() {
    const qint32 count = ListCount();
    const qint32 index = SelectedLine();
    if (count == 0 || index < 0)
        return;

    ShowCodes(LinkCodes::Of(*State.BaseLinks->Item(index)));
    setWindowTitle(LinkCodes::Caption(index, count, m_model->index(index).data().toString()));
    ShowThumbnail(index);
}

void frmMain::ShowCodes(const LinkCodes& codes) {
    txtDirectLink->setText(codes.DirectLink);
    txtThumbLink->setText(codes.ThumbLink);
    txtBBPicture->setText(codes.BBPicture);
    txtBBThumb->setText(codes.BBThumb);
    txtHTMLPicture->setText(codes.HTMLPicture);
    txtHTMLThumb->setText(codes.HTMLThumb);
    txtLocation->setText(codes.Location);
}

void frmMain::ShowThumbnail() {
    ShowThumbnail(SelectedLine());
}

void frmMain::ShowThumbnail(qint32 index) {
    picThumb->Cls();
    picThumb->SetBackColor(Qt::black);
    // An index of no entry leaves the box black.
    if (index < 0 || !State.BaseLinks || index >= State.BaseLinks->Count())
        return;
    const QString file = State.ThumbCachePath(State.BaseLinks->Item(index)->thumb_link());
    if (!outside::qsIsFileExist(file))
        return;
    outside::ImageSize size;
    const QImage picture = outside::CommonUi::LoadPicture(file, size);
    if (picture.isNull()) {
        picThumb->SetBackColor(QColor(255, 0, 0));
        return;
    }
    const QSize inner = picThumb->InnerSize();
    picThumb->PaintPicture(picture, (inner.width() - size.Width) / 2, (inner.height() - size.Height) / 2);
}

void frmMain::ShowBatchLine(qint32 line) {
    if (line < 0 || line >= ListCount())
        return;
    // The list is scrolled only to the line that it shows. That leaves it where scrolling to each line in
    // turn would as long as the lines go forward from within or below the view; any other line is shown
    // at once. (A line at or after a waiting one is not above the view: asking the view costs as much as
    // the rest of a report.)
    if (line < m_pendingLine)
        ShowPendingLine();
    const bool waits = InTransfer && (m_pendingLine >= 0 || line >= TopIndex());
    m_pendingLine = line;
    if (!waits)
        ShowPendingLine();
}

void frmMain::ShowPendingLine() {
    const qint32 line = std::exchange(m_pendingLine, -1);
    if (line < 0 || line >= ListCount())
        return;
    // Selecting the selected line again changes nothing, so the handler runs itself.
    if (line == SelectedLine())
        lstPictures_Click();
    else
        SelectLine(line);
}

void frmMain::DownloadMode(bool value) {
    if (value == InTransfer)
        return;
    if (value) {
        FocusBeforeTransfer = QApplication::focusWidget();
        InTransfer = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        EnableControls(false, true);
        m_progressWaits = false;
        lblProgress->setText(QStringLiteral("..."));
        pnlProgress->show();
        CatchUpView();
        m_viewTimer.start();
    } else {
        m_viewTimer.stop();
        // The line that waits is taken in, and the window paints once, as it is after the transfer: a paint
        // of the last line and progress now would be painted over at once. The progress that waits goes
        // with the label's text.
        ShowPendingLine();
        m_progressWaits = false;
        lblProgress->clear();
        pnlProgress->hide();
        EnableControls(true, true);
        QApplication::restoreOverrideCursor();
        InTransfer = false;
        // The update request that event() held back.
        QEvent update(QEvent::UpdateRequest);
        QMainWindow::event(&update);
        if (FocusBeforeTransfer == picThumb)
            FocusBeforeTransfer = lstPictures;
        if (FocusBeforeTransfer)
            FocusBeforeTransfer->setFocus(Qt::OtherFocusReason);
        // The upload window is modal: it opens from the event loop, not inside the download's end.
        if (!PicturesAfterTransfer.isEmpty())
            QTimer::singleShot(0, this, [this] { UploadImages(std::exchange(PicturesAfterTransfer, {})); });
    }
}

void frmMain::SetProgressText(const QString& text) {
    // A batch of small files sets the text on every block, many times between two paints.
    if (InTransfer) {
        m_pendingProgress = text;
        m_progressWaits = true;
        return;
    }
    lblProgress->setText(text);
}

void frmMain::ShowPendingProgress() {
    if (std::exchange(m_progressWaits, false))
        lblProgress->setText(m_pendingProgress);
}

void frmMain::StopTransfer() {
    Downloads->Stop();
}

void frmMain::BuildFind() {
    Search = std::make_unique<BaseSearch>(State);
    // A child of the list, it is disabled with it, during a transfer too.
    txtFind = new FindField(lstPictures);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->hide();
    connect(txtFind, &QLineEdit::textEdited, this, [this] { FindMatch(std::max(SelectedLine(), 0), false); });
    connect(txtFind, &FindField::nextWanted, this, [this] { FindMatch(SelectedLine() + 1, false); });
    connect(txtFind, &FindField::previousWanted, this, [this] {
        const qint32 selected = SelectedLine();
        FindMatch(selected < 0 ? -1 : selected - 1, true);
    });
    connect(txtFind, &FindField::closeWanted, this, [this] { CloseFind(); });
}

void frmMain::OpenFind() {
    if (InTransfer || !lstPictures->isEnabled())
        return;
    if (!FindOpen()) {
        const int height = txtFind->sizeHint().height();
        static_cast<PictureListView*>(lstPictures)->SetTopMargin(height);
        const QRect lines = lstPictures->viewport()->geometry();
        txtFind->setGeometry(lines.left(), lines.top() - height, lines.width(), height);
        txtFind->show();
        lstPictures->scrollTo(lstPictures->currentIndex());
        // Built now, the folded copy of the base does not delay the first key.
        Search->Prepare();
    }
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
}

void frmMain::CloseFind() {
    txtFind->hide();
    txtFind->ShowNoMatch(false);
    static_cast<PictureListView*>(lstPictures)->SetTopMargin(0);
    lstPictures->setFocus(Qt::OtherFocusReason);
}

bool frmMain::FindOpen() const {
    return !txtFind->isHidden();
}

void frmMain::FindMatch(qint32 start, bool backward) {
    if (InTransfer)
        return;
    const QByteArray needle = SearchFolded(txtFind->text());
    if (needle.isEmpty()) {
        txtFind->ShowNoMatch(false);
        return;
    }
    const qint32 found =
        Search->Find(needle, start, backward ? SearchDirection::Backward : SearchDirection::Forward);
    // An entry that the list does not show yet (the base grew while its news waits) is no match.
    const bool none = found < 0 || found >= ListCount();
    txtFind->ShowNoMatch(none);
    if (!none)
        SelectLine(found);
}

void frmMain::cmdAdd_Click() {
    const std::shared_ptr<CLinks> history = modMain::ReadToolbarHistory();
    if (!history) {
        State.Ui().MessageBox(QStringLiteral("Загруженных на Tarnlow картинок не обнаружено."),
                              outside::mb::OkOnly | outside::mb::Critical);
        return;
    }
    {
        // The list shows the new entries once the person has read how many came.
        const BaseEvents::Hold hold(State.Events());
        const qint32 added = BaseMerge::Merge(State, *history, QString()).Links;
        if (added > 0)
            State.Ui().MessageBox(QStringLiteral("Добавилось ссылок: ") + QString::number(added) +
                                      QLatin1Char('.'),
                                  outside::mb::OkOnly | outside::mb::Information);
        else
            State.Ui().MessageBox(QStringLiteral("Ни чего не добавилось."),
                                  outside::mb::OkOnly | outside::mb::Information);
    }
    lstPictures->setFocus(Qt::OtherFocusReason);
}

void frmMain::SyncExport() {
    SyncCommands::SyncExport(State);
}

void frmMain::SyncCheck() {
    SyncCommands::SyncCheck(State);
}

void frmMain::SyncImport() {
    SyncCommands::SyncImport(State, *this);
}

void frmMain::FocusPictureList() {
    lstPictures->setFocus(Qt::OtherFocusReason);
}

void frmMain::ShowBusy(bool busy) {
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmMain::mnuSettings_Click(qint32 Index) {
    switch (Index) {
    case 0:
        if (!State.HttpProxy)
            State.HttpProxy = std::make_shared<outside::ProxySettings>();
        ShowProxyDialog();
        State.HttpProxy->Save(outside::settings::ProxySection.toString(), true);
        break;
    case 1: {
        frmLogin dialog(State, this);
        dialog.exec();
        break;
    }
    case 2: {
        frmSettings dialog(State, this);
        dialog.exec();
        break;
    }
    case 3: {
        frmDestinations dialog(State, this);
        dialog.exec();
        break;
    }
    default:
        break;
    }
}

void frmMain::ShowProxyDialog() {
    outside::ProxyDialog dialog(
        *State.HttpProxy,
        {modTarnlowUpload::MainHost(), State.RequestTimeout, &State.Sessions(), modTarnlowUpload::Scheme()},
        this);
    dialog.exec();
}

void frmMain::mnuHelp_Click(qint32 Index) {
    if (Index == 0)
        modMain::OpenHelpFile(State.Ui(), this, [this](const QString& text) {
            (new outside::TextWindow(QStringLiteral("Справка"), text, this))->show();
        });
    else if (Index == 6)
        outside::CommonUi::ShowAbout(
            this, outside::qsLoadResTextA(QStringLiteral("DESCRIPTION"), QStringLiteral("TEXT_DATABLOCK")));
}

qint32 frmMain::ListCount() const {
    return m_model->rowCount();
}

qint32 frmMain::ListIndex() const {
    return m_pendingLine >= 0 ? m_pendingLine : SelectedLine();
}

qint32 frmMain::SelectedLine() const {
    // One column, every line selectable, at most one selected: the selection is that line.
    const QItemSelection selected = lstPictures->selectionModel()->selection();
    return selected.isEmpty() ? -1 : selected.front().top();
}

qint32 frmMain::TopIndex() const {
    const QModelIndex top = lstPictures->indexAt(QPoint(0, 0));
    return top.isValid() ? top.row() : 0;
}

void frmMain::SelectLine(qint32 line) {
    if (line < 0 || line >= ListCount())
        return;
    // A later selection takes the place of a line that a batch reported.
    m_pendingLine = -1;
    lstPictures->setCurrentIndex(m_model->index(line));
}

void frmMain::ScrollToTop(qint32 line) {
    if (line >= 0 && line < ListCount())
        lstPictures->scrollTo(m_model->index(line), QAbstractItemView::PositionAtTop);
}

void frmMain::PopupMenu(QMenu* menu, QAction* defaultItem, const QPoint& globalPosition) {
    if (!menu->menuAction()->isEnabled())
        return;
    menu->setDefaultAction(defaultItem);
    menu->popup(globalPosition);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched != lstPictures->viewport()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            KeyDown(key->key(), key->modifiers());
            if (watched == lstPictures)
                ListKeyDown(key->key(), key->modifiers());
        }
        return false;
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton || (mouse->modifiers() & ShiftCtrlAlt))
            return false;
        if (watched == lstPictures->viewport()) {
            if (ListCount() == 0)
                return true;
            // Below the last line the nearest line is the last one.
            const QModelIndex under = lstPictures->indexAt(mouse->position().toPoint());
            SelectLine(under.isValid() ? under.row() : ListCount() - 1);
            PopupMenu(mnuContextMain[0], mnuContext[0], mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == picThumb) {
            PopupMenu(mnuContextMain[0], mnuContext[0], mouse->globalPosition().toPoint());
            return true;
        }
        if (watched == cmdAdd) {
            PopupMenu(mnuContextMain[1], mnuContextAdd[0], mouse->globalPosition().toPoint());
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            (watched == lstPictures->viewport() || watched == picThumb))
            mnuContext[0]->trigger();
        return false;
    default:
        return false;
    }
}

void frmMain::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & ShiftCtrlAlt)
        return;
    switch (key) {
    case Qt::Key_Escape:
        if (InTransfer)
            StopTransfer();
        else if (FindOpen())
            CloseFind();
        else
            close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!InTransfer)
            mnuContext[0]->trigger();
        break;
    case Qt::Key_Insert:
        if (!InTransfer)
            mnuContext[18]->trigger();
        break;
    default:
        break;
    }
}

void frmMain::ListKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key == Qt::Key_Delete && !(modifiers & ShiftCtrlAlt) && !InTransfer)
        mnuContext[PictureCommands::RemoveItem]->trigger();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (InTransfer) {
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}

void frmMain::Unload() {
    {
        // The settings and the list position reach the disk in one write of the file.
        outside::SettingsStore store;
        const outside::SettingsStore::Batch batch(store);
        const outside::Result account = modSettings::SaveSettings(State, store);
        if (!account)
            outside::ErrorReporter::Show(State.Ui(), account, outside::mb::OkOnly | outside::mb::Critical);
        modSettings::SaveListPosition(*this, store);
    }
    BaseMerge::SaveChangedBase(State);
}

void frmMain::UploadClipboardPicture() {
    const QByteArray png = State.Ui().ClipboardPicturePng();
    if (png.isEmpty()) {
        State.Ui().MessageBox(QStringLiteral("В буфере обмена нет картинки."),
                              outside::mb::OkOnly | outside::mb::Information);
        return;
    }
    const QString path = UploadTasks::WritePastedPicture(State, png, QDateTime::currentDateTime());
    if (!path.isEmpty())
        UploadImages({path});
}

void frmMain::UploadImages(const QStringList& pictures) {
    if (InTransfer) {
        PicturesAfterTransfer += pictures;
        return;
    }
    if (UploadWindow) {
        UploadWindow->AddTaskFiles(pictures);
        UploadWindow->raise();
        UploadWindow->activateWindow();
        return;
    }
    // What the window's closing merges into the base shows in the list once the window is gone.
    bool added = false;
    const QMetaObject::Connection merged =
        connect(&State.Events(), &BaseEvents::entriesAdded, this, [&added] { added = true; });
    {
        const BaseEvents::Hold hold(State.Events());
        frmUploadImages window(State, this);
        UploadWindow = &window;
        window.AddTaskFiles(pictures);
        window.exec();
    }
    disconnect(merged);
    if (added)
        lstPictures->setFocus();
}
