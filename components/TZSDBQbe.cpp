/*
 * Reopens a dataset on its base statement, extended with conditions that the user enters in a
 * dialog or the owner passes in. Click, Kquery and KqueryJoin take the base statement on first
 * use, build each new statement from it rather than from the last one run, and hand the result to
 * run. The dialog edits copies of the field rows and filters, which replace the kept ones only
 * when the user accepts.
 */
#include "components/TZSDBQbe.h"

#include "components/QbeFieldList.h"
#include "components/QbeGlyph.h"
#include "components/QbeQueryFile.h"
#include "components/QbeRun.h"
#include "components/TZQBE.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "platform/ui/ReportErrors.h"

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

constexpr int buttonSide = 28;

// Blanks around the code do not count, so " 0 " is unset just like an empty code, while "05" is a
// company.
bool isCompanySet(const QString& code) {
    const QString trimmed = code.trimmed();
    return !trimmed.isEmpty() && trimmed != "0"_L1;
}

// Compares what follows the last dot, in any case: "C.nro_cont" matches, and so does a bare
// "NRO_CONT".
bool namesContractNumber(const QbeFieldEntry& entry) {
    return entry.reference.section(u'.', -1).compare("NRO_CONT"_L1, Qt::CaseInsensitive) == 0;
}

} // namespace

TZSDBQbe::TZSDBQbe(QWidget* parent) : QToolButton(parent) {
    setIcon(qbeGlyph());
    setIconSize(QSize(20, 20));
    setAutoRaise(true);
    setFixedSize(buttonSide, buttonSide);
    setToolTip(u"Query By Example"_s);
    // Connected first, so that the query has run when anything else connected to clicked runs.
    connect(this, &QToolButton::clicked, this, [this] { reportErrors([this] { Click(); }); });
}

void TZSDBQbe::requireDataSet() const {
    if (FDataSet == nullptr)
        throw Exception(u"The query by example button "_s + objectName() + u" has no dataset"_s);
}

void TZSDBQbe::Inicializar(bool Auditor) {
    gArCampos.clear();
    FAuditor = Auditor;
    FShape = {};
    // With Refrescar the shape stays empty here, because each query analyses FSQLOrig again before
    // using it.
    if (!Refrescar)
        analyse();
    rememberBaseStatement();
}

void TZSDBQbe::analyse() {
    FShape = analyseQbeStatement(FDataSet ? FDataSet->CommandText() : QString());
}

void TZSDBQbe::rememberBaseStatement() {
    FSQLOrig = FDataSet ? FDataSet->CommandText() : QString();
    FInicializo = true;
}

void TZSDBQbe::buildFieldList() {
    QbeFieldListOptions options{ExcluirCampos, Refrescar, FAuditor};
    gArCampos = qbeFieldEntries(FDataSet->Fields(), FShape, options, gArCampos);
}

QbeBase TZSDBQbe::base() const {
    bool contractNumber = false;
    for (const QbeFieldEntry& entry : gArCampos)
        contractNumber = contractNumber || namesContractNumber(entry);
    // Without field rows, as after Inicializar, the dataset itself tells whether the column
    // exists.
    if (gArCampos.isEmpty())
        contractNumber = FDataSet->FindField(u"NRO_CONT"_s) != nullptr;
    return {FSQLOrig, FShape, CodEmpr, Tag != 0, contractNumber};
}

void TZSDBQbe::run(const QString& statement) {
    FMensajeError.clear();
    try {
        runQbeStatement(*FDataSet, FSQLOrig, statement, [this] {
            if (OnSetupParametros)
                OnSetupParametros(*this);
        });
    } catch (const Exception& error) {
        FMensajeError = error.message();
        throw;
    }
}

void TZSDBQbe::Kquery(const QString& pStConsulta) {
    requireDataSet();
    if (!FInicializo)
        Inicializar(FAuditor);
    if (Refrescar)
        FShape = analyseQbeStatement(FSQLOrig);
    run(qbeStatement(base(), pStConsulta));
}

void TZSDBQbe::KqueryJoin(const QString& pStConsulta) {
    requireDataSet();
    if (!FInicializo)
        Inicializar(FAuditor);
    if (Refrescar)
        FShape = analyseQbeStatement(FSQLOrig);
    run(qbeJoinStatement(base(), FFiltros.active(), pStConsulta));
}

void TZSDBQbe::Click() {
    requireDataSet();
    // Sets FInicializo before the query, so that Kquery does not call Inicializar and empty the
    // rows just accepted.
    if (!FInicializo) {
        if (!Refrescar)
            analyse();
        rememberBaseStatement();
    }
    if (Refrescar)
        FShape = analyseQbeStatement(FSQLOrig);

    QbeDialogSetup setup;
    setup.dateFormat = FormatoFecha;
    // Tag 0 with a blank company gives true; Tag 1, or company "5", means a condition already
    // stands before the user's.
    setup.openingWhere = Tag == 0 && !isCompanySet(CodEmpr);
    setup.prefix = FShape.alias && !FShape.join ? FShape.companyTable + u'.' : QString();
    setup.permiteFiltro = PermiteFiltro;
    setup.queryFolder = queryFolder();
    buildFieldList();

    QList<QbeFieldEntry> entries = gArCampos;
    QbeAdditionalFilters filters = FFiltros;
    QString condition;
    {
        // The inner block destroys the dialog before the query runs.
        TZQBE dialog(window());
        if (!dialog.Execute(setup, entries, filters))
            return;
        condition = dialog.Consulta();
    }
    // Stored ahead of the query, so a refused statement does not lose what the user typed.
    gArCampos = entries;
    FFiltros = filters;
    if (PermiteFiltro && FFiltros.anyActive())
        KqueryJoin(condition);
    else
        Kquery(condition);
}

QString TZSDBQbe::queryFolder() const {
    QString form = FormClassName;
    if (form.isEmpty() && window() != nullptr)
        form = window()->objectName();
    return qbeQueryFolder(form.isEmpty() ? u"TZQBE"_s : form);
}

} // namespace cnm
