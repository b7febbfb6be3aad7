/*
 * Decodes an encoded image held in memory into tightly packed RGBA bytes, scaled to a target width
 * if one is given. Undecodable input ends in std::runtime_error, not in an empty image.
 */
#include "printing/image/qt_thermal_image_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lumbrisk {

ThermalImage QtThermalImageDecoder::decode(std::string_view encoded,
                                           std::optional<int> targetWidth) const {
    // Wraps the caller's bytes without copying them, so they must stay alive until the read below
    // is done.
    const QByteArray bytes =
        QByteArray::fromRawData(encoded.data(), static_cast<qsizetype>(encoded.size()));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (targetWidth) {
        const QSize size = reader.size();
        if (!size.isValid() || size.width() < 1) {
            throw std::runtime_error("Image size unknown");
        }
        const int width = std::max(1, *targetWidth);
        // Keeps the proportions: 400 x 300 at width 384 gives height 288. The lower bound of 1
        // keeps very flat images from vanishing.
        const int height =
            std::max(1, static_cast<int>(std::lround(static_cast<double>(size.height()) * width /
                                                     static_cast<double>(size.width()))));
        // The scaled size must be set before read() to have an effect.
        reader.setScaledSize(QSize(width, height));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error(reader.errorString().toStdString());
    }
    // Fixes the byte order in memory to R, G, B, A on every platform.
    image = image.convertToFormat(QImage::Format_RGBA8888);
    ThermalImage out;
    out.width = image.width();
    out.height = image.height();
    const auto rowBytes = static_cast<std::size_t>(out.width) * 4;
    out.rgba.resize(rowBytes * static_cast<std::size_t>(out.height));
    // Copying row by row keeps the output packed whatever row stride QImage uses.
    for (int y = 0; y < out.height; ++y) {
        std::memcpy(out.rgba.data() + rowBytes * static_cast<std::size_t>(y),
                    image.constScanLine(y), rowBytes);
    }
    return out;
}

}  // namespace lumbrisk
