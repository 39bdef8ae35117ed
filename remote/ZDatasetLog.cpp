#include "remote/ZDatasetLog.h"

#include "platform/Exceptions.h"
#include "platform/SqlText.h"
#include "remote/DCOMConnection.h"
#include "remote/LocalMachine.h"
#include "remote/SClientDataSet.h"
#include "remote/SQuery.h"

#include <QPointer>
#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace cnm {
namespace {

const QString notModifiableMessage =
    QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola "
                   "tabla");
const QString employeeFieldName = QStringLiteral("COD_EMPL");
constexpr int idleTickInterval = 60000;

// The class name without its namespace, for the message about unsupported datasets.
QString classNameOf(const DataSet& dataSet) {
    const char* mangled = typeid(dataSet).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 ? demangled : mangled);
    std::free(demangled);
    return name.mid(name.lastIndexOf(u':') + 1);
}

// The table of a statement's own FROM clause, not one inside parentheses, a literal or a
// comment: schema and table as written, quoted names without their quotes; empty when there is
// none.
QString tableOfFromClause(const QString& statement) {
    const QList<SqlToken> tokens = readSql(statement).tokens;
    const auto from = std::find_if(tokens.cbegin(), tokens.cend(), [](const SqlToken& token) {
        return token.depth == 0 && token.isWord(QLatin1String("FROM"));
    });
    if (from == tokens.cend())
        return {};
    qsizetype name = from - tokens.cbegin() + 1;
    return qualifiedNameAt(tokens, name).join(u'.');
}

// The log stamps its records with the server's clock, asked of the logged dataset's connection.
DCOMConnection& serverConnection(const ClientDataSet& writer) {
    auto* connection = dynamic_cast<DCOMConnection*>(writer.RemoteServer());
    if (!connection)
        throw Exception(
            QStringLiteral("The change log needs a connection to the application server"));
    return *connection;
}

QString recordText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

} // namespace

TZDatasetLog::TZDatasetLog(QObject* owner) : QObject(owner) {
    FTimer.setInterval(idleTickInterval);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { idleTick(); });
    FTimer.start();
}

void TZDatasetLog::SetDataSet(cnm::DataSet* Value) {
    if (Value == DataSet())
        return;
    FDataSet.setDataSet(Value);
    FCds.reset();
    FTableName.clear();
    FFieldsPrimaryKey.clear();
    FFieldsPrimaryKeyVerified = false;
    FFieldsValuesBeforeEdit.clear();
    if (!Value)
        return;
    // Both kinds of client dataset write through the server's scratch provider. A local query
    // gets no writer: its rows are never written back, so it is refused before any write.
    if (dynamic_cast<ClientDataSet*>(Value)) {
        FCds = std::make_unique<SClientDataSet>();
        // The log applies the row itself, so that a refusal reaches the user's operation.
        FCds->setAutoApply(false);
        FCds->setCommandText(QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0"));
        FCds->OnReconcileError = [writer = FCds.get()](ClientDataSet& dataSet,
                                                       const ReconcileError& error, UpdateKind kind,
                                                       ReconcileAction& action) {
            writer->ZuveraReconcileError(dataSet, error, kind, action);
        };
    }
    chain(Value->BeforeDelete, &TZDatasetLog::DeleteRecord);
    chain(Value->BeforeEdit, &TZDatasetLog::EditSnapshot);
    chain(Value->BeforePost, &TZDatasetLog::EditRecord);
}

void TZDatasetLog::chain(cnm::DataSet::Event& event, Handler handler) {
    // The previous handler lives in the chain, so that it keeps running after the log is gone
    // or watches another dataset.
    event = [previous = std::move(event), log = QPointer<TZDatasetLog>(this),
             handler](cnm::DataSet& dataSet) {
        if (previous)
            previous(dataSet);
        if (log && log->DataSet() == &dataSet)
            (log->*handler)(dataSet);
    };
}

void TZDatasetLog::DeleteRecord(cnm::DataSet& dataSet) {
    if (!FEnabled)
        return;
    PrepareRecord(dataSet, false);
    QStringList lines;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const Field& field = dataSet.Fields()[i];
        if (field.FieldKind() == FieldKind::Data)
            lines.append(field.DisplayLabel() + QStringLiteral(" = ") + field.AsString());
        if (field.FieldName().toUpper() == employeeFieldName)
            FEmpleado = field.AsFloat();
    }
    WriteRecord(QStringLiteral("D"), lines);
    MarkLoggedChange();
}

void TZDatasetLog::EditSnapshot(cnm::DataSet& dataSet) {
    // Cleared even while disabled, so that a later post never compares with another edit.
    FFieldsValuesBeforeEdit.clear();
    if (!FEnabled)
        return;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        FFieldsValuesBeforeEdit.append(dataSet.Fields()[i].AsString());
}

void TZDatasetLog::EditRecord(cnm::DataSet& dataSet) {
    if (!FEnabled || dataSet.State() != DataSetState::Edit)
        return;
    PrepareRecord(dataSet, true);
    const QString reported = FFieldsToReportOnEdit.toUpper();
    QStringList lines;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const Field& field = dataSet.Fields()[i];
        if (field.FieldKind() != FieldKind::Data)
            continue;
        const QString name = field.FieldName().toUpper();
        // Without a snapshot (the log was enabled or attached during the edit) the value the
        // edit started from is the field's old value.
        const QString before = i < FFieldsValuesBeforeEdit.size() ? FFieldsValuesBeforeEdit[i]
                                                                  : field.textOf(field.OldValue());
        const QString after = field.AsString();
        if (before != after || FFieldsPrimaryKey.contains(name) ||
            field.ProviderFlags().testFlag(ProviderFlag::InKey) || reported.contains(name))
            lines.append(field.DisplayLabel() + QStringLiteral(": Anterior = ") + before +
                         QStringLiteral(", Actual = ") + after);
        if (name == employeeFieldName)
            FEmpleado = field.AsFloat();
    }
    WriteRecord(QStringLiteral("E"), lines);
    MarkLoggedChange();
}

void TZDatasetLog::PrepareRecord(cnm::DataSet& dataSet, bool isEdit) {
    if (auto* client = dynamic_cast<ClientDataSet*>(&dataSet)) {
        FCds->setProviderName(QStringLiteral("DtsPTemporal"));
        FCds->setRemoteServer(client->RemoteServer());
    } else if (!dynamic_cast<SQuery*>(&dataSet)) {
        throw Exception(QStringLiteral("El componente ") + classNameOf(dataSet) +
                        QStringLiteral(" no tiene programación"));
    }
    if (FTableName.isEmpty())
        ResolveTableName(dataSet);
    if (FUsuario.isEmpty())
        throw Exception(
            QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria"));
    if (isEdit && !FFieldsPrimaryKeyVerified)
        LookUpPrimaryKey(dataSet);
    FNmbMachine = localMachineName();
    FDipMachine = localMachineAddress().trimmed();
    FEmpleado = 0.0;
}

void TZDatasetLog::ResolveTableName(cnm::DataSet& dataSet) {
    if (auto* suite = dynamic_cast<SClientDataSet*>(&dataSet)) {
        if (suite->ReadOnly())
            throw Exception(notModifiableMessage);
        const QString table = suite->SMainTable().trimmed();
        if (table.isEmpty())
            throw Exception(QStringLiteral("La consulta no tiene asignada la tabla principal"));
        FTableName = table;
        return;
    }
    if (auto* client = dynamic_cast<ClientDataSet*>(&dataSet)) {
        if (client->ReadOnly())
            throw Exception(notModifiableMessage);
        const QString table = tableOfFromClause(client->CommandText());
        if (table.isEmpty())
            throw Exception(notModifiableMessage);
        FTableName = table;
        return;
    }
    // A local query reads only.
    throw Exception(notModifiableMessage);
}

void TZDatasetLog::LookUpPrimaryKey(const cnm::DataSet& dataSet) {
    for (const IndexDef& index : dataSet.IndexDefs()) {
        if (index.isUnique()) {
            FFieldsPrimaryKey = index.Fields.toUpper();
            break;
        }
    }
    FFieldsPrimaryKeyVerified = true;
}

void TZDatasetLog::WriteRecord(const QString& type, const QStringList& lines) {
    SClientDataSet& writer = *FCds;
    writer.Close();
    try {
        writer.Open();
        writer.Append();
        const Fields& columns = writer.Fields();
        columns[0].setAsString(type);
        columns[1].setAsString(FUsuario);
        columns[2].setAsDateTime(
            serverConnection(writer).appServer().BuscarFechaServidor().toDateTime());
        columns[3].setAsString(FTableName);
        columns[4].setAsString(recordText(lines));
        columns[5].setAsString(FDipMachine);
        columns[6].setAsString(FNmbMachine);
        columns[7].setAsFloat(FEmpleado);
        writer.Post();
        // The reconcile handler raises the server's message for a refused row.
        writer.ApplyUpdates(0);
    } catch (...) {
        // A refused row is dropped, never applied along with a later record.
        writer.Close();
        throw;
    }
}

void TZDatasetLog::MarkLoggedChange() {
    FLastTimePosted = DateTime::now();
    if (!FTimer.isActive())
        FTimer.start();
}

void TZDatasetLog::idleTick() {
    const double idleDays = DateTime::now().days() - FLastTimePosted.days();
    if (idleDays > FCloseTime / DateTime::MillisecondsPerDay)
        FTimer.stop();
}

} // namespace cnm
