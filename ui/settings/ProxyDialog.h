// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/ProxySettings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace outside {

class HttpSessions;

// "Прокси-сервер": how requests reach the hosts. Ok writes the fields into the settings object given;
// "Проверить" tries the entries as they stand, without taking them.
class ProxyDialog : public QDialog {
    Q_OBJECT
public:
    // Where "Проверить" connects to ("name" or "name:port"), how long it waits, in milliseconds, the
    // sessions of its request (none: a connection of its own) and what the host speaks.
    struct CheckTarget {
        QString Host;
        qint32 Timeout = 0;
        HttpSessions* Sessions = nullptr;
        QString Scheme = QStringLiteral("http");
    };

    ProxyDialog(ProxySettings& proxy, CheckTarget target, QWidget* parent = nullptr);

    // The settings as the fields stand.
    ProxySettings Entered() const;
    void Check();

    QRadioButton* optNone;
    QRadioButton* optSystem;
    QRadioButton* optHttp;
    QRadioButton* optHttps;
    QRadioButton* optSocks5;
    QLineEdit* txtHost;
    QSpinBox* txtPort;
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;
    QPushButton* cmdCheck;
    QLabel* lblCheck;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

private:
    void EnableFields();

    ProxySettings& m_proxy;
    CheckTarget m_target;
    QButtonGroup* m_kinds;
};

} // namespace outside
