/*
 * Runs the editing of the NM_RUVEL records over a remote connection: it declares the datasets and
 * their fields, fills in defaults, checks a record before it is posted or deleted, and computes
 * its display fields. The constructor needs no connection, but bind() must be called before
 * anything that queries the server. Moving to a record reopens QryNmPaptu with the parameters of
 * its liquidation, and calculating a record fetches the display values of its whole page into
 * look-ups that are emptied at each open. Several handlers share one scratch dataset, so each
 * takes what it needs from it and closes it before going on.
 */
#include "ptu/DtmNmRuvel.h"

#include "forms/master/DataModuleContext.h"
#include "forms/master/SessionCompany.h"
#include "platform/Exceptions.h"
#include "platform/Paths.h"
#include "remote/OpenWithParams.h"
#include "remote/RemoteCall.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace cnm {

// Starts null, and the constructor does not set it.
TDtmNmRuvel* DtmNmRuvel = nullptr;

namespace {

// Finds the liquidation of a company, year, type and sequence in a given PRO_CERR state.
// openLiquidationExists() binds that state to "N" and only asks whether a row came back.
const QString openLiquidationStatement = QStringLiteral(
    "SELECT SEC_LIQU   FROM NM_PAPTU  WHERE COD_EMPR = :PSMCOD_EMPR    AND ANO_EJER = :PSMANO_EJER "
    "   AND TIP_LIQU = :PSTTIP_LIQU    AND SEC_LIQU = :PINSEC_LIQU    AND PRO_CERR = "
    ":PSTPRO_CERR ");

// The display values of the records, a page of records at a time: each statement reads the key
// columns, then the values. The employee is found by the record's company, the city and the
// position by the session company.
// The value columns of the employee look-up, in the order its statement reads them.
enum EmployeeValue { Names, Surnames, DocumentType, Relation };

// The four columns after the key follow EmployeeValue: NOM_EMPL is text 0 (Names) and REL_EMPL
// text 3 (Relation). A column added or moved here must be added or moved in the enum too.
BatchedLookup employeeLookup() {
    return {QStringLiteral("SELECT COD_EMPR, COD_EMPL, NOM_EMPL, APE_EMPL, TIP_DOCU, REL_EMPL "
                           "FROM BI_EMPLE"),
            {{QStringLiteral("COD_EMPR"), FieldType::Smallint},
             {QStringLiteral("COD_EMPL"), FieldType::Float}}};
}

// The inner join needs all four parts of the residence to match, so an employee whose residence
// has no GN_DIVIP row yields no row and the city is shown empty. The key names carry the alias
// because they go into the WHERE clause as written.
BatchedLookup cityLookup() {
    return {
        QStringLiteral("SELECT E.COD_EMPR, E.COD_EMPL, D.NOM_MPIO FROM BI_EMPLE E JOIN GN_DIVIP D "
                       "ON D.COD_PAIS = E.PAI_RESI AND D.COD_DPTO = E.DPT_RESI "
                       "AND D.COD_MPIO = E.MPI_RESI AND D.COD_LOCA = E.LOC_RESI"),
        {{QStringLiteral("E.COD_EMPR"), FieldType::Smallint},
         {QStringLiteral("E.COD_EMPL"), FieldType::Float}}};
}

// The contract is part of the key, since the position belongs to a contract and not to the
// employee: one employee with two contracts can have two positions.
BatchedLookup positionLookup() {
    return {
        QStringLiteral("SELECT C.COD_EMPR, C.COD_EMPL, C.NRO_CONT, B.NOM_CARG FROM NM_CONTR C "
                       "JOIN BI_CARGO B ON B.COD_EMPR = C.COD_EMPR AND B.COD_CARG = C.COD_CARG"),
        {{QStringLiteral("C.COD_EMPR"), FieldType::Smallint},
         {QStringLiteral("C.COD_EMPL"), FieldType::Float},
         {QStringLiteral("C.NRO_CONT"), FieldType::String}}};
}

// The records whose display values one read brings: a grid shows far fewer at a time.
constexpr int displayPageRows = 100;

// The company as a Smallint Variant, the type that the COD_EMPR key columns and parameters of the
// look-ups use.
Variant sessionCompany() {
    return Variant::fromSmallint(static_cast<qint16>(SessionCompany()));
}

// The proposed contract: the active one first, the most recent first.
const QString contractStatement = QStringLiteral(
    "SELECT nro_cont FROM nm_contr WHERE cod_empr = :P_COD_EMPR AND cod_empl = :P_COD_EMPL "
    "ORDER BY ind_acti, fec_cont DESC");

// One row of the field table that declare() turns into a dataset field. Since kind comes last and
// defaults to Data, only the calculated fields have to name theirs.
struct FieldSpec {
    const char* name;
    FieldType type;
    // Length of a text field; the numeric and date fields give 0.
    int size;
    // An empty label leaves the field's own display label untouched.
    const char* label;
    const char* format;
    bool required;
    // Marks the field as part of the key by which the provider identifies the row.
    bool key;
    bool visible;
    FieldKind kind = FieldKind::Data;
};

constexpr FieldKind calculated = FieldKind::Calculated;

// The PTU record as the form shows it, then its display fields; labels and formats are the
// suite's.
const FieldSpec recordFields[] = {
    {"ACT_USUA", FieldType::FixedChar, 8, "", "", false, false, true},
    {"ACT_ESTA", FieldType::FixedChar, 1, "", "", false, false, true},
    {"ACT_HORA", FieldType::DateTime, 0, "", "", true, true, true},
    {"COD_EMPR", FieldType::Smallint, 0, "Cód. Empresa", "", true, true, true},
    {"ANO_PROC", FieldType::Smallint, 0, "Año del Proceso", "", true, false, true},
    {"COD_EMPL", FieldType::Float, 0, "Identificación", "", true, true, true},
    {"NRO_CONT", FieldType::FixedChar, 12, "Nro. Contrato", "", true, true, true},
    {"SAL_ANUA", FieldType::Float, 0, "Salario Anual", "#,##.00", false, false, true},
    {"DIA_LABO", FieldType::Smallint, 0, "Dias Laborados", "", false, false, true},
    {"DIA_NOLA", FieldType::Smallint, 0, "Dias no Laborados", "", false, false, true},
    {"FAC_DIAS", FieldType::Float, 0, "Factor Dias", "#,##0.00000000", false, false, true},
    {"PTU_DIAS", FieldType::Float, 0, "PTU Por Dias", "#,##0.00", false, false, true},
    {"FAC_SALA", FieldType::Float, 0, "Factor Salarios", "#,##0.00000000", false, false, true},
    {"PTU_SALA", FieldType::Float, 0, "PTU Por Salarios", "#,##0.00000000", false, false, true},
    {"FEC_PAGO", FieldType::DateTime, 0, "Fecha de Pago", "", false, false, true},
    {"CAS_CONT", FieldType::Integer, 0, "Secuencial WorkFlow", "", false, false, false},
    {"ADJ_GUID", FieldType::String, 36, "Identificador GUID", "", false, false, false},
    {"TIP_LIQU", FieldType::String, 1, "Tipo Liquidación", "", true, false, true},
    {"SEC_LIQU", FieldType::Integer, 0, "Secuencial Liquidación", "", true, false, true},
    {"EST_LIQU", FieldType::String, 1, "Estado Liquidación", "", true, false, true},
    {"DtfTotalPtu", FieldType::Float, 0, "Total PTU", "#,##0.00000000", false, false, true,
     calculated},
    {"DtfNomEmpleado", FieldType::String, 70, "Nombres", "", false, false, true, calculated},
    {"DtfApeEmpleado", FieldType::String, 40, "Apellidos", "", false, false, true, calculated},
    {"DtfRelEmpl", FieldType::String, 20, "", "", false, false, true, calculated},
    {"dtfNmbEmpresa", FieldType::String, 20, "Empresa", "", false, false, true, calculated},
    {"DtfNmbCargo", FieldType::String, 40, "Cargo", "", false, false, false, calculated},
    {"DtfNmbMpiResi", FieldType::String, 30, "Ciudad Residencia", "", false, false, true,
     calculated},
    {"DtfNmbTipDocu", FieldType::String, 20, "Tipo de Documento", "", false, false, true,
     calculated},
};

// Adds one field to the dataset from its table row. Names and formats are plain ASCII and are read
// as Latin-1, but labels have accented letters ("Año del Proceso") and must be read as UTF-8.
void declare(DataSet& dataSet, const FieldSpec& entry) {
    Field& field =
        dataSet.addField(QString::fromLatin1(entry.name), entry.type, entry.size, entry.kind);
    if (*entry.label)
        field.setDisplayLabel(QString::fromUtf8(entry.label));
    field.setDisplayFormat(QString::fromLatin1(entry.format));
    field.setRequired(entry.required);
    field.setVisible(entry.visible);
    // The flag is added to those the field already has, so its other provider flags stay in force.
    if (entry.key)
        field.setProviderFlags(field.ProviderFlags() | ProviderFlag::InKey);
}

// Joins the values into one hash key: company 1 and code 900 give "1|900".
QString keyOf(std::initializer_list<Variant> values) {
    QStringList parts;
    for (const Variant& value : values)
        parts.append(VarToStr(value));
    return parts.join(u'|');
}

// The look-up keys of the display values of one record.
struct DisplayKeys {
    QList<BatchedLookup::Key> employees;
    QList<BatchedLookup::Key> cities;
    QList<BatchedLookup::Key> positions;

    // Adds the keys of one record, leaving out those that cannot be formed. Without an employee
    // code there is nothing to look up, so nothing is added; without a contract the employee and
    // the city are still asked for, but no position.
    void add(const Variant& company, const Variant& code, const Variant& contract) {
        if (code.isEmptyOrNull())
            return;
        if (!company.isEmptyOrNull())
            employees.append({company, code});
        cities.append({sessionCompany(), code});
        if (!contract.isEmptyOrNull())
            positions.append({sessionCompany(), code, contract});
    }
};

// Sets up a dataset that gets no command text here, so its parameters are created by hand. Keep
// the order of the list: OpenWithParams() is handed bare values without names, as thirdParty()
// does for QryGnTerce.
void lookup(SClientDataSet& dataSet, const char* name, const char* provider,
            std::initializer_list<std::pair<const char*, FieldType>> params) {
    dataSet.setName(QString::fromLatin1(name));
    dataSet.setProviderName(QString::fromLatin1(provider));
    for (const auto& [param, type] : params)
        dataSet.Params().CreateParam(type, QString::fromLatin1(param), ParamType::Input);
}

// Lets a sum go through when one of its parts is null, counting that part as zero.
double orZero(const Field& field) {
    return field.IsNull() ? 0.0 : field.AsFloat();
}

} // namespace

// The look-ups are built with their statements but empty, and the datasets are only described, so
// the module can be created before there is a connection. bind() supplies that later.
TDtmNmRuvel::TDtmNmRuvel(QObject* owner)
    : QObject(owner), employees_(employeeLookup()), cities_(cityLookup()),
      positions_(positionLookup()) {
    setObjectName(QStringLiteral("DtmNmRuvel"));
    declareRecordFields();
    declareParameterFields();
    declareLookups();
}

// Declares the main dataset: its statement, its fields from recordFields and the handlers that
// hold its rules. The fields have to be added before the end of the method, where the COD_EMPL
// handler is attached to a field found by name.
void TDtmNmRuvel::declareRecordFields() {
    QryNmRuvel.setName(QStringLiteral("QryNmRuvel"));
    QryNmRuvel.setProviderName(QStringLiteral("DtsPNmRuvel"));
    QryNmRuvel.setCommandText(QStringLiteral("SELECT *\r\nFROM NM_RUVEL"));
    QryNmRuvel.setSMainTable(QStringLiteral("NM_RUVEL"));
    QryNmRuvel.setFilter(QStringLiteral("ANO_PROC > 0")); // kept, not switched on
    for (const FieldSpec& entry : recordFields)
        declare(QryNmRuvel, entry);

    QryNmRuvel.OnNewRecord = [this](DataSet& d) { QryNmRuvelNewRecord(d); };
    QryNmRuvel.AfterEdit = [this](DataSet& d) { QryNmRuvelAfterEdit(d); };
    QryNmRuvel.BeforePost = [this](DataSet& d) { QryNmRuvelBeforePost(d); };
    QryNmRuvel.BeforeDelete = [this](DataSet& d) { QryNmRuvelBeforeDelete(d); };
    QryNmRuvel.AfterScroll = [this](DataSet& d) { QryNmRuvelAfterScroll(d); };
    QryNmRuvel.OnCalcFields = [this](DataSet& d) { QryNmRuvelCalcFields(d); };
    // The display values are looked up once per key for each open.
    QryNmRuvel.BeforeOpen = [this](DataSet&) { forgetLookups(); };
    // Attached to the field rather than the dataset, so only a change of employee proposes a
    // contract.
    QryNmRuvel.FieldByName(QStringLiteral("COD_EMPL")).OnChange = [this](Field& f) {
        QryNmRuvelCOD_EMPLChange(f);
    };
}

// Declares the dataset with the liquidation parameters of the current record. The command text is
// set first because the parameters typed below are found by the names it contains.
void TDtmNmRuvel::declareParameterFields() {
    QryNmPaptu.setName(QStringLiteral("QryNmPaptu"));
    QryNmPaptu.setProviderName(QStringLiteral("DtsPNmPaptu"));
    QryNmPaptu.setCommandText(QStringLiteral("SELECT REN_NETA, DIA_TRAB, VAL_SALA, PTU_PORC,\r\n"
                                             "       PTU_VALR, COD_TERC, RUT_FIRM\r\n"
                                             "  FROM NM_PAPTU\r\n"
                                             " WHERE COD_EMPR = :PSM_COD_EMPR\r\n"
                                             "   AND ANO_EJER = :PSM_ANO_EJER\r\n"
                                             "AND SEC_LIQU = :PSM_SEC_LIQU"));
    // The three parameters are company, year and sequence, the order in which
    // QryNmRuvelAfterScroll() lists its values.
    QryNmPaptu.Params()
        .ParamByName(QStringLiteral("PSM_COD_EMPR"))
        .setDataType(FieldType::Smallint);
    QryNmPaptu.Params()
        .ParamByName(QStringLiteral("PSM_ANO_EJER"))
        .setDataType(FieldType::Smallint);
    QryNmPaptu.Params()
        .ParamByName(QStringLiteral("PSM_SEC_LIQU"))
        .setDataType(FieldType::Smallint);
    // These parameters are only shown beside the record and are not edited through this module.
    QryNmPaptu.setReadOnly(true);
    QryNmPaptu.addField(QStringLiteral("REN_NETA"), FieldType::Float);
    QryNmPaptu.addField(QStringLiteral("DIA_TRAB"), FieldType::Integer);
    QryNmPaptu.addField(QStringLiteral("VAL_SALA"), FieldType::Float);
    QryNmPaptu.addField(QStringLiteral("PTU_PORC"), FieldType::Float);
    QryNmPaptu.addField(QStringLiteral("PTU_VALR"), FieldType::Float);
    QryNmPaptu.addField(QStringLiteral("COD_TERC"), FieldType::Float);
    QryNmPaptu.addField(QStringLiteral("RUT_FIRM"), FieldType::String, 150);
    // This name field and the next are not in the SELECT; QryNmPaptuCalcFields() fills them from
    // the third party whose code is in COD_TERC.
    QryNmPaptu.addField(QStringLiteral("DtfNomTerc"), FieldType::String, 100,
                        FieldKind::Calculated);
    QryNmPaptu.addField(QStringLiteral("DtfApeTerc"), FieldType::String, 100,
                        FieldKind::Calculated);
    QryNmPaptu.OnCalcFields = [this](DataSet& d) { QryNmPaptuCalcFields(d); };
}

void TDtmNmRuvel::declareLookups() {
    lookup(QryGnEmpre, "QryGnEmpre", "DtsGnEmpre", {{"PSM_COD_EMPR", FieldType::Smallint}});
    // Used by QryNmRuvelBeforePost() to find a record with the same six values before a new one is
    // inserted.
    lookup(QryNmRuvelC, "QryNmRuvelC", "DtsPNmRuvelC",
           {{"P_COD_EMPR", FieldType::Smallint},
            {"P_COD_EMPL", FieldType::Float},
            {"P_NRO_CONT", FieldType::String},
            {"P_ANO_PROC", FieldType::Smallint},
            {"P_TIP_LIQU", FieldType::String},
            {"P_SEC_LIQU", FieldType::Integer}});
    // Read by thirdParty(), which passes the company first and the code second, as declared here.
    lookup(QryGnTerce, "QryGnTerce", "DtsPGnTerce",
           {{"PSM_COD_EMPR", FieldType::Smallint}, {"PFL_COD_TERC", FieldType::Float}});
    lookup(QryBiCargo, "QryBiCargo", "DtsPBiCargo",
           {{"P_COD_EMPR", FieldType::Smallint},
            {"P_COD_EMPL", FieldType::Float},
            {"P_NRO_CONT", FieldType::String}});
    lookup(QryBiCargo2, "QryBiCargo2", "DtsPBiCargo2",
           {{"P_COD_EMPR", FieldType::Smallint}, {"P_COD_CARG", FieldType::String}});
    lookup(QryGnMoned, "QryGnMoned", "DtsPGnMoned", {{"P_COD_MONE", FieldType::Smallint}});
    lookup(QryGnDivip, "QryGnDivip", "DtsPGnDivip",
           {{"P_COD_EMPR", FieldType::Smallint}, {"P_COD_EMPL", FieldType::Float}});
    lookup(QryNmVarig, "QryNmVarig", "DtsPNmVarig",
           {{"P_COD_EMPR", FieldType::Smallint}, {"P_COD_VARI", FieldType::String}});
    lookup(QryNmContr, "QryNmContr", "DtsPNmContr",
           {{"P_COD_EMPR", FieldType::Smallint}, {"P_COD_EMPL", FieldType::Float}});
}

// Connects the datasets to the server and keeps a pointer to the context, not a copy, so the
// context must outlive its use by this module. A dataset added to the module has to be added to
// this list as well, or it will have no server to open from.
void TDtmNmRuvel::bind(DataModuleContext& context) {
    context_ = &context;
    for (SClientDataSet* dataSet :
         {&QryNmRuvel, &QryNmPaptu, &QryGnEmpre, &QryNmRuvelC, &QryGnTerce, &QryBiCargo,
          &QryBiCargo2, &QryGnMoned, &QryGnDivip, &QryNmVarig, &QryNmContr})
        dataSet->setRemoteServer(&context.connection);
}

// For code that cannot work without a connection: it throws instead of returning null. The
// handlers that only want the user name or the engine test context_ themselves and carry on when
// it is null.
DataModuleContext& TDtmNmRuvel::context() const {
    if (!context_)
        throw Exception(QStringLiteral("The PTU data module is bound to no connection"));
    return *context_;
}

// The one scratch dataset of the context, used for the contract proposal, the liquidation check
// and the display look-ups. Setting a new command text discards the previous use, so no result may
// be left in it across a call to another method that uses it.
ClientDataSet& TDtmNmRuvel::scratch() const {
    return context().scratch;
}

// Gives a new record its defaults. Type "N" goes with sequence 1, the only pairing of that type
// the form is meant to take, so the defaults pass the pairing checks of QryNmRuvelBeforePost().
// The employee and the year are left to be entered, and the contract follows from the employee.
void TDtmNmRuvel::QryNmRuvelNewRecord(DataSet& dataSet) {
    dataSet.FieldByName(QStringLiteral("COD_EMPR")).setAsInteger(SessionCompany());
    dataSet.FieldByName(QStringLiteral("ACT_USUA"))
        .setAsString(context_ ? context_->user : QString());
    dataSet.FieldByName(QStringLiteral("ACT_HORA")).setAsDateTime(DateTime::now());
    dataSet.FieldByName(QStringLiteral("ACT_ESTA")).setAsString(QStringLiteral("A"));
    dataSet.FieldByName(QStringLiteral("TIP_LIQU")).setAsString(QStringLiteral("N"));
    dataSet.FieldByName(QStringLiteral("SEC_LIQU")).setAsInteger(1);
    dataSet.FieldByName(QStringLiteral("EST_LIQU")).setAsString(QStringLiteral("S"));
}

// Stamps the record with the user and time of the edit as soon as editing starts, and sets
// ACT_ESTA to "M" where a new record has "A". An unbound module leaves the user empty instead of
// failing.
void TDtmNmRuvel::QryNmRuvelAfterEdit(DataSet& dataSet) {
    dataSet.FieldByName(QStringLiteral("ACT_USUA"))
        .setAsString(context_ ? context_->user : QString());
    dataSet.FieldByName(QStringLiteral("ACT_HORA")).setAsDateTime(DateTime::now());
    dataSet.FieldByName(QStringLiteral("ACT_ESTA")).setAsString(QStringLiteral("M"));
}

// Proposes a contract for the employee just entered, taking the first row of contractStatement. If
// the employee has none, the contract is set to an empty text, so the one proposed for the
// previous employee does not stay on the record.
void TDtmNmRuvel::QryNmRuvelCOD_EMPLChange(Field& field) {
    DataSet& dataSet = QryNmRuvel;
    // Only a record being inserted or edited gets a proposal. Clearing the employee returns here
    // too and leaves the contract as it was.
    if ((dataSet.State() != DataSetState::Insert && dataSet.State() != DataSetState::Edit) ||
        field.IsNull())
        return;
    ClientDataSet& temporal = scratch();
    temporal.Close();
    temporal.setCommandText(contractStatement);
    temporal.Params()
        .ParamByName(QStringLiteral("P_COD_EMPR"))
        .setAsSmallInt(static_cast<qint16>(SessionCompany()));
    temporal.Params().ParamByName(QStringLiteral("P_COD_EMPL")).setAsFloat(field.AsFloat());
    temporal.Open();
    // The text is copied out before the scratch dataset is closed, since its rows are gone
    // afterwards.
    const QString contract = temporal.IsEmpty() || temporal.Fields()[0].IsNull()
                                 ? QString()
                                 : temporal.Fields()[0].AsString();
    temporal.Close();
    dataSet.FieldByName(QStringLiteral("NRO_CONT")).setAsString(contract);
}

// Tells whether the record's liquidation exists and is still open. A missing liquidation and a
// closed one both give false, which is why the message in QryNmRuvelBeforePost() names both
// causes. The company comes from the record itself, not from the session.
bool TDtmNmRuvel::openLiquidationExists(DataSet& record) {
    const QString type = record.FieldByName(QStringLiteral("TIP_LIQU")).AsString();
    ClientDataSet& temporal = scratch();
    temporal.Close();
    temporal.setCommandText(openLiquidationStatement);
    Params& params = temporal.Params();
    params.ParamByName(QStringLiteral("PSMCOD_EMPR"))
        .setAsSmallInt(
            static_cast<qint16>(record.FieldByName(QStringLiteral("COD_EMPR")).AsInteger()));
    params.ParamByName(QStringLiteral("PSMANO_EJER"))
        .setAsSmallInt(
            static_cast<qint16>(record.FieldByName(QStringLiteral("ANO_PROC")).AsInteger()));
    // A difference belongs to the re-liquidation of its sequence.
    params.ParamByName(QStringLiteral("PSTTIP_LIQU"))
        .setAsString(type == QStringLiteral("D") ? QStringLiteral("R") : type);
    params.ParamByName(QStringLiteral("PINSEC_LIQU"))
        .setAsInteger(record.FieldByName(QStringLiteral("SEC_LIQU")).AsInteger());
    params.ParamByName(QStringLiteral("PSTPRO_CERR")).setAsString(QStringLiteral("N"));
    temporal.Open();
    const bool found = !temporal.IsEmpty();
    temporal.Close();
    return found;
}

// Refuses a record by throwing, which stops the post before anything is stored. The checks run in
// order: a duplicate, for inserts only; then the pairing of type and sequence, which needs no
// query; last the open liquidation, which does.
void TDtmNmRuvel::QryNmRuvelBeforePost(DataSet& dataSet) {
    const bool inserting = dataSet.State() == DataSetState::Insert;
    const Field& type = dataSet.FieldByName(QStringLiteral("TIP_LIQU"));
    const Field& sequence = dataSet.FieldByName(QStringLiteral("SEC_LIQU"));
    // The duplicate query is skipped when the engine is "ORA", and for edits, where the query
    // could find the very record being edited.
    if (inserting && (!context_ || context_->engine != QStringLiteral("ORA"))) {
        // Closed first so that Open() runs the query with the new parameters instead of keeping
        // the rows of an earlier check.
        QryNmRuvelC.Close();
        Params& params = QryNmRuvelC.Params();
        params.ParamByName(QStringLiteral("P_COD_EMPR"))
            .setAsSmallInt(static_cast<qint16>(SessionCompany()));
        params.ParamByName(QStringLiteral("P_COD_EMPL"))
            .setValue(dataSet.FieldByName(QStringLiteral("COD_EMPL")).Value());
        params.ParamByName(QStringLiteral("P_NRO_CONT"))
            .setAsString(dataSet.FieldByName(QStringLiteral("NRO_CONT")).AsString());
        params.ParamByName(QStringLiteral("P_ANO_PROC"))
            .setAsSmallInt(
                static_cast<qint16>(dataSet.FieldByName(QStringLiteral("ANO_PROC")).AsInteger()));
        params.ParamByName(QStringLiteral("P_TIP_LIQU")).setAsString(type.AsString());
        params.ParamByName(QStringLiteral("P_SEC_LIQU")).setAsInteger(sequence.AsInteger());
        QryNmRuvelC.Open();
        // The answer is kept in a variable so that the dataset is closed on both paths, before the
        // exception is thrown.
        const bool duplicate = !QryNmRuvelC.IsEmpty();
        QryNmRuvelC.Close();
        if (duplicate)
            throw Exception(QStringLiteral("Ya existe registro para este empleado este año, con el "
                                           "mismo tipo de liquidación y secuencial. Verifique los "
                                           "datos."));
    }
    if (dataSet.State() != DataSetState::Insert && dataSet.State() != DataSetState::Edit)
        return;
    // Sequence 1 is reserved for type "N": "R" with 2 passes this check, "R" with 1 is refused.
    if (type.AsString() != QStringLiteral("N") && sequence.AsInteger() == 1)
        throw Exception(
            QStringLiteral("No se puede crear un registro de ese tipo con secuencial 1. "
                           "Este secuencial es exclusivo del tipo normal."));
    // The reverse of the check above: "N" with 1 passes, "N" with 2 or 0 is refused.
    if (type.AsString() == QStringLiteral("N") &&
        (sequence.AsInteger() > 1 || sequence.AsInteger() == 0))
        throw Exception(QStringLiteral("No se puede crear un registro normal con un secuencial "
                                       "diferente de 1. Este secuencial es exclusivo del tipo "
                                       "normal."));
    // Looks at the values about to be posted, so a type, year or sequence changed during the edit
    // is checked under its new value.
    if (!openLiquidationExists(dataSet))
        throw Exception(QStringLiteral(
            "No se encuentra el registro de este tipo de liquidación y secuencial en ZNmPaptu, o "
            "bien el proceso está cerrado y no se puede insertar o modificar. Verifique los "
            "datos. "));
}

// A record can be deleted only while its liquidation is open; throwing here cancels the delete.
void TDtmNmRuvel::QryNmRuvelBeforeDelete(DataSet& dataSet) {
    if (!openLiquidationExists(dataSet))
        throw Exception(
            QStringLiteral("No se puede eliminar el registro porque el proceso está cerrado."));
}

// Keeps QryNmPaptu on the liquidation of the current record, reopening it at each move with the
// record's company, year and sequence.
void TDtmNmRuvel::QryNmRuvelAfterScroll(DataSet& dataSet) {
    const Variant company = dataSet.FieldByName(QStringLiteral("COD_EMPR")).Value();
    const Variant year = dataSet.FieldByName(QStringLiteral("ANO_PROC")).Value();
    const Variant sequence = dataSet.FieldByName(QStringLiteral("SEC_LIQU")).Value();
    // A record still without its liquidation (a new one, an empty dataset) has no parameters.
    if (dataSet.IsEmpty() || company.isEmptyOrNull() || year.isEmptyOrNull() ||
        sequence.isEmptyOrNull()) {
        // Closing removes the parameters of the record shown before, which would otherwise appear
        // to belong to this one. LeerImagen() also relies on it: a closed dataset means no
        // signature.
        QryNmPaptu.Close();
        return;
    }
    OpenWithParams(QryNmPaptu, {company, year, sequence}, false);
}

// Fetches the display values for the page of rows around the record being calculated, so that a
// grid drawing its rows one after another causes one read per page and look-up instead of several
// per row.
void TDtmNmRuvel::readDisplayPage(DataSet& records) {
    const Field& company = records.FieldByName(QStringLiteral("COD_EMPR"));
    const Field& code = records.FieldByName(QStringLiteral("COD_EMPL"));
    const Field& contract = records.FieldByName(QStringLiteral("NRO_CONT"));
    DisplayKeys keys;
    // The record itself first: it may be one being typed, not among the rows read.
    keys.add(company.Value(), code.Value(), contract.Value());
    // While calculating, RecNo is the place of the record calculated, wherever it is shown.
    const int place = records.RecNo() - 1;
    // RecNo counts from 1, so a record without a place gives -1 and only its own keys are read.
    if (place >= 0) {
        // A record being inserted has no row values yet.
        const int inserted =
            records.UpdateStatus() == UpdateStatus::Inserted ? records.currentVisibleRow() : -1;
        // Integer division rounds down to the start of the page: record 251 has place 250, so rows
        // 200 to 299 are read, or 200 to 259 when only 260 are visible.
        const int first = place / displayPageRows * displayPageRows;
        const int end = std::min(first + displayPageRows, records.visibleRowCount());
        for (int row = first; row < end; ++row)
            if (row != inserted)
                keys.add(records.rowValue(row, company.Index()),
                         records.rowValue(row, code.Index()),
                         records.rowValue(row, contract.Index()));
    }
    // The three reads run one after another because they share the scratch dataset. Each skips the
    // keys it knows and, with the record itself plus 100 rows, asks for at most 101 keys, which
    // for the three-part position key means 303 parameters. That number grows with
    // displayPageRows.
    employees_.read(scratch(), keys.employees);
    cities_.read(scratch(), keys.cities);
    positions_.read(scratch(), keys.positions);
}

// Finds the names of a third party, querying once per company and code. The reference returned
// points into thirdParties_, so it must be used before anything is added to or cleared from it.
const TDtmNmRuvel::ThirdParty& TDtmNmRuvel::thirdParty(const Variant& code) {
    const QString key = keyOf({sessionCompany(), code});
    auto found = thirdParties_.constFind(key);
    if (found != thirdParties_.constEnd())
        return *found;
    OpenWithParams(QryGnTerce, {sessionCompany(), code}, true);
    ThirdParty party;
    // A code without a row is stored with empty names, so it is not queried again until the
    // look-ups are forgotten.
    if (!QryGnTerce.IsEmpty()) {
        party.names = QryGnTerce.FieldByName(QStringLiteral("NOM_TERC")).AsString().trimmed();
        party.surnames = QryGnTerce.FieldByName(QStringLiteral("APE_TERC")).AsString().trimmed();
    }
    return *thirdParties_.insert(key, party);
}

// Empties all four caches together, so that after a reopen the record's display values and the
// third party's names are both read afresh.
void TDtmNmRuvel::forgetLookups() {
    employees_.forget();
    cities_.forget();
    positions_.forget();
    thirdParties_.clear();
}

// Fills the calculated fields of one record. It runs for each record calculated, so it goes to the
// server only when a value is not in the look-ups yet, and then for the whole page.
void TDtmNmRuvel::QryNmRuvelCalcFields(DataSet& dataSet) {
    const Field& code = dataSet.FieldByName(QStringLiteral("COD_EMPL"));
    const Field& contract = dataSet.FieldByName(QStringLiteral("NRO_CONT"));
    const BatchedLookup::Key employeeKey{dataSet.FieldByName(QStringLiteral("COD_EMPR")).Value(),
                                         code.Value()};
    const BatchedLookup::Key cityKey{sessionCompany(), code.Value()};
    const BatchedLookup::Key positionKey{sessionCompany(), code.Value(), contract.Value()};
    // An employee without a contract has no position to look for; testing for it here keeps such a
    // record from counting as not yet read.
    const bool hasPosition = !code.IsNull() && !contract.IsNull();
    // One missing value is enough to call for the page, as each look-up then asks only for the
    // keys it lacks. Keys that no row answered count as read.
    if (!code.IsNull() && (!employees_.contains(employeeKey) || !cities_.contains(cityKey) ||
                           (hasPosition && !positions_.contains(positionKey))))
        readDisplayPage(dataSet);

    if (!code.IsNull()) {
        // For an employee without a row the list is empty, and value() then gives an empty text
        // where an index would go out of range.
        const QStringList person = employees_.values(employeeKey);
        dataSet.FieldByName(QStringLiteral("DtfNomEmpleado")).setAsString(person.value(Names));
        dataSet.FieldByName(QStringLiteral("DtfApeEmpleado")).setAsString(person.value(Surnames));
        dataSet.FieldByName(QStringLiteral("DtfRelEmpl")).setAsString(person.value(Relation));
        // Type "C" is shown as "DNI" and every other text as "CE".
        dataSet.FieldByName(QStringLiteral("DtfNmbTipDocu"))
            .setAsString(person.value(DocumentType) == QStringLiteral("C") ? QStringLiteral("DNI")
                                                                           : QStringLiteral("CE"));
        dataSet.FieldByName(QStringLiteral("DtfNmbMpiResi"))
            .setAsString(cities_.values(cityKey).value(0).trimmed());
    }
    // With PTU_DIAS at 1200.50 and PTU_SALA still null the total is 1200.50, not null.
    dataSet.FieldByName(QStringLiteral("DtfTotalPtu"))
        .setAsFloat(orZero(dataSet.FieldByName(QStringLiteral("PTU_DIAS"))) +
                    orZero(dataSet.FieldByName(QStringLiteral("PTU_SALA"))));
    // The company name comes from QryGnEmpre only if it is already open; calculating a record does
    // not open it.
    if (QryGnEmpre.Active() && !QryGnEmpre.IsEmpty())
        dataSet.FieldByName(QStringLiteral("dtfNmbEmpresa"))
            .setAsString(QryGnEmpre.FieldByName(QStringLiteral("NOM_EMPR")).AsString());
    if (hasPosition)
        dataSet.FieldByName(QStringLiteral("DtfNmbCargo"))
            .setAsString(positions_.values(positionKey).value(0).trimmed());
}

// Fills the third party's names for the liquidation parameters. Without a code the two name fields
// are left unset and no query is made.
void TDtmNmRuvel::QryNmPaptuCalcFields(DataSet& dataSet) {
    const Field& code = dataSet.FieldByName(QStringLiteral("COD_TERC"));
    if (code.IsNull())
        return;
    const ThirdParty& party = thirdParty(code.Value());
    dataSet.FieldByName(QStringLiteral("DtfNomTerc")).setAsString(party.names);
    dataSet.FieldByName(QStringLiteral("DtfApeTerc")).setAsString(party.surnames);
}

// Builds the local path for a signature from the last part of the server's path, which may use
// either kind of slash: "D:\firmas\a.png" gives "a.png". Without a slash the position is -1, so
// the name starts at 0 and is the whole text.
QString TDtmNmRuvel::localSignaturePath(const QString& serverPath) {
    const qsizetype separator =
        std::max(serverPath.lastIndexOf(u'\\'), serverPath.lastIndexOf(u'/'));
    const QString name = serverPath.mid(separator + 1).trimmed();
    // These names would stand for no file, the folder itself or its parent, so an empty path is
    // returned and LeerImagen() reports the name as not valid.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return {};
    return joinPath(localAppDataFolder(), QStringLiteral("Trevalcor/Zuvera/Tmp/ZNmRuvel/") + name);
}

// Brings the signature image of the current liquidation from the server into signatureTable, which
// needs a REP_FIRM field. The table ends with one row holding the file's bytes, or with none when
// there is no signature or a step throws before the row is added.
void TDtmNmRuvel::LeerImagen(ClientDataSet& signatureTable) {
    // Emptied before any test, so that an early return does not leave the signature of another
    // liquidation in the table.
    signatureTable.EmptyDataSet();
    if (!QryNmPaptu.Active() || QryNmPaptu.IsEmpty())
        return;
    const QString serverPath = QryNmPaptu.FieldByName(QStringLiteral("RUT_FIRM")).AsString();
    // A liquidation without a signature path is an ordinary case, not an error.
    if (serverPath.isEmpty())
        return;
    const QString prefix = QStringLiteral("Error al recibir imagen de firma del servidor: ");
    const QString local = localSignaturePath(serverPath);
    if (local.isEmpty())
        throw Exception(prefix + QStringLiteral("nombre de archivo no válido: ") + serverPath);
    // The folder has to exist before the file is received into it.
    if (!ForceDirectories(QFileInfo(local).absolutePath()))
        throw Exception(prefix + QStringLiteral("no se pudo crear la carpeta de ") + local);
    QString error;
    // On failure the reason comes back in error and is added to the common prefix.
    if (!RecibirArchivo(serverPath, local, context().connection, error))
        throw Exception(prefix + error);
    QFile file(local);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(prefix + file.errorString());
    // The row is added only once the file is open, so a failed transfer or open leaves no empty
    // row behind.
    signatureTable.Append();
    signatureTable.FieldByName(QStringLiteral("REP_FIRM")).setValue(file.readAll());
    signatureTable.Post();
}

} // namespace cnm
