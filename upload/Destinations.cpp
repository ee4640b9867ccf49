// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/Destinations.h"

#include "platform/SettingsStore.h"
#include "platform/SettingsTable.h"
#include "upload/CustomUploaders.h"
#include "upload/TarnlowDestination.h"

namespace Destinations {

QStringList Names(const ProgramState& state) {
    QStringList names{TarnlowName};
    names += CustomUploaders::Names(state);
    return names;
}

std::unique_ptr<Destination> Open(ProgramState& state, const QString& name, outside::Result& result) {
    result = {};
    if (name == TarnlowName)
        return std::make_unique<TarnlowDestination>();
    if (!CustomUploaders::Names(state).contains(name)) {
        result = outside::Result::Failure(QStringLiteral("Сервер «") + name +
                                          QStringLiteral("» не найден среди серверов для загрузки."));
        return nullptr;
    }
    return CustomUploaders::Open(state, name, result);
}

QString Chosen(const ProgramState& state) {
    const QString name = outside::SettingsStore().Read(outside::settings::UploadDestination);
    return name != TarnlowName && CustomUploaders::Names(state).contains(name) ? name : QString(TarnlowName);
}

void Choose(const QString& name) {
    outside::SettingsStore().Write(outside::settings::UploadDestination, name);
}

} // namespace Destinations
