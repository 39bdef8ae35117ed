#pragma once

#include "server/Database.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace cnm::server {

// The users of the demo data and their demo passwords. Only seedDemoData creates them; a plain
// schema initialisation has no user but the administrator it is given.
inline constexpr char16_t DemoAdministratorCode[] = u"ADMIN"; // type "C", both companies
inline constexpr char16_t DemoAdministratorPassword[] = u"demo-admin";
inline constexpr char16_t DemoClerkCode[] = u"NOMINA"; // type "D", company 1
inline constexpr char16_t DemoClerkPassword[] = u"demo-nomina";
inline constexpr char16_t DemoAuditorCode[] = u"AUDITOR"; // type "A", both companies
inline constexpr char16_t DemoAuditorPassword[] = u"demo-auditor";

// The translation service address ("EML" in GN_WEBSE) when the caller names none.
inline constexpr char16_t DemoTranslationServiceUrl[] = u"http://127.0.0.1:8089/ZWsBrelt";

// The signature image of company 1, written into the file folder; NM_PAPTU.RUT_FIRM names it
// relative to that folder, as the server serves it.
inline constexpr char16_t DemoSignatureFile[] = u"firma_empresa_1.png";

// The administrator a new installation starts with.
struct Administrator {
    QString code;
    QString password;
};

// Fills an empty schema, in one transaction, with data to work with at once: two companies
// (company 1 of country 6), their currencies, cities, positions, about 300 employees each with
// active and inactive contracts, PTU liquidations of two fiscal years (closed and open) with the
// records of every active contract, general variables, service addresses, the program and the
// three demo users. The signature image goes into `fileFolder`, created when missing. Raises
// Exception when the database already holds data.
// An administrator given comes along in the same transaction: the demo administrator's code
// (any case) gives that user the administrator's password instead of the demo one; a new code
// adds a user as createAdministrator does. The code of another demo user, or an administrator
// createAdministrator refuses, is refused before anything is written.
void seedDemoData(
    Database& database, const QString& fileFolder,
    const QString& translationServiceUrl = QStringView(DemoTranslationServiceUrl).toString(),
    const std::optional<Administrator>& administrator = std::nullopt);

// Adds a user of type "C" with every right on every company, for a new installation. Raises
// Exception for an empty or too long code, an empty password or a user that exists already.
void createAdministrator(Database& database, const QString& userCode, const QString& password);

} // namespace cnm::server
