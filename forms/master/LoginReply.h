#pragma once

#include "platform/Variant.h"

#include <QString>
#include <QStringList>

namespace cnm {

// What the server answers to the master form's login, element by element.
struct LoginReply {
    QString engine;            // 0: "ORA", "MSSQL", "PG", "SQLITE" ...
    QString database;          // 1
    QString server;            // 2
    QString blockedText;       // 3: shown when access is blocked
    bool blocked = false;      // 4
    bool reserved = false;     // 5
    bool hasCompanies = false; // 6
    QStringList companyCodes;  // 7, aligned with the names
    QStringList companyNames;  // 8
    QString serverVersion;     // 9
    QString serverDate;        // 10
    QString rights;            // 11: the user rights string
    int processId = 0;         // 12
    QString dateFormat;        // 13
    int threads = 1;           // 14: worker threads, at least 1
    bool trace = false;        // 15

    // Missing, Empty and Null elements keep their defaults, and so does a reply that is not an
    // array. A value of the wrong kind raises the variant's conversion error.
    static LoginReply fromVariant(const Variant& reply);
};

// Raises Exception "Error al iniciar sesión: " + the server's text when the login failed: result
// 1, or a result other than 2 that comes with a text.
void checkLoginResult(int result, const QString& serverText);

// Why the user may not go on, as the message to show before the module ends; empty when access
// is allowed. Reads elements 3 and 4 of the login reply.
QString accessRefusal(const QString& userCode, const Variant& reply);

// The message for a user without any company of the system.
QString noCompaniesMessage(const QString& userCode);

} // namespace cnm
