// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class CacheDownloads;
class IPictureWindow;
class ProgramState;

// The desktop's "open with the default application"; false when it failed. An empty function fails
// every open.
using OpenFileFunction = std::function<bool(const QString& path)>;

// The commands of the Картинка menu on the selected entry's cached files: open, delete, import from a
// local file, and the dispatch of the whole menu. The files are found from the window's address boxes.
class PictureCommands {
public:
    PictureCommands(ProgramState& state, IPictureWindow& window, CacheDownloads& downloads,
                    OpenFileFunction openWithDefaultApplication);

    // An item of the Картинка menu by its index; nothing while the list is empty.
    void mnuContext_Click(qint32 Index);

    // Opens the cached picture with the desktop's default application.
    void OpenPicture();
    void DeleteThumbnail();
    void DeletePicture();
    // title: the name proposed in the dialog; target: the cache file to fill.
    void ImportCacheFile(const QString& title, const QString& target);

private:
    void DeleteCacheFile(const QString& question, const QString& fileName, const QString& missing);

    ProgramState& State_;
    IPictureWindow& Window_;
    CacheDownloads& Downloads_;
    OpenFileFunction OpenWithDefaultApplication_;
};
