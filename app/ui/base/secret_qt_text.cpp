#include "ui/base/secret_qt_text.h"

#include <QByteArray>
#include <string_view>

namespace lumbrisk {

SecretText secretUtf8(const QString& text) {
    QByteArray bytes = text.toUtf8();
    SecretText secret(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!bytes.isEmpty()) {
        wipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
    }
    return secret;
}

void mirrorSecret(QString& mirror, const QString& text) {
    if (mirror.constData() != text.constData()) {
        wipeSecret(mirror);
    }
    // Never the field's own storage: a copy of its own.
    mirror = QString(text.constData(), text.size());
}

void wipeSecret(QString& text) noexcept {
    QString::DataPointer& held = text.data_ptr();
    if (held.isMutable()) {
        // The whole block: characters moved off its front or cut off its end
        // are still there.
        char16_t* start = held.data() - held.freeSpaceAtBegin();
        wipeBytes(start, static_cast<std::size_t>(held.allocatedCapacity()) * sizeof(char16_t));
    }
    text = QString();
}

}  // namespace lumbrisk
