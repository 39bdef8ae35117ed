#include "server/mail/StatementMailing.h"

#include "platform/Exceptions.h"
#include "server/ServerCore.h"
#include "server/ServerLog.h"
#include "server/ServerSession.h"
#include "server/SqlQuery.h"
#include "server/mail/MailProgress.h"
#include "server/mail/SentStatements.h"
#include "server/mail/SmtpMailer.h"
#include "server/mail/StatementPdf.h"

#include <QHash>
#include <QSqlQuery>

namespace cnm::server {
namespace {

// The keys every record of the client's statement must bring.
const QStringList keyColumns{QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"),
                             QStringLiteral("NRO_CONT"), QStringLiteral("ANO_PROC"),
                             QStringLiteral("TIP_LIQU"), QStringLiteral("SEC_LIQU")};

// A row of the client's statement by column name.
class ClientRow {
public:
    ClientRow(const DataPacket& packet, int row) : packet_(packet), row_(row) {}
    Variant value(const QString& column) const {
        for (qsizetype i = 0; i < packet_.fields.size(); ++i)
            if (packet_.fields[i].Name.compare(column, Qt::CaseInsensitive) == 0)
                return packet_.rows[row_][i];
        return Variant::null();
    }

private:
    const DataPacket& packet_;
    int row_;
};

QString textOf(const Variant& value) {
    return value.isEmptyOrNull() ? QString() : value.toString().trimmed();
}

struct Employee {
    QString fullName;
    QString address;
};

// The employees of the company with the address the request chose, by employee code.
QHash<QString, Employee> employeesOf(const QSqlDatabase& db, int company, bool institutional) {
    QSqlQuery query = runQuery(
        db,
        QStringLiteral("SELECT COD_EMPL, NOM_EMPL, APE_EMPL, EML_EMPL, EML_INST FROM BI_EMPLE "
                       "WHERE COD_EMPR = ?"),
        {company});
    QHash<QString, Employee> employees;
    while (query.next()) {
        const QString name =
            query.value(1).toString().trimmed() + u' ' + query.value(2).toString().trimmed();
        employees.insert(QString::number(query.value(0).toDouble(), 'g', 17),
                         {name.trimmed(), query.value(institutional ? 4 : 3).toString().trimmed()});
    }
    return employees;
}

// The company's mail server, or why it has none.
CompanyMailServer mailServerOf(const QSqlDatabase& db, int company) {
    QSqlQuery query =
        runQuery(db,
                 QStringLiteral("SELECT SER_CORR, PUE_RTOC, USA_ESSL, VER_TLSS FROM GN_EMPRE "
                                "WHERE COD_EMPR = ?"),
                 {company});
    if (!query.next())
        return {std::nullopt, QStringLiteral("la empresa no existe en el Maestro de Empresas")};
    return companyMailServer(query.value(0).toString(), query.value(1), query.value(2).toString(),
                             query.value(3));
}

// What the loop remembers between records: a failure that holds for every later message.
class Mailer {
public:
    Mailer(const CompanyMailServer& server, const MailAccount& account) {
        if (!account.configured())
            stopped_ = QStringLiteral("el servidor de aplicaciones no tiene cuenta de envío de "
                                      "correo (CNMRUVEL_MAIL_ADDRESS)");
        else if (!server.server)
            stopped_ = server.problem;
        else
            mailer_.emplace(*server.server, account);
    }

    int connections() const { return mailer_ ? mailer_->connectionsOpened() : 0; }

    // The reason every message now fails without being tried, or empty.
    const QString& stopped() const { return stopped_; }

    MailOutcome send(const MailMessage& message) {
        MailOutcome outcome = mailer_->send(message);
        lostInARow_ = outcome.failure == MailFailure::Connection ? lostInARow_ + 1 : 0;
        // A refused login or certificate holds for the next message too, and trying again
        // only locks the account; a server that failed twice running is gone.
        if (outcome.failure == MailFailure::Login || outcome.failure == MailFailure::Security ||
            lostInARow_ >= 2)
            stopped_ = outcome.reason;
        return outcome;
    }

private:
    std::optional<SmtpMailer> mailer_;
    QString stopped_;
    int lostInARow_ = 0;
};

QString subjectOf(int year, const QString& company) {
    return QStringLiteral("Liquidación de participación en las utilidades %1 — %2")
        .arg(year)
        .arg(company);
}

QString bodyOf(const QString& name, int year, const QString& company) {
    return QStringLiteral("Estimado(a) %1:\n\n"
                          "Adjuntamos su liquidación de participación en las utilidades del "
                          "ejercicio %2 de %3.\n\n"
                          "Este mensaje se envió automáticamente; por favor no lo responda.\n")
        .arg(name)
        .arg(year)
        .arg(company);
}

ClientContext contextFor(const ServerSession& session, int company) {
    ClientContext client = session.client();
    client.companies = {company}; // the engine keeps the statement to this company alone
    return client;
}

void checkRequest(ServerSession& session, const MailingRequest& request) {
    if (request.company != session.currentCompany() ||
        !session.companies().contains(request.company))
        throw Exception(QStringLiteral("El envío de correo es solo para la empresa de la sesión "
                                       "(%1); se pidió la empresa %2")
                            .arg(session.currentCompany())
                            .arg(request.company));
    if (request.user.trimmed().compare(session.userCode(), Qt::CaseInsensitive) != 0)
        throw Exception(QStringLiteral("El envío de correo es solo para el usuario de la sesión"));
    if (!session.rights().allows(UserRights::Print))
        throw Exception(QStringLiteral("El usuario %1 no tiene permisos para imprimir reportes "
                                       "de la empresa %2")
                            .arg(session.userCode())
                            .arg(request.company));
}

} // namespace

MailingRequest MailingRequest::fromArguments(const QList<Variant>& arguments) {
    const QString expected = QStringLiteral(
        "EnviarEmail espera la sentencia, la empresa, el símbolo de la moneda, el usuario, el "
        "proceso y la opción de correo institucional");
    if (arguments.size() != 6 || !arguments[0].isString() || arguments[0].isEmptyOrNull())
        throw Exception(expected);
    try {
        MailingRequest request;
        request.statement = arguments[0].toString();
        request.company = arguments[1].toInt();
        request.currency = textOf(arguments[2]);
        request.user = textOf(arguments[3]);
        request.processId = arguments[4].toInt();
        request.institutional = !arguments[5].isEmptyOrNull() && arguments[5].toBool();
        return request;
    } catch (const EVariantError&) {
        throw Exception(expected);
    }
}

QString mailStatements(ServerSession& session, const MailingRequest& request) {
    checkRequest(session, request);
    ServerCore& core = session.core();
    const DataPacket records = core.providers().getRecords(
        contextFor(session, request.company), QStringLiteral("DtsPTemporal"), request.statement,
        {{QStringLiteral("PSM_COD_EMPR"), FieldType::Smallint, Variant(request.company)}}, -1);
    for (const QString& column : keyColumns)
        if (std::none_of(records.fields.begin(), records.fields.end(), [&](const FieldDef& f) {
                return f.Name.compare(column, Qt::CaseInsensitive) == 0;
            }))
            throw Exception(QStringLiteral("La sentencia del envío de correo no devuelve el campo "
                                           "%1 de los registros de participación")
                                .arg(column));

    QSqlDatabase db = core.database().connection();
    StatementPdf statements(db, request.company, core.settings().fileFolder, request.currency);
    MailProgress progress(core.database(), request.company, request.processId, session.userCode(),
                          int(records.rows.size()));
    const QString company = statements.companyName();
    const QHash<QString, Employee> employees =
        employeesOf(db, request.company, request.institutional);
    Mailer mailer(mailServerOf(db, request.company), core.settings().mail);
    QStringList log;
    int sent = 0, skipped = 0, failed = 0;
    for (int row = 0; row < records.rows.size(); ++row) {
        const ClientRow client(records, row);
        const double code = client.value(QStringLiteral("COD_EMPL")).toDouble();
        const Employee employee =
            employees.value(QString::number(code, 'g', 17), {QString(), QString()});
        const QString who =
            QStringLiteral("%1 %2").arg(QString::number(code, 'g', 17), employee.fullName);
        const auto line = [&](const QString& what) {
            log.append(who + QStringLiteral(": ") + what);
        };
        const auto notSent = [&](const QString& why) {
            line(QStringLiteral("no enviado, ") + why);
            ++failed;
            progress.advance(db, code, employee.fullName);
        };
        if (client.value(QStringLiteral("COD_EMPR")).toInt() != request.company) {
            notSent(QStringLiteral("el registro no es de la empresa %1").arg(request.company));
            continue;
        }
        if (employee.address.isEmpty()) {
            notSent(request.institutional ? QStringLiteral("no tiene correo institucional")
                                          : QStringLiteral("no tiene dirección de correo"));
            continue;
        }
        if (!mailer.stopped().isEmpty()) {
            notSent(mailer.stopped());
            continue;
        }
        try {
            const PtuRecordRow record = statements.recordFrom(
                [&client](const QString& column) { return client.value(column); });
            const SentStatement key{request.company,
                                    record.ANO_PROC,
                                    code,
                                    record.NRO_CONT.trimmed(),
                                    textOf(client.value(QStringLiteral("TIP_LIQU"))),
                                    record.SEC_LIQU,
                                    statements.digestOf(record),
                                    employee.address};
            if (const auto when = SentStatements::sentAt(db, key)) {
                line(QStringLiteral("omitido, ya se envió a %1 el %2")
                         .arg(employee.address,
                              when->toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
                ++skipped;
                progress.advance(db, code, employee.fullName);
                continue;
            }
            MailMessage message{employee.address,
                                employee.fullName,
                                subjectOf(record.ANO_PROC, company),
                                bodyOf(employee.fullName, record.ANO_PROC, company),
                                QStringLiteral("PTU_%1_%2.pdf")
                                    .arg(record.ANO_PROC)
                                    .arg(employee.fullName.isEmpty()
                                             ? QString::number(code, 'g', 17)
                                             : employee.fullName),
                                statements.render(record)};
            const MailOutcome outcome = mailer.send(message);
            if (!outcome.sent()) {
                notSent(outcome.reason);
                continue;
            }
            ++sent;
            try {
                // Accepted: the log of sent statements and the progress move together.
                inTransaction(core.database(), [&](QSqlDatabase& own) {
                    SentStatements::record(own, key, session.userCode(),
                                           QString::fromLatin1(outcome.messageId));
                    progress.advance(own, code, employee.fullName);
                });
                line(QStringLiteral("enviado a %1").arg(employee.address));
            } catch (const Exception& error) {
                line(QStringLiteral("enviado a %1, pero no quedó registrado y un nuevo envío lo "
                                    "repetirá: %2")
                         .arg(employee.address, error.message()));
                progress.advance(db, code, employee.fullName);
            }
        } catch (const Exception& error) {
            notSent(error.message());
        }
    }
    log.append(QStringLiteral("Enviados: %1. Omitidos por enviados antes: %2. No enviados: %3.")
                   .arg(sent)
                   .arg(skipped)
                   .arg(failed));
    qCInfo(serverLog) << session.userCode() << "mailed" << sent << "statements," << skipped
                      << "skipped," << failed << "not sent, over" << mailer.connections()
                      << "mail server connections";
    return log.join(u'\n');
}

} // namespace cnm::server
