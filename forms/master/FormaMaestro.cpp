#include "forms/master/FormaMaestro.h"

#include "components/TZSDBQbe.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZNavegador.h"
#include "components/ZPField.h"
#include "forms/FeatureFlagsDialog.h"
#include "forms/ZLngDefi.h"
#include "forms/master/GridColorMenu.h"
#include "forms/master/LoginReply.h"
#include "forms/master/RecordClipboard.h"
#include "forms/master/RecordCount.h"
#include "forms/master/RecordHooks.h"
#include "forms/master/SessionCompany.h"
#include "forms/master/StatusLine.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"
#include "platform/SqlText.h"
#include "platform/ui/ReportErrors.h"
#include "remote/ConnectionSetup.h"
#include "remote/LocalMachine.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace cnm {
namespace {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

QLabel* statusPanel(QWidget* parent, const char* name) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMargin(2);
    return panel;
}

// The login array: key, user, password, type letter, rights company, program, address, kind.
// The company and the letter are the host's rights string read up to its first type letter;
// the server answers with the rights it keeps.
Variant loginArray(const FormSession& session, const QString& program) {
    const QString& rights = session.userRights;
    // "12CSSS" stops at position 2: company 12, type "C". Without a type letter the loop ends at
    // the string's length, so the whole text is tried as the company and the type falls back to
    // "C".
    qsizetype letter = 0;
    while (letter < rights.size() && !QStringLiteral("CDA").contains(rights[letter]))
        ++letter;
    const QString type = letter < rights.size() ? QString(rights[letter]) : QStringLiteral("C");
    return VarArrayOf({session.loginKey, session.userCode, session.password, type,
                       rights.left(letter).trimmed().toInt(), program, localMachineAddress(),
                       session.connectionKind});
}

} // namespace

TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : TFrmCliAncestro(parent) {
    setObjectName(QStringLiteral("frmFormaMaestro"));
    DCOMCnction.setObjectName(QStringLiteral("DCOMCnction"));
    CdsTemporal.setName(QStringLiteral("CdsTemporal"));
    CdsTemporal.setRemoteServer(&DCOMCnction);
    CdsTemporal.setProviderName(QStringLiteral("DtsPTemporal"));
    dtsFrm.setParent(this);
    dtsFrm.setObjectName(QStringLiteral("dtsFrm"));

    // GnNormaFormCreate: the registry with the translation component.
    componentRegistry_ = std::make_unique<TZListComponents>();
    auto* translator = new TZLngDefi();
    translator->setObjectName(QStringLiteral("ZLngDefiZuvera"));
    componentRegistry_->Add(translator);
    setComponentRegistry(componentRegistry_.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    layout->setMenuBar(MainMenu);
    layout->addWidget(buildToolRow());

    SplitterFrm = new QSplitter(Qt::Vertical, this);
    SplitterFrm->setObjectName(QStringLiteral("SplitterFrm"));
    // Neither the grid nor the record panel can be dragged down to no height at all.
    SplitterFrm->setChildrenCollapsible(false);
    DBGFrm = new TZuveraDBgrid(SplitterFrm);
    DBGFrm->setObjectName(QStringLiteral("DBGFrm"));
    DBGFrm->setDataSource(&dtsFrm);
    ScBFrm = new QScrollArea(SplitterFrm);
    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrm->setWidgetResizable(true);
    ScBFrm->setFrameShape(QFrame::NoFrame);
    // This order gives the grid index 0 and the record panel index 1, which the stretch factors
    // refer to.
    SplitterFrm->addWidget(DBGFrm);
    SplitterFrm->addWidget(ScBFrm);
    // The grid takes the extra height.
    SplitterFrm->setStretchFactor(0, 1);
    SplitterFrm->setStretchFactor(1, 0);
    layout->addWidget(SplitterFrm, 1);
    layout->addWidget(buildStatusLine());

    // The menus need MainMenu and the colour menu needs DBGFrm, so both are made after the widgets
    // above.
    buildMenus();
    gridColors_ = new GridColorMenu(*DBGFrm);

    // Connected last because dataChanged touches buttons and menu actions without checking them;
    // they must exist before the first notification arrives.
    dtsFrm.OnDataChange = [this](DataSource&, Field*) { dataChanged(); };
    resize(1000, 700);
}

// The global registry is cleared only while it is still this form's. Left in place it would point
// to a freed object, and cleared blindly it would take away a registry that another form has set
// since.
TfrmFormaMaestro::~TfrmFormaMaestro() {
    hooks_.reset();
    if (ComponentRegistry() == componentRegistry_.get())
        setComponentRegistry(nullptr);
}

QWidget* TfrmFormaMaestro::buildToolRow() {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("PnlHerramientas"));
    auto* tools = new QHBoxLayout(row);
    tools->setContentsMargins(4, 3, 4, 3);
    tools->setSpacing(2);

    KNvgdrFrm = new TZNavegador(row);
    KNvgdrFrm->setObjectName(QStringLiteral("KNvgdrFrm"));
    KNvgdrFrm->setDataSource(&dtsFrm);
    // The delete hook asks, not the navigator.
    KNvgdrFrm->setConfirmDelete(false);
    tools->addWidget(KNvgdrFrm);
    tools->addSpacing(8);

    DBQbe1 = new TZSDBQbe(row);
    DBQbe1->setObjectName(QStringLiteral("DBQbe1"));
    DBQbe1->setToolTip(QStringLiteral("Consulta por Ejemplo"));
    // The click handlers run inside reportErrors because an exception must not escape into Qt's
    // event loop.
    connect(DBQbe1, &QToolButton::clicked, this,
            [this] { reportErrors([this] { DBQbe1->Click(); }); });
    tools->addWidget(DBQbe1);
    tools->addSpacing(8);

    spCopiar =
        toolButton(row, "spCopiar", QStringLiteral("Copiar"), QStringLiteral("Copiar Registro"));
    SpbCortar =
        toolButton(row, "SpbCortar", QStringLiteral("Cortar"), QStringLiteral("Cortar Registro"));
    SpbPegar =
        toolButton(row, "SpbPegar", QStringLiteral("Pegar"), QStringLiteral("Pegar Registro"));
    connect(spCopiar, &QToolButton::clicked, this,
            [this] { reportErrors([this] { spCopiarClick(); }); });
    connect(SpbCortar, &QToolButton::clicked, this,
            [this] { reportErrors([this] { SpbCortarClick(); }); });
    connect(SpbPegar, &QToolButton::clicked, this,
            [this] { reportErrors([this] { SpbPegarClick(); }); });
    for (QToolButton* button : {spCopiar, SpbCortar, SpbPegar})
        tools->addWidget(button);
    tools->addSpacing(8);

    spbReporte =
        toolButton(row, "spbReporte", QStringLiteral("Imprimir"), QStringLiteral("Imprimir"));
    spbPreview = toolButton(row, "spbPreview", QStringLiteral("Vista Previa"),
                            QStringLiteral("Vista Previa"));
    tools->addWidget(spbReporte);
    tools->addWidget(spbPreview);
    tools->addStretch(1);

    auto* companyLabel = new QLabel(QStringLiteral("E&mpresa"), row);
    cmbEmpresa = new QComboBox(row);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cmbEmpresa->setMinimumContentsLength(24);
    companyLabel->setBuddy(cmbEmpresa);
    // activated fires only when the user picks an entry, even the one already selected, and not
    // when code sets the index. That is why fillCompanies calls cmbEmpresaChange itself.
    connect(cmbEmpresa, &QComboBox::activated, this,
            [this] { reportErrors([this] { cmbEmpresaChange(); }); });
    tools->addWidget(companyLabel);
    tools->addWidget(cmbEmpresa);
    return row;
}

QWidget* TfrmFormaMaestro::buildStatusLine() {
    auto* line = new QStatusBar(this);
    line->setObjectName(QStringLiteral("StatusLine"));
    line->setSizeGripEnabled(false);
    Panel4 = statusPanel(line, "Panel4");
    Panel4->setMinimumWidth(110);
    Panel4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pnlUsuario = statusPanel(line, "pnlUsuario");
    pnlEmpresa = statusPanel(line, "pnlEmpresa");
    pnlMotor = statusPanel(line, "pnlMotor");
    pnlMotor->setFixedWidth(16);
    // Without this the label would not paint the palette's Window colour, which showStatusLine
    // uses to show the engine.
    pnlMotor->setAutoFillBackground(true);
    InfoBde = statusPanel(line, "InfoBde");
    line->addWidget(Panel4);
    line->addWidget(pnlUsuario);
    line->addWidget(pnlEmpresa);
    line->addWidget(pnlMotor);
    // The stretch of 1 gives this panel the width the others leave.
    line->addWidget(InfoBde, 1);
    return line;
}

void TfrmFormaMaestro::buildMenus() {
    Archivo1 = MainMenu->addMenu(QStringLiteral("&Archivo"));
    Archivo1->setObjectName(QStringLiteral("Archivo1"));
    Edicion1 = MainMenu->addMenu(QStringLiteral("&Edición"));
    Edicion1->setObjectName(QStringLiteral("Edicion1"));
    CopiarRegistro1 = Edicion1->addAction(QStringLiteral("&Copiar Registro"), this,
                                          [this] { reportErrors([this] { spCopiarClick(); }); });
    CortarRegistro1 = Edicion1->addAction(QStringLiteral("C&ortar Registro"), this,
                                          [this] { reportErrors([this] { SpbCortarClick(); }); });
    PegarRegistro1 = Edicion1->addAction(QStringLiteral("&Pegar Registro"), this,
                                         [this] { reportErrors([this] { SpbPegarClick(); }); });

    Parametros1 = MainMenu->addMenu(QStringLiteral("&Parámetros"));
    Parametros1->setObjectName(QStringLiteral("Parametros1"));
    DigiFlags1 = Parametros1->addAction(QStringLiteral("Digi&Flags"), this, [this] {
        reportErrors([this] { showFeatureFlags(this, DCOMCnction, ProgramName); });
    });
    DigiFlags1->setObjectName(QStringLiteral("DigiFlags1"));
    // Stays disabled until readFeatureFlags finds at least one flag for the program.
    DigiFlags1->setEnabled(false);
    LibreriasVinculadas1 =
        Parametros1->addAction(QStringLiteral("Librerías Vinculadas"), this,
                               [this] { reportErrors([this] { MostrarLibreriasVinculadas(); }); });
    LibreriasVinculadas1->setObjectName(QStringLiteral("LibreriasVinculadas1"));
}

void TfrmFormaMaestro::registerReportCommand(QAction* command, std::function<void()> handler) {
    if (addReportHandler(command, std::move(handler)))
        connect(command, &QAction::triggered, this, reportClick(command));
}

void TfrmFormaMaestro::registerReportCommand(QAbstractButton* command,
                                             std::function<void()> handler) {
    if (addReportHandler(command, std::move(handler)))
        connect(command, &QAbstractButton::clicked, this, reportClick(command));
}

bool TfrmFormaMaestro::addReportHandler(QObject* command, std::function<void()> handler) {
    const bool first = !reportHandlers_.contains(command);
    reportHandlers_.insert(command, std::move(handler));
    return first;
}

std::function<void()> TfrmFormaMaestro::reportClick(QObject* command) {
    return [this, command] { reportErrors([this, command] { EventoClickReportes(command); }); };
}

void TfrmFormaMaestro::EventoClickReportes(QObject* command) {
    if (const SClientDataSet* dataSet = mainDataSet())
        ValidarDtsState(*dataSet);
    const auto handler = reportHandlers_.constFind(command);
    if (handler != reportHandlers_.constEnd())
        (*handler)();
}

// Null when dtsFrm has no dataset or one of another class; callers test for it, except where a
// hook on the dataset proves that it exists.
SClientDataSet* TfrmFormaMaestro::mainDataSet() const {
    return dynamic_cast<SClientDataSet*>(dtsFrm.DataSet());
}

void TfrmFormaMaestro::FormCreate(const FormSession& session, const ServerIdentity& identity) {
    session_ = session;
    // The session as the host knows it; the server's login reply has the last word.
    setCodiUsua(session.userCode.trimmed());
    pnlUsuario->setText(qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME")) + u':' +
                        CodiUsua());
    boFiltroSesion_ = sessionFilterNamesField();

    // The list-of-values buttons of the form read through its connection.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (auto* lookup = dynamic_cast<TZPField*>(button))
            lookup->Servidor = &DCOMCnction;

    SetupServerConnection(DCOMCnction, session.connectionKind, session.serverComputer, identity);
    const Variant answer = logIn();
    const LoginReply reply = LoginReply::fromVariant(answer);

    gStMaquina = localMachineName();
    if (const QString refusal = accessRefusal(CodiUsua(), answer); !refusal.isEmpty())
        throw Exception(refusal);

    setDriver(reply.engine);
    applyRights(reply.rights);
    showStatusLine(reply);
    gStSvrVersion = reply.serverVersion;
    gStSvrDate = reply.serverDate;
    gBoTraza = reply.trace;
    if (SClientDataSet* records = mainDataSet())
        changeLogs_.Add(*records);
    // Every log of the list, the one just added too, writes for the session's user.
    changeLogs_.SetUsua(CodiUsua());
    installHooks();

    if (!reply.hasCompanies) {
        dialogs().ShowMessage(noCompaniesMessage(CodiUsua()));
        return;
    }
    applyDateFormat(reply.dateFormat);
    processId_ = reply.processId;
    gSmCantHilos = static_cast<qint16>(reply.threads);
    fillCompanies(reply);
}

Variant TfrmFormaMaestro::LoginArray() const {
    return loginArray(session_, ProgramName);
}

Variant TfrmFormaMaestro::logIn() {
    Variant login = LoginArray();
    Variant answer;
    QString error;
    const int result = DCOMCnction.appServer().ProgramLogin(login, answer, error);
    checkLoginResult(result, error);
    return answer;
}

void TfrmFormaMaestro::applyRights(const QString& rightsString) {
    // Rights that are not applied leave the form as it was designed.
    rights_ = ClientRights::parse(rightsString);
    const RightsEffects effects = effectsOf(rights_);
    // Buttons are only taken away here: one that the design already hides stays hidden, and a
    // second call with wider rights would not bring any back.
    KNvgdrFrm->setVisibleButtons(KNvgdrFrm->VisibleButtons() & ~effects.hiddenButtons);
    if (SClientDataSet* records = mainDataSet())
        records->setReadOnly(effects.readOnly);
    DBQbe1->setEnabled(effects.queryByExample);
    spbReporte->setEnabled(effects.printing);
    spbPreview->setEnabled(effects.printing);
    // buildMenus leaves this menu empty, so these are the entries a derived form added before
    // FormCreate. Entries added later are not covered and must follow the rights themselves.
    for (QAction* item : Archivo1->actions())
        item->setEnabled(effects.printing);
    // The widget is the record panel a derived form placed in the scroll area, if any. Disabling
    // it disables the controls inside it too.
    if (ScBFrm->widget())
        ScBFrm->widget()->setEnabled(effects.recordPanelEnabled);
}

void TfrmFormaMaestro::showStatusLine(const LoginReply& reply) {
    InfoBde->setText(
        statusLineText(reply.engine, reply.database, reply.server, session_.connectionKind));
    // The label's palette can't be changed in place, so a copy is altered and set back.
    QPalette palette = pnlMotor->palette();
    palette.setColor(QPalette::Window, engineColor(reply.engine, reply.trace));
    pnlMotor->setPalette(palette);
    pnlMotor->setToolTip(reply.engine);
}

void TfrmFormaMaestro::applyDateFormat(const QString& dateFormat) {
    // A blank format from the server keeps the current one.
    if (dateFormat.trimmed().isEmpty())
        return;
    formatSettings().shortDateFormat = dateFormat;
    // The query buttons hold their own copy of the format, so setting the shared one is not
    // enough. This reaches those of derived forms too, provided they exist by now.
    for (QToolButton* button : findChildren<QToolButton*>())
        if (auto* query = dynamic_cast<TZSDBQbe*>(button))
            query->FormatoFecha = dateFormat;
}

void TfrmFormaMaestro::fillCompanies(const LoginReply& reply) {
    // Adding the first item to an empty combo changes its current index. Signals stay blocked
    // until the method returns, and the company change is run once by the direct call at the end.
    const QSignalBlocker quiet(cmbEmpresa);
    cmbEmpresa->clear();
    for (qsizetype i = 0; i < reply.companyCodes.size(); ++i) {
        const QString code = reply.companyCodes[i].trimmed();
        // value yields an empty text when there are fewer names than codes, so code "7" without a
        // name shows as "7 - ".
        const QString name = reply.companyNames.value(i).trimmed();
        cmbEmpresa->addItem(code + QStringLiteral(" - ") + name, code);
    }
    // The item data are texts, so the rights company is looked up as one: 7 searches for "7". When
    // it is not among the companies, the first entry is selected.
    const int rightsCompany = cmbEmpresa->findData(QString::number(rights_.company));
    cmbEmpresa->setCurrentIndex(rightsCompany < 0 ? 0 : rightsCompany);
    cmbEmpresaChange();
}

void TfrmFormaMaestro::installHooks() {
    SClientDataSet* records = mainDataSet();
    if (!records)
        return;
    RecordHookOptions options;
    // Copied once: rights parsed later would not reach hooks that are already installed.
    options.granted = rights_.recordRights();
    options.afterOpen = [this](DataSet&) { recordsOpened(); };
    // The date is passed as a function, so the server is asked when a hook needs it and not once
    // at start-up.
    hooks_ = std::make_unique<RecordHooks>(
        *records, [this] { return DCOMCnction.appServer().BuscarFechaServidor(); }, options);
    hooks_->install();
    hooks_->addBeforePost(*records);
    // The first open is limited too, not only the ones after it.
    limitFetch(*records);
}

// Runs after an open of the main dataset. The dataset is not tested for null because installHooks
// sets this hook only when there is one.
void TfrmFormaMaestro::recordsOpened() {
    SClientDataSet* records = mainDataSet();
    // Sets the limit again for the next open; installHooks took care of the first.
    limitFetch(*records);
    recordCount_ = countRecords(*records, CdsTemporal, SessionCompany());
    // %L1 formats the number by the default locale: 12345 records read "12,345 registros" in an
    // English one.
    Panel4->setText(QStringLiteral("%L1 registros").arg(recordCount_));
    dataChanged();
}

// Editing by itself and the record commands follow the records, the rights and the record
// clipboard.
void TfrmFormaMaestro::dataChanged() {
    const DataSet* records = dtsFrm.DataSet();
    // A missing or closed dataset counts as empty, which also keeps IsEmpty from being asked of a
    // closed one.
    const bool empty = !records || !records->Active() || records->IsEmpty();
    const bool mayChange = records && records->Active() && !records->ReadOnly();
    // On an empty dataset automatic editing stays off, whatever the rights say.
    dtsFrm.setAutoEdit(rights_.allows(ClientRights::Edit) && !empty);
    const bool copy = !empty;
    // Copying needs only a record, so it works on read-only data too. Cutting also needs a
    // writable dataset and the edit right. Pasting needs the insert right and a held record but no
    // current one, so it is possible in an empty dataset.
    const bool cut = copy && mayChange && rights_.allows(ClientRights::Edit);
    const bool paste =
        mayChange && recordClipboard().holdsRecord() && rights_.allows(ClientRights::Insert);
    // The tool button and the menu entry of a command are switched together, so neither offers
    // what the other denies.
    spCopiar->setEnabled(copy);
    CopiarRegistro1->setEnabled(copy);
    SpbCortar->setEnabled(cut);
    CortarRegistro1->setEnabled(cut);
    SpbPegar->setEnabled(paste);
    PegarRegistro1->setEnabled(paste);
}

void TfrmFormaMaestro::cmbEmpresaChange() {
    // With nothing selected the data is empty, the code becomes "" and the company 0, which the
    // code below treats as no company.
    const QString code = cmbEmpresa->currentData().toString();
    DBQbe1->CodEmpr = code;
    const int company = code.toInt();
    // Set before the query below: when the records open, recordsOpened counts them for
    // SessionCompany() and would otherwise use the previous company.
    setSessionCompany(company);
    if (company != 0) {
        // Company 0 hides the insert button, so a real company has to bring it back, but only for
        // a user who may insert.
        if (rights_.allows(ClientRights::Insert))
            KNvgdrFrm->setVisibleButtons(KNvgdrFrm->VisibleButtons() | NavigateButton::Insert);
        QFont font = pnlEmpresa->font();
        // Bold marks the company the rights belong to: with rights company 3, choosing 3 is bold
        // and choosing 5 is not.
        font.setBold(company == rights_.company);
        pnlEmpresa->setFont(font);
    } else {
        KNvgdrFrm->setVisibleButtons(KNvgdrFrm->VisibleButtons() &
                                     ~NavigateButtons(NavigateButton::Insert));
    }
    pnlEmpresa->setText(cmbEmpresa->currentText());
    // The clause is appended to a query, hence the leading space. A session filter that names a
    // field of the dataset selects the host's records; otherwise " AND 1=0" matches no row and the
    // form starts empty for the company.
    if (DBQbe1->DataSet()) {
        if (boFiltroSesion_)
            DBQbe1->Kquery(u' ' + session_.filter);
        else
            DBQbe1->Kquery(QStringLiteral(" AND 1=0"));
    }

    DCOMCnction.appServer().AsignaEmpresa(VarArrayOf({company}));
    readFeatureFlags();
    // The captions are prepared for the company and program first and then put on the form, again
    // at each change of company. CdsTemporal is free for this because readFeatureFlags closes it.
    InicLanguage(&CdsTemporal, static_cast<qint16>(company), ProgramName);
    Traducir(static_cast<QWidget&>(*this));
}

void TfrmFormaMaestro::readFeatureFlags() {
    // Emptied first so that a failing read does not leave the flags of an earlier one.
    featureFlags_.clear();
    CdsTemporal.Close();
    // The program code is compared trimmed and in upper case on both sides: a ProgramName of "
    // snom1 " is searched as "SNOM1" and also finds a stored "snom1 ".
    CdsTemporal.setCommandText(
        QStringLiteral(" SELECT COD_VARI FROM GN_DDIGI \r\n"
                       " WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG "));
    CdsTemporal.Params()
        .ParamByName(QStringLiteral("P_COD_PROG"))
        .setValue(ProgramName.trimmed().toUpper());
    CdsTemporal.Open();
    for (CdsTemporal.First(); !CdsTemporal.Eof(); CdsTemporal.Next())
        featureFlags_.append(CdsTemporal.Fields()[0].AsString().trimmed());
    CdsTemporal.Close();
    DigiFlags1->setEnabled(!featureFlags_.isEmpty());
}

bool TfrmFormaMaestro::sessionFilterNamesField() const {
    const DataSet* records = dtsFrm.DataSet();
    if (!records || session_.filter.trimmed().isEmpty())
        return false;
    // One name that is a field of the main dataset is enough. "AND COD_EMPR = 1" counts when the
    // dataset has COD_EMPR; "AND 1=1" names no field and does not.
    for (const SqlToken& token : readSql(session_.filter).tokens) {
        if (token.isName() && records->FindField(token.text))
            return true;
    }
    return false;
}

void TfrmFormaMaestro::FormClose() {
    if (closed_)
        return;
    // Set before the work, so a second call, for instance from closeEvent after a direct call,
    // neither asks about the colours nor notifies the server again.
    closed_ = true;
    // A colour file that cannot be written is shown; the program is left all the same.
    reportErrors([this] { gridColors_->saveOnClose(); });
    // Without a connection there is no server to tell, and the call below must not start one on
    // the way out.
    if (!DCOMCnction.Connected())
        return;
    // Leaving the program never fails for the user.
    try {
        DCOMCnction.appServer().ActualizarSalidas(ProgramName);
    } catch (const std::exception&) {
    }
}

void TfrmFormaMaestro::closeEvent(QCloseEvent* event) {
    FormClose();
    TFrmCliAncestro::closeEvent(event);
}

void TfrmFormaMaestro::spCopiarClick() {
    if (DataSet* records = dtsFrm.DataSet())
        recordClipboard().copy(*records);
    // A filled record clipboard does not change the dataset, so the paste commands have to be
    // refreshed from here.
    dataChanged();
}

void TfrmFormaMaestro::SpbCortarClick() {
    DataSet* records = dtsFrm.DataSet();
    if (!records)
        return;
    recordClipboard().cut(*records);
    // Besides the record, the selected text of the line edit with the focus is cut to the system
    // clipboard. Clicking a tool button does not take the focus, so the field the user was in is
    // still found.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
        edit->cut();
    dataChanged();
}

void TfrmFormaMaestro::SpbPegarClick() {
    // The date comes from the server and not from this machine's clock, so pasted records don't
    // depend on local time settings.
    if (DataSet* records = dtsFrm.DataSet())
        recordClipboard().paste(*records, CodiUsua(),
                                DCOMCnction.appServer().BuscarFechaServidor());
}

// Only the maximum is set, so a smaller form keeps its size: an area 600 high and 800 wide allows
// 591 by 798.
void TfrmFormaMaestro::CambiarTamano(int Alto, int Ancho) {
    setMaximumHeight(Alto - 9);
    setMaximumWidth(Ancho - 2);
}

// Limits the height alone and keeps a larger margin than CambiarTamano: 600 allows 582. The later
// of the two calls decides the maximum height.
void TfrmFormaMaestro::CambiarAltura(int Alto) {
    setMaximumHeight(Alto - 18);
}

} // namespace cnm
