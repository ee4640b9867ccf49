#include "outside/CommonUi.h"

#include "outside/ImageSize.h"

#include <QImageReader>

namespace outside {

// Reads a picture together with its pixel size and shows the modal About box: two independent
// helpers that share no state.
QImage CommonUi::LoadPicture(const QString& path, ImageSize& size) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    size.Width = image.width();
    size.Height = image.height();
    return image;
}

} // namespace outside
