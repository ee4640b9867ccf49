// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/PictureDragData.h"

#include "commands/DragCopy.h"
#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "state/ProgramState.h"

#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

QMimeData* PictureDragData(const ProgramState& state, qint32 index) {
    if (!state.BaseLinks || index < 0 || index >= state.BaseLinks->Count())
        return nullptr;
    const CLink& link = *state.BaseLinks->Item(index);
    auto* data = new QMimeData;
    data->setText(link.image_link);

    const QString copy = DragCopy::Make(state, link);
    if (copy.isEmpty()) {
        const QUrl address(link.image_link);
        if (address.isValid() && !address.isLocalFile() && !address.scheme().isEmpty())
            data->setUrls({address});
        return data;
    }
    data->setUrls({QUrl::fromLocalFile(copy)});
    // The bytes as they are, for a receiver that takes the picture's own format, and the picture itself
    // for one that takes any it is offered.
    const QByteArray bytes = outside::FileServices::LoadFile(copy);
    const QString type = QMimeDatabase().mimeTypeForData(bytes).name();
    if (type.startsWith(QLatin1String("image/")))
        data->setData(type, bytes);
    const QImage picture = QImage::fromData(bytes);
    if (!picture.isNull())
        data->setImageData(picture);
    return data;
}
