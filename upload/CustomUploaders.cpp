// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in until the store of custom uploaders is written: it holds none and takes none.
#include "upload/CustomUploaders.h"

namespace CustomUploaders {

namespace {
outside::Result NotYet() {
    return outside::Result::Failure(QStringLiteral("Свои серверы для загрузки пока не поддерживаются."));
}
} // namespace

std::optional<Imported> Read(const QByteArray&, outside::Result& result) {
    result = NotYet();
    return std::nullopt;
}

std::optional<Imported> ReadFile(const QString&, outside::Result& result) {
    result = NotYet();
    return std::nullopt;
}

QString Summary(const Imported& imported) {
    return imported.Name;
}

outside::Result Add(const ProgramState&, const Imported&) {
    return NotYet();
}

outside::Result Remove(const ProgramState&, const QString&) {
    return NotYet();
}

QStringList Names(const ProgramState&) {
    return {};
}

std::unique_ptr<Destination> Open(const ProgramState&, const QString&, outside::Result& result) {
    result = NotYet();
    return nullptr;
}

} // namespace CustomUploaders
