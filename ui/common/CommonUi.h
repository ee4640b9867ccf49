// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace outside {

class ImageSize;

// The shared operations of the common components that draw on the screen.
class CommonUi {
public:
    // The picture of the file at its natural size, its size in pixels given in size. The kind of
    // picture is told by the content, not by the name. A null image, and size 0 by 0, when the file
    // cannot be read as a picture.
    static QImage LoadPicture(const QString& path, ImageSize& size);
    // The modal About box over owner: the program's icon, name and version, then text.
    static void ShowAbout(QWidget* owner, const QString& text);
};

} // namespace outside
