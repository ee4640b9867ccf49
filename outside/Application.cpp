#include "outside/Application.h"

#include <QCoreApplication>
#include <QSettings>

namespace outside {

QString ApplicationTitle() { return QStringLiteral("Quendle - Skellion"); }

void SetupApplication()
{
    QCoreApplication::setApplicationName(QLatin1String(ApplicationName));
    QCoreApplication::setOrganizationName(QLatin1String(OrganizationName));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKELLION_VERSION));
    QSettings::setDefaultFormat(QSettings::IniFormat);
}

} // namespace outside
