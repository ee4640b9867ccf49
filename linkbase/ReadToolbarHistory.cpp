// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/ReadToolbarHistory.h"

#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "platform/RegistryReader.h"

namespace modMain {

std::shared_ptr<CLinks> ReadToolbarHistory() {
    const struct {
        QString key;
        QString prefix;
    } toolbars[] = {
        {QStringLiteral("Software\\TarnlowToolbar\\History"), QString()},
        // The prefix keeps this toolbar's records apart from the first one's even when their keys are equal.
        {QStringLiteral("Software\\GeckoTarnlowToolbar\\History"), QStringLiteral("Gecko_")},
    };

    auto links = std::make_shared<CLinks>();
    outside::RegistryReader reader;
    for (const auto& toolbar : toolbars) {
        const std::optional<QStringList> names = reader.EnumValues(outside::HKEY_CURRENT_USER, toolbar.key);
        if (!names || names->isEmpty())
            continue;
        for (const QString& name : *names) {
            qint32 kind = 0;
            const QString data = reader.ReadValue(outside::HKEY_CURRENT_USER, toolbar.key, name, 0, kind);
            // A name without "." carries neither a record key nor a field: it is passed over.
            if (name.contains(QLatin1Char('.')))
                links->AddEntry(toolbar.prefix + name, WithoutControlCharacters(data));
        }
        links->SetCurrentLocation();
    }
    if (links->Count() == 0)
        return nullptr;
    return links;
}

} // namespace modMain
