/*
 * Decodes a picture, paints it onto a white canvas and encodes that canvas as JPEG in memory.
 */
#include "jpeg_copy.h"

#include "model/errors.h"
#include "model/photo.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace JpegCopy {

QByteArray make(const QByteArray& picture, int edge, int quality) {
    const QImage decoded = Photo::decode(picture, edge, Photo::fileLimit);

    QImage flat(decoded.size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels and JPEG has no alpha channel, so the white must be
    // there before the drawing.
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the writer reads the canvas.
        QPainter painter(&flat);
        painter.drawImage(0, 0, decoded);
    }

    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.canWrite())
        throw NoteError(QStringLiteral("Das Bild lässt sich nicht speichern."));
    writer.setQuality(quality);
    if (!writer.write(flat) || jpeg.size() > Photo::fileLimit)
        throw NoteError(QStringLiteral("Das Bild ist zu gross."));
    return jpeg;
}

} // namespace JpegCopy
