// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/IPictureWindow.h"
#include "linkbase/LinkCodes.h"
#include "settings/ListPosition.h"
#include "sync/SyncCommands.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <memory>

class BaseSearch;
class CacheDownloads;
class CTextBoxHandler;
class FindField;
class PictureCommands;
class PictureBox;
class PictureListModel;
class ProgramState;
class frmUploadImages;
class QAction;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;

namespace PanelControl {
class Panel;
}

// The program's only permanent window: the picture list, the codes of the selected entry, its cached
// thumbnail, and every command through the menus, the right-click menus, "Дополнить" and a few keys.
// Closing it saves the settings, the list position and the link base.
//
// The menu items are the elements of their menus' arrays, by index; a separator takes its index too,
// and mnuHelp uses only 0, 3 and 6. Commands connect to the items' triggered signal.
class frmMain : public QMainWindow,
                public ListPosition,
                public IPictureWindow,
                public SyncCommands::SyncCommandsWindow {
    Q_OBJECT
public:
    explicit frmMain(ProgramState& state, QWidget* parent = nullptr);
    ~frmMain() override;

    // Refills the list from the link base, keeping the list position. Runs whenever the base tells that
    // it changed.
    void RefreshList();
    // The list, the thumbnail, the seven boxes and the Картинка menu follow enabled; the other three
    // menus are disabled only when enabled is false and busy is true. "Дополнить" is never touched.
    void EnableControls(bool enabled, bool busy);
    // The selection handler: fills the seven boxes and the caption from the selected entry, then draws
    // its thumbnail. Runs whenever a line becomes selected; does nothing while the list is empty.
    void lstPictures_Click() override;
    void ShowThumbnail();
    // During a transfer the line waits: the view catches up with the line reported last every 40 ms,
    // and when the transfer ends.
    void ShowBatchLine(qint32 line) override;
    // Enters (true) or leaves (false) the transfer state: controls disabled, the hourglass, the progress
    // panel, closing refused; on leaving, the focus goes back where it was (to the list from the thumbnail).
    void DownloadMode(bool value) override;
    void AttachTextBoxHandlers();
    // "Дополнить", and the База item "Экспорт из реестра": imports the toolbars' upload history.
    void cmdAdd_Click();
    // The База items "Экспорт файла синхронизации...", "Проверка файла синхронизации..." and
    // "Импорт файла синхронизации...".
    void SyncExport();
    void SyncCheck();
    void SyncImport();
    void FocusPictureList() override;
    void ShowBusy(bool busy) override;
    // "Закачать на сервер...": the upload window, modal and new for each use, with pictures added to it
    // (from the command line). With the window open, the pictures join it; during a download they wait
    // for its end. The focus goes to the list when the window's closing added entries to the base.
    void UploadImages(const QStringList& pictures = {});
    // The clipboard's picture, written into the temporary folder, in the upload window.
    void UploadClipboardPicture();
    // Настройки: the proxy dialog, then its settings stored under "HTTP Proxy" whatever was done in it;
    // frmLogin; frmSettings. Each dialog is a fresh one, shown modally.
    void mnuSettings_Click(qint32 Index);
    // Справка: "ReadMe.TXT" with the default application (0), the About box (6).
    void mnuHelp_Click(qint32 Index);

    qint32 ListCount() const override;
    qint32 ListIndex() const override;
    qint32 TopIndex() const override;
    void SelectLine(qint32 line) override;
    void ScrollToTop(qint32 line) override;

    // During a transfer the text waits like the rest of the view: lblProgress takes it when the view
    // catches up, when the transfer ends, and before the person is asked anything (a box, a dialog).
    void SetProgressText(const QString& text) override;
    void ShowPendingProgress() override;
    // Esc during a transfer: the stop request, and the download that runs aborted at once.
    void StopTransfer();
    // Ctrl+F and "Найти...": the find field over the top of the list, which moves the selection to the
    // entries whose name, direct link or owner holds its text. Nothing during a transfer.
    void OpenFind();
    // Esc: the field closes, the selection stays.
    void CloseFind();
    bool FindOpen() const;

    QListView* lstPictures;
    PictureBox* picThumb;
    std::array<QLabel*, 8> lblTag{};
    QLineEdit* txtDirectLink;
    QLineEdit* txtThumbLink;
    QLineEdit* txtBBPicture;
    QLineEdit* txtBBThumb;
    QLineEdit* txtHTMLPicture;
    QLineEdit* txtHTMLThumb;
    QLineEdit* txtLocation;
    QPushButton* cmdAdd;
    PanelControl::Panel* pnlProgress;
    QLabel* lblProgress;
    FindField* txtFind = nullptr;

    ProgramState& State;

    // Картинка, База, Настройки, Справка.
    std::array<QMenu*, 4> mnuContextMain{};
    std::array<QAction*, 23> mnuContext{};
    // "Копировать как" (mnuContext[19]): its items by PictureCommands::CopyForm.
    std::array<QAction*, 4> mnuCopyAs{};
    std::array<QAction*, 8> mnuContextAdd{};
    std::array<QAction*, 4> mnuSettings{};
    std::array<QAction*, 7> mnuHelp{};

    // A download is running; set and cleared by DownloadMode only.
    bool InTransfer = false;
    QPointer<QWidget> FocusBeforeTransfer;
    std::array<std::unique_ptr<CTextBoxHandler>, 7> TextBoxHandlers;

    // The downloads (which keep the progress marker between transfers) and the Картинка menu's commands.
    std::unique_ptr<CacheDownloads> Downloads;
    std::unique_ptr<PictureCommands> Commands;
    QPointer<frmUploadImages> UploadWindow;
    // Pictures that came during a download, for the upload window once it has ended.
    QStringList PicturesAfterTransfer;
    std::unique_ptr<BaseSearch> Search;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    // A line of the list, or the thumbnail, dragged out carries the entry's picture and link.
    void EnableDrags();
    void DragThumbnail();
    qint32 SelectedLine() const;
    void ShowCodes(const LinkCodes& codes);
    void ShowThumbnail(qint32 index);
    void ShowPendingLine();
    // The proxy dialog over the window, on the program's proxy settings.
    void ShowProxyDialog();
    void CatchUpView();
    void BuildMenus();
    // "Копировать как" with its submenu, and the key shown beside "Удалить из базы".
    void BuildEntryItems();
    // The list after an entry went: the line that was selected keeps its entry; in place of the removed
    // one comes the line after it, or the last one.
    void OnEntryRemoved(qint32 index);
    // Keys that only the list takes: Del removes the selected entry.
    void ListKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void Load();
    void PopupMenu(QMenu* menu, QAction* defaultItem, const QPoint& globalPosition);
    // The window-level key preview: sees every key before the focused control, which still gets it.
    void KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void BuildFind();
    // Selects the entry that the find field's text finds from start on, or back from it.
    void FindMatch(qint32 start, bool backward);
    void Unload();

    PictureListModel* m_model;
    // During a transfer: the line that a batch reported last and the list does not show yet; -1 for none.
    qint32 m_pendingLine = -1;
    // Runs while a transfer does: the view catches up every ViewInterval ms.
    QTimer m_viewTimer;
    // During a transfer: the progress text that lblProgress does not show yet.
    QString m_pendingProgress;
    bool m_progressWaits = false;
};
