// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linkbase/CLinks.h"

#include <QString>

#include <memory>

// Entries as the host hands them out, about 500 bytes each in the file; names of different lengths,
// so that the widest one is found among many.
inline std::shared_ptr<CLinks> MakeBase(int entries) {
    auto links = std::make_shared<CLinks>();
    for (int i = 0; i < entries; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        const QString id = QString::number(i, 36);
        links->AddEntry(key + QStringLiteral("Location"), QStringLiteral("Иван Петров"));
        links->AddEntry(key + QStringLiteral("image_link"),
                        QStringLiteral("http://i.tarnlow.example/") + id + QStringLiteral(".jpg"));
        links->AddEntry(key + QStringLiteral("thumb_link"),
                        QStringLiteral("http://t.tarnlow.example/") + id + QStringLiteral(".jpg"));
        links->AddEntry(
            key + QStringLiteral("image_name"),
            QStringLiteral("Снимок экрана %1%2.jpg").arg(i).arg(QString(i % 17, QLatin1Char('w'))));
    }
    return links;
}
