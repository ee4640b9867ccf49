// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/upload/frmUploadImages.h"

#include "platform/DesktopNotifications.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"
#include "ui/common/WindowSupport.h"
#include "ui/settings/UploaderImport.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"
#include "upload/UploadNotice.h"
#include "upload/modTarnlowUpload.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

constexpr int FlagsRole = Qt::UserRole;

// A picture of the toolbar: one with no transparency of its own is keyed on magenta.
QIcon ButtonPicture(const QString& resource) {
    QImage image(QStringLiteral(":/") + resource);
    if (!image.isNull() && !image.hasAlphaChannel()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0xFFFFFF) == 0xFF00FF)
                    line[x] = 0;
            }
        }
    }
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

frmUploadImages::frmUploadImages(ProgramState& state, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , Tasks(state)
    , Capture(state)
    , state_(state) {
    setFont(outside::WindowFont());
    setFixedSize(529, 349);
    if (!outside::qsIsInIDE())
        setWindowIcon(QIcon(QStringLiteral(":/A_MAIN")));

    tbMain = new QToolBar(this);
    tbMain->setGeometry(0, 0, 529, 30);
    lvTasks = new QTreeWidget(this);
    lvTasks->setGeometry(0, 30, 529, 297);
    lvTasks->setRootIsDecorated(false);
    lvTasks->setUniformRowHeights(true);
    lvTasks->setAllColumnsShowFocus(true);
    lvTasks->setSelectionMode(QAbstractItemView::SingleSelection);
    lvTasks->viewport()->setAcceptDrops(true);
    sbMain = new QStatusBar(this);
    sbMain->setSizeGripEnabled(false);
    sbMain->setGeometry(0, 327, 529, 22);

    outside::qsCenterFormEx(this);
    SetupTaskColumns();
    SetupToolbar();
    SetupDestinations();
    ConnectTasks();
    Tasks.LoadTaskList();

    lvTasks->viewport()->installEventFilter(this);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

frmUploadImages::~frmUploadImages() = default;

void frmUploadImages::SetupTaskColumns() {
    lvTasks->setHeaderLabels({QStringLiteral("Имя файла"), QStringLiteral("Размер"),
                              QStringLiteral("MIME тип"), QStringLiteral("Флаги"),
                              QStringLiteral("Полное имя файла")});
    lvTasks->header()->setStretchLastSection(false);
    const auto& setting = outside::settings::TaskColumnWidths;
    const QList<int> stored = outside::SettingsStore().Read(setting);
    // A stored list may name fewer columns than there are; the rest keep their default widths.
    for (int column = 0; column < 5; ++column)
        lvTasks->setColumnWidth(column,
                                column < stored.size() ? stored.at(column) : setting.defaultValue[column]);
}

void frmUploadImages::SaveTaskColumns() {
    QList<int> widths;
    for (int column = 0; column < 5; ++column)
        widths << lvTasks->columnWidth(column);
    outside::SettingsStore().Write(outside::settings::TaskColumnWidths, widths);
}

void frmUploadImages::SetupToolbar() {
    tbMain->setIconSize(QSize(24, 24));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbMain->setMovable(false);
    tbMain->setFloatable(false);
    struct Button {
        QString caption, picture, tooltip, description;
    };
    const Button buttons[] = {
        {},
        {QStringLiteral("Добавить"), QStringLiteral("IDB_TB_PLUS"), QStringLiteral("Добавить (Ins)"),
         QStringLiteral("Добавляет картинку в список закачки")},
        {QStringLiteral("Удалить"), QStringLiteral("IDB_TB_DEL"), QStringLiteral("Удалить (Del)"),
         QStringLiteral("Удаляет картинку из списка закачки")},
        {},
        // Its description names the chosen destination: ShowDestination.
        {QStringLiteral("Закачать"), QStringLiteral("IDB_TB_UPLOAD"), QStringLiteral("Закачать (F5)"), {}},
        {QStringLiteral("Остановить"), QStringLiteral("IDB_TB_STOP"), QStringLiteral("Остановить (Esc)"),
         QStringLiteral("Останавливает закачку картинок")},
    };
    for (size_t i = 1; i < tbButtons.size(); ++i) {
        if (i == 3) {
            tbButtons[i] = tbMain->addSeparator();
            continue;
        }
        QAction* button = tbMain->addAction(ButtonPicture(buttons[i].picture), buttons[i].caption);
        button->setToolTip(buttons[i].tooltip);
        button->setWhatsThis(buttons[i].description);
        tbButtons[i] = button;
    }
    tbScreen = new QAction(ButtonPicture(QStringLiteral("IDB_TB_SCREEN")), QStringLiteral("Снимок"), this);
    tbScreen->setToolTip(QStringLiteral("Снимок экрана..."));
    tbScreen->setWhatsThis(
        QStringLiteral("Снимает экран, окно или его часть и добавляет снимок в список закачки"));
    tbMain->insertAction(tbButtons[3], tbScreen);
    // Its picture alone: the toolbar's width holds no further caption beside the destination selector.
    if (auto* screen = qobject_cast<QToolButton*>(tbMain->widgetForAction(tbScreen)))
        screen->setToolButtonStyle(Qt::ToolButtonIconOnly);
    mnuAdd = new QMenu(this);
    const QString items[] = {QStringLiteral("Файл картинки\tIns"), QStringLiteral("Адрес картинки\tCtrl+Ins"),
                             QStringLiteral("Вставить\tShift+Ins"), QStringLiteral("Снимок экрана...")};
    for (size_t i = 0; i < mnuAddItems.size(); ++i)
        mnuAddItems[i] = mnuAdd->addAction(items[i]);
    tbButtons[1]->setMenu(mnuAdd);
    if (auto* add = qobject_cast<QToolButton*>(tbMain->widgetForAction(tbButtons[1])))
        add->setPopupMode(QToolButton::MenuButtonPopup);
    tbButtons[5]->setEnabled(false);

    connect(tbButtons[1], &QAction::triggered, this, [this] { AddTaskFromFile(); });
    connect(tbButtons[2], &QAction::triggered, this, [this] { RemoveSelectedTask(); });
    connect(tbButtons[4], &QAction::triggered, this, [this] { RunUpload(); });
    connect(tbButtons[5], &QAction::triggered, this, [this] { Tasks.Stop(); });
    connect(mnuAddItems[0], &QAction::triggered, this, [this] { AddTaskFromFile(); });
    connect(mnuAddItems[1], &QAction::triggered, this, [this] { AddTaskFromAddress(); });
    connect(mnuAddItems[2], &QAction::triggered, this, [this] { AddTaskFromText(QString()); });
    connect(mnuAddItems[3], &QAction::triggered, this, &frmUploadImages::AddTaskFromScreen);
    connect(tbScreen, &QAction::triggered, this, &frmUploadImages::AddTaskFromScreen);
    connect(&Capture, &ScreenCapture::finished, this, [this](const QByteArray& png) {
        if (!png.isEmpty() && !Tasks.Uploading)
            Tasks.AddPictureTask(png);
    });
}

void frmUploadImages::SetupDestinations() {
    tbMain->addSeparator();
    cboDestination = new QComboBox(tbMain);
    cboDestination->setObjectName(QStringLiteral("cboDestination"));
    cboDestination->setToolTip(QStringLiteral("Сервер, на который закачиваются картинки (F4)"));
    // What is left of the toolbar's width; a longer name shows whole in the open list.
    cboDestination->setFixedWidth(66);
    tbMain->addWidget(cboDestination);
    connect(cboDestination, &QComboBox::activated, this, [this](int index) {
        Destinations::Choose(cboDestination->itemText(index));
        ShowDestination();
    });
    ShowDestinations();
}

void frmUploadImages::ShowDestinations() {
    const QSignalBlocker quiet(cboDestination);
    cboDestination->clear();
    cboDestination->addItems(Destinations::Names(state_));
    cboDestination->setCurrentText(Destinations::Chosen(state_));
    ShowDestination();
}

void frmUploadImages::ShowDestination() {
    const QString chosen = cboDestination->currentText();
    setWindowTitle(QStringLiteral("Загрузка на ") + chosen);
    // Tarnlow is known by its domain, a custom uploader by its name.
    tbButtons[4]->setWhatsThis(QStringLiteral("Закачивает картинки на ") +
                               (chosen == Destinations::TarnlowName ? modTarnlowUpload::Domain() : chosen));
}

void frmUploadImages::ImportUploaders(const QStringList& paths) {
    QString added;
    for (const QString& path : paths) {
        const QString name = ImportUploader(state_, path, this);
        if (!name.isEmpty())
            added = name;
    }
    if (!added.isEmpty())
        Destinations::Choose(added);
    ShowDestinations();
}

void frmUploadImages::TakeDroppedFiles(const QStringList& files) {
    QStringList pictures = files;
    const QStringList uploaders = CustomUploaders::TakeUploaderFiles(pictures);
    if (!pictures.isEmpty())
        AddTaskFiles(pictures);
    // Asked once the drop is over: the program that the files came from waits for its end.
    if (!uploaders.isEmpty())
        QTimer::singleShot(0, this, [this, uploaders] { ImportUploaders(uploaders); });
}

void frmUploadImages::ConnectTasks() {
    connect(&Tasks, &UploadTasks::taskAdded, this, [this](qint32 row) {
        const UploadTasks::Task& task = Tasks.At(row);
        auto* item = new QTreeWidgetItem(
            {task.Name, task.Size, task.MimeType, UploadTasks::FlagsText(task.Flags), task.FullName});
        item->setData(ColFlags, FlagsRole, task.Flags);
        lvTasks->insertTopLevelItem(row, item);
    });
    connect(&Tasks, &UploadTasks::taskRemoved, this,
            [this](qint32 row) { delete lvTasks->takeTopLevelItem(row); });
    connect(&Tasks, &UploadTasks::taskFlagsChanged, this, [this](qint32 row) {
        if (QTreeWidgetItem* item = lvTasks->topLevelItem(row))
            item->setData(ColFlags, FlagsRole, Tasks.At(row).Flags);
        ShowTaskFlags();
    });
    connect(&Tasks, &UploadTasks::taskSelected, this, [this](qint32 row) {
        QTreeWidgetItem* item = row >= 0 ? lvTasks->topLevelItem(row) : nullptr;
        if (!item) {
            lvTasks->clearSelection();
            return;
        }
        lvTasks->setCurrentItem(item);
        lvTasks->scrollToItem(item);
    });
    connect(lvTasks, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const qint32 row = item ? lvTasks->indexOfTopLevelItem(item) : -1;
        if (row != Tasks.Selected())
            Tasks.Select(row);
    });
    connect(&Tasks, &UploadTasks::statusChanged, this,
            [this](const QString& text) { sbMain->showMessage(text); });
    connect(&Tasks, &UploadTasks::taskEditingEnabled, this, &frmUploadImages::EnableTaskEditing);
}

void frmUploadImages::AddTaskFromScreen() {
    if (!Tasks.Uploading)
        Capture.Take(this);
}

void frmUploadImages::RunUpload() {
    if (!Tasks.RunUpload())
        return;
    const UploadTasks::RunResult& run = Tasks.LastRun;
    // The person who looks at the window sees the end there.
    if (isActiveWindow() || (run.Added == 0 && !run.Failed))
        return;
    state_.Notifications().Show(
        UploadNotice::Of(state_, *Tasks.UploadedLinks, run,
                         [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }));
}

void frmUploadImages::ShowTaskFlags() {
    if (QTreeWidgetItem* item = lvTasks->currentItem())
        item->setText(ColFlags, UploadTasks::FlagsText(item->data(ColFlags, FlagsRole).toInt()));
}

void frmUploadImages::EnableTaskEditing(bool enabled) {
    lvTasks->setEnabled(enabled);
    lvTasks->viewport()->setAcceptDrops(enabled);
    tbButtons[1]->setEnabled(enabled);
    tbButtons[2]->setEnabled(enabled);
    tbScreen->setEnabled(enabled);
    tbButtons[4]->setEnabled(enabled);
    tbButtons[5]->setEnabled(!enabled);
    // The run keeps the destination it opened.
    cboDestination->setEnabled(enabled);
}

bool frmUploadImages::KeyDown(int key, Qt::KeyboardModifiers modifiers, bool onList) {
    modifiers &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (Tasks.Uploading) {
        if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
            Tasks.Stop();
        return true; // the window takes no other key while a run lasts
    }
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Escape:
            close();
            return true;
        case Qt::Key_Insert:
            AddTaskFromFile();
            return true;
        case Qt::Key_Delete:
            RemoveSelectedTask();
            return true;
        case Qt::Key_F5:
            RunUpload();
            return true;
        case Qt::Key_F4:
            cboDestination->setFocus(Qt::ShortcutFocusReason);
            cboDestination->showPopup();
            return true;
        case Qt::Key_P:
        case Qt::Key_B:
            if (!onList)
                return false;
            Tasks.ToggleTaskFlag(key == Qt::Key_P ? modTarnlowUpload::FlagNotPublic
                                                  : modTarnlowUpload::FlagNoBar);
            return true;
        default:
            return false;
        }
    }
    if (key == Qt::Key_Insert && modifiers == Qt::ControlModifier) {
        AddTaskFromAddress();
        return true;
    }
    if ((key == Qt::Key_Insert && modifiers == Qt::ShiftModifier) ||
        (key == Qt::Key_V && modifiers == Qt::ControlModifier)) {
        AddTaskFromText(QString());
        return true;
    }
    return false;
}

bool frmUploadImages::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // The key as the focused widget gets it, or as the window gets it when no widget takes it.
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched != focusWidget() && watched != this)
            return false;
        return KeyDown(key->key(), key->modifiers(), watched == lvTasks);
    }
    case QEvent::ShortcutOverride:
        // Keys of the window, not of the focused widget's own shortcuts.
        if (watched == focusWidget())
            event->accept();
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (watched == lvTasks->viewport()) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!Tasks.Uploading && !UploadTasks::DroppedFiles(*drag->mimeData()).isEmpty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        return false;
    case QEvent::Drop:
        if (watched == lvTasks->viewport()) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = UploadTasks::DroppedFiles(*drop->mimeData());
            if (Tasks.Uploading || files.isEmpty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            TakeDroppedFiles(files);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void frmUploadImages::closeEvent(QCloseEvent* event) {
    if (Tasks.Uploading) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmUploadImages::done(int result) {
    if (Tasks.Uploading)
        return;
    if (!closed_) {
        closed_ = true;
        Tasks.SaveTaskList();
        SaveTaskColumns();
        Tasks.MergeUploadedLinks();
    }
    QDialog::done(result);
}
