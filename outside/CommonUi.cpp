#include "outside/CommonUi.h"

#include "outside/ImageSize.h"

#include <QBuffer>
#include <QImageReader>

namespace outside {

namespace {
QImage Read(QImageReader& reader, ImageSize& size) {
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    size.Width = image.width();
    size.Height = image.height();
    return image;
}
} // namespace

QImage CommonUi::LoadPicture(const QString& path, ImageSize& size) {
    QImageReader reader(path);
    return Read(reader, size);
}

QImage CommonUi::LoadPicture(const QByteArray& bytes, ImageSize& size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return Read(reader, size);
}

} // namespace outside
