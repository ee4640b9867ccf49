// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QTranslator>

namespace outside {

QString ApplicationTitle() {
    return QStringLiteral("Quendle - Skellion");
}

void SetupApplication() {
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    QCoreApplication::setOrganizationName(QLatin1String(OrganizationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKELLION_VERSION));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

bool InstallQtTranslations() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace outside
