// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/ServerDeletion.h"

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class CacheDownloads;
class CLink;
class IPictureWindow;
class ProgramState;

// The desktop's "open with the default application": it calls ended with whether the file was opened,
// at once or later from the event loop. An empty function fails every open.
using OpenFileFunction =
    std::function<void(const QString& path, const std::function<void(bool opened)>& ended)>;

// The commands of the Картинка menu on the selected entry: open, delete and import its cached files, copy
// its codes, remove it from the base, open its deletion address, and the dispatch of the whole menu. The
// entry is the one of the window's selected line, read from the state's base; its addresses name the files.
class PictureCommands {
public:
    PictureCommands(ProgramState& state, IPictureWindow& window, CacheDownloads& downloads,
                    OpenFileFunction openWithDefaultApplication, OpenAddressFunction openInBrowser = {});

    // The items of "Копировать как", by their index in the submenu.
    enum CopyForm : qint32 { CopyDirectLink = 0, CopyForumCode = 1, CopyHtml = 2, CopyMarkdown = 3 };
    // The index of "Удалить из базы" in the Картинка menu.
    static constexpr qint32 RemoveItem = 21;
    // The index of "Удалить с сервера", the last item.
    static constexpr qint32 DeleteFromServerItem = 22;

    // An item of the Картинка menu by its index; nothing while the list is empty.
    void mnuContext_Click(qint32 Index);

    // Opens the cached picture with the desktop's default application; a failure is told when the desktop
    // answers.
    void OpenPicture();
    void DeleteThumbnail();
    void DeletePicture();
    // title: the name proposed in the dialog; target: the cache file to fill.
    void ImportCacheFile(const QString& title, const QString& target);
    // Puts the selected entry's code in the form on the clipboard; nothing without a selected line.
    void CopyAs(qint32 Form);
    // Removes the selected entry from the base after asking (BaseEdit::RemoveEntry); nothing during a
    // download.
    void RemoveEntry();
    // Opens the selected entry's deletion address in the browser after asking (ServerDeletion).
    void DeleteFromServer();
    // Whether the selected entry has a deletion address to open.
    bool CanDeleteFromServer() const;

private:
    // An entry without addresses when no line is selected.
    std::shared_ptr<CLink> SelectedEntry() const;
    void DeleteCacheFile(const QString& question, const QString& fileName, const QString& missing);

    ProgramState& State_;
    IPictureWindow& Window_;
    CacheDownloads& Downloads_;
    OpenFileFunction OpenWithDefaultApplication_;
    OpenAddressFunction OpenInBrowser_;
};
