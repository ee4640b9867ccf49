// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/ServerDeletion.h"

#include "linkbase/CLink.h"
#include "prompts/UiPort.h"
#include "state/modMain.h"

namespace ServerDeletion {

namespace {

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

bool CanDelete(const CLink& link) {
    return modMain::IsWebAddress(link.delete_link);
}

void DeleteFromServer(outside::UiPort& ui, const CLink& link, const OpenAddressFunction& openInBrowser) {
    if (!CanDelete(link)) {
        ui.MessageBox(QStringLiteral("У этой картинки нет адреса удаления на сервере."),
                      outside::mb::OkOnly | outside::mb::Information);
        return;
    }
    const QString name = link.image_name.isEmpty() ? link.image_link : link.image_name;
    if (ui.MessageBox(QStringLiteral("Удалить картинку ") + Quoted(name) +
                          QStringLiteral(" с сервера? Адрес удаления откроется в браузере:\r\n") +
                          link.delete_link,
                      outside::mb::YesNo | outside::mb::Question) != outside::mb::Yes)
        return;
    if (!openInBrowser || !openInBrowser(link.delete_link))
        ui.MessageBox(QStringLiteral("Не удаётся открыть в браузере адрес удаления ") +
                          Quoted(link.delete_link) + QLatin1Char('.'),
                      outside::mb::OkOnly | outside::mb::Critical);
}

} // namespace ServerDeletion
