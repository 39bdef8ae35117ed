/*
 * Builds the panel that shows and edits one PTU record, with its controls bound to fields through
 * one shared data source. The constructor makes the controls first, then the labels that point at
 * them, and only then sets up the look-ups, widths, layout and Tab chain, because each of these
 * steps uses controls that must already exist. A look-up button completes its statement with the
 * session's company at each click, and opens its list only while the record is being edited or
 * inserted.
 */
#include "ptu/NmRuvelRecordPanel.h"

#include "components/Captura.h"
#include "components/ZPField.h"
#include "components/ZsFecha.h"
#include "forms/master/SessionCompany.h"
#include "platform/DataSource.h"
#include "platform/ui/DBDisplayEdit.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBRadioGroup.h"
#include "platform/ui/ReportErrors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace cnm {
namespace {

// QLineEdit's own margin between its frame and its text.
constexpr int lineEditTextMargin = 2;

// The width at which a line edit shows `sample` whole: what its style adds to the text.
int widthToShow(const QLineEdit& edit, const QString& sample) {
    // The option carries the edit's state and frame width, from which the style works out the room
    // it needs around the text.
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QMargins margins = edit.textMargins();
    // The built-in margin counts once for each side: a sample 80 pixels wide, in an edit with no
    // margins of its own, asks for 84 before the frame is added.
    const int text = edit.fontMetrics().horizontalAdvance(sample) + 2 * lineEditTextMargin +
                     margins.left() + margins.right();
    return edit.style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, edit.sizeHint().height()),
                           &edit)
        .width();
}

// Fixes the width, so the layout can neither stretch nor squeeze the edit. It is measured once,
// with the font the edit has at that moment.
void fitTo(QLineEdit& edit, const QString& sample) {
    edit.setFixedWidth(widthToShow(edit, sample));
}

// A label column, then the controls of each row side by side and left-aligned.
QGridLayout* formGrid() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    return grid;
}

// Takes two grid columns, the caption in `column` and the controls in the next, so captions
// sharing a row must be placed at 0, 2, 4 and so on.
void addRow(QGridLayout& grid, int row, int column, QLabel* caption,
            std::initializer_list<QWidget*> controls) {
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid.addWidget(caption, row, column);
    auto* line = new QHBoxLayout;
    line->setSpacing(2);
    for (QWidget* control : controls) {
        line->addWidget(control);
    }
    // The stretch at the end absorbs spare width and keeps the controls next to their caption.
    line->addStretch();
    grid.addLayout(line, row, column + 1);
}

// DISTINCT is needed because the join gives a row for each contract: an employee with three
// contracts would otherwise be listed three times. The text ends at the equals sign for showList
// to append the company number, so a further condition has to go before that last one.
const QString employeeStatement =
    QStringLiteral("SELECT DISTINCT BE.COD_EMPL, BE.APE_EMPL, BE.NOM_EMPL FROM BI_EMPLE BE, "
                   "NM_CONTR NC WHERE BE.COD_EMPR = NC.COD_EMPR AND BE.COD_EMPL = NC.COD_EMPL "
                   "AND NC.COD_EMPR = ");
// Ends open for the company number in the same way.
const QString yearStatement =
    QStringLiteral("SELECT ANO_EJER, PTU_PORC, PTU_VALR FROM NM_PAPTU WHERE COD_EMPR = ");

} // namespace

NmRuvelRecordPanel::NmRuvelRecordPanel(DataSource& source, QWidget* parent)
    : QWidget(parent), source_(source) {
    setObjectName(QStringLiteral("Pnl1"));
    // Made in reading order, which is the order of the focus chain.
    LBL5 = heading("LBL5", QStringLiteral("Empleado"));
    DBEdit1 = bind(new DBEdit(this), "DBEdit1", "ANO_PROC");
    KPFAnoProceso = new TZPField(this);
    DBEdit2 = bind(new DBEdit(this), "DBEdit2", "COD_EMPL");
    KPFEmpleado = new TZPField(this);
    DBEdit4 = bind(new DBEdit(this), "DBEdit4", "NRO_CONT");
    DBEdit3 = bind(new DBDisplayEdit(this), "DBEdit3", "DtfNomEmpleado");
    DBEdit13 = bind(new DBDisplayEdit(this), "DBEdit13", "DtfApeEmpleado");

    LBL9 = heading("LBL9", QStringLiteral("Liquidación"));
    // Items and values pair up by position, so both lists must keep the same order and length:
    // Diferencia stands for D in TIP_LIQU. The final number gives each choice its own column.
    DbrgTipLiqu = choices(
        "DbrgTipLiqu", "TIP_LIQU", QStringLiteral("&Tipo Liquidación"),
        {QStringLiteral("Normal"), QStringLiteral("Reliquidación"), QStringLiteral("Diferencia")},
        {QStringLiteral("N"), QStringLiteral("R"), QStringLiteral("D")}, 3);
    dbedtSecLiqu = bind(new DBEdit(this), "dbedtSecLiqu", "SEC_LIQU");
    DbrgEstLiqu = choices("DbrgEstLiqu", "EST_LIQU", QStringLiteral("Estado &Liquidación"),
                          {QStringLiteral("Liquidado"), QStringLiteral("No Liquidado")},
                          {QStringLiteral("S"), QStringLiteral("N")}, 2);
    DBEdtFecPago = bind(new DBEdit(this), "DBEdtFecPago", "FEC_PAGO");
    // Shares FEC_PAGO with the edit before it. It is set up by hand because its field goes in
    // through setDatField, which bind() does not call.
    KsFecPago = new TZsFecha(this);
    KsFecPago->setObjectName(QStringLiteral("KsFecPago"));
    KsFecPago->setDataSource(&source_);
    KsFecPago->setDatField(QStringLiteral("FEC_PAGO"));

    LBL12 = heading("LBL12", QStringLiteral("Montos"));
    DBEdtSAL_ANUA = bind(new DBEdit(this), "DBEdtSAL_ANUA", "SAL_ANUA");
    DBEdit6 = bind(new DBEdit(this), "DBEdit6", "DIA_LABO");
    DBEdtDIA_NOLA = bind(new DBEdit(this), "DBEdtDIA_NOLA", "DIA_NOLA");
    DBEdit7 = bind(new DBEdit(this), "DBEdit7", "FAC_DIAS");
    DBEdit8 = bind(new DBEdit(this), "DBEdit8", "PTU_DIAS");
    DBEdtFAC_SALA = bind(new DBEdit(this), "DBEdtFAC_SALA", "FAC_SALA");
    DBEdit10 = bind(new DBEdit(this), "DBEdit10", "PTU_SALA");
    DBEdit11 = bind(new DBDisplayEdit(this), "DBEdit11", "DtfTotalPtu");

    // Made even though it stays hidden, because the form connects to its clicked signal and
    // layOut() places it.
    Button1 = new QPushButton(QStringLiteral("Generar Reporte web"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();

    // Labels come after the edits because each needs its buddy. The buddy receives the focus on
    // the Alt letter, and the form's ConfigCampo also reaches the editor through it.
    LBL1 = label("LBL1", QStringLiteral("Año del P&roceso"), DBEdit1);
    LBL2 = label("LBL2", QStringLiteral("&Identificación"), DBEdit2);
    LBL3 = label("LBL3", QStringLiteral("Nombres"), DBEdit3);
    LBL13 = label("LBL13", QStringLiteral("Apellidos"), DBEdit13);
    LBL4 = label("LBL4", QStringLiteral("&Nro. Contrato"), DBEdit4);
    lblSecLiqu = label("lblSecLiqu", QStringLiteral("Secuencial Li&quidación"), dbedtSecLiqu);
    lblFecPago = label("lblFecPago", QStringLiteral("Fecha de Pa&go"), DBEdtFecPago);
    LblSalAnua = label("LblSalAnua", QStringLiteral("&Salario Anual"), DBEdtSAL_ANUA);
    LBL6 = label("LBL6", QStringLiteral("&Dias Laborados"), DBEdit6);
    LblDiaNola = label("LblDiaNola", QStringLiteral("Dias no La&borados"), DBEdtDIA_NOLA);
    LBL7 = label("LBL7", QStringLiteral("&Factor Dias"), DBEdit7);
    LBL8 = label("LBL8", QStringLiteral("PT&U Por Dias"), DBEdit8);
    LblFacSala = label("LblFacSala", QStringLiteral("Fa&ctor Salarios"), DBEdtFAC_SALA);
    LBL10 = label("LBL10", QStringLiteral("PTU P&or Salarios"), DBEdit10);
    LBL11 = label("LBL11", QStringLiteral("Total PTU"), DBEdit11);

    configureLookups();
    sizeEdits();
    layOut();
    const QList<QWidget*> chain = editors();
    // Each pair begins with the widget that ended the previous one, as setTabOrder needs in order
    // to build a single chain.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        setTabOrder(chain[i - 1], chain[i]);
    }
}

// The Tab order of the panel: a new editor takes its turn from its place in this list. The names
// and the total, which are display fields, are left out.
QList<QWidget*> NmRuvelRecordPanel::editors() const {
    return {DBEdit1,       KPFAnoProceso, DBEdit2,      KPFEmpleado,   DBEdit4,       DbrgTipLiqu,
            dbedtSecLiqu,  DbrgEstLiqu,   DBEdtFecPago, KsFecPago,     DBEdtSAL_ANUA, DBEdit6,
            DBEdtDIA_NOLA, DBEdit7,       DBEdit8,      DBEdtFAC_SALA, DBEdit10};
}

void NmRuvelRecordPanel::KPFEmpleadoClick() {
    showList(*KPFEmpleado, employeeStatement);
}

void NmRuvelRecordPanel::KPFAnoProcesoClick() {
    showList(*KPFAnoProceso, yearStatement);
}

// Does nothing without a dataset or while the record is only being browsed, since the chosen value
// goes into the record and needs it open for writing.
void NmRuvelRecordPanel::showList(TZPField& button, const QString& statement) {
    DataSet* record = source_.DataSet();
    if (record == nullptr ||
        (record->State() != DataSetState::Edit && record->State() != DataSetState::Insert)) {
        return;
    }
    button.DataSet = record; // the source may have been bound to its dataset after the panel
    // Add() appends, so the statement of the previous click must be cleared first. Reading the
    // company here rather than at construction makes the list follow a company change: for company
    // 7 the years end in "WHERE COD_EMPR = 7".
    button.SQL().Clear();
    button.SQL().Add(statement + QString::number(SessionCompany()));
    MostrarListaValores(button);
}

// Returns the control with its own type, so one expression can create it, bind it and store it in
// a typed member. It works for controls that have both setDataSource and setDataField.
template <class Control>
Control* NmRuvelRecordPanel::bind(Control* control, const char* name, const char* field) {
    control->setObjectName(QLatin1String(name));
    control->setDataSource(&source_);
    control->setDataField(QLatin1String(field));
    return control;
}

QLabel* NmRuvelRecordPanel::label(const char* name, const QString& caption, QWidget* buddy) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

// Passes no buddy, so a heading has no editor to give the focus to or to hide along with it.
QLabel* NmRuvelRecordPanel::heading(const char* name, const QString& caption) {
    QLabel* heading = label(name, caption, nullptr);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    return heading;
}

DBRadioGroup* NmRuvelRecordPanel::choices(const char* name, const char* field,
                                          const QString& caption, const QStringList& items,
                                          const QStringList& values, int columns) {
    auto* group = bind(new DBRadioGroup(caption, this), name, field);
    group->setItems(items);
    group->setValues(values);
    group->setColumns(columns);
    return group;
}

void NmRuvelRecordPanel::configureLookups() {
    KPFEmpleado->setObjectName(QStringLiteral("KPFEmpleado"));
    KPFEmpleado->setVariables({QStringLiteral("COD_EMPL")});
    KPFEmpleado->setDestino({QStringLiteral("COD_EMPL")});
    KPFEmpleado->Titulo = QStringLiteral("Lista de Valores");
    // In the order of the statement's columns: the surnames come before the names.
    KPFEmpleado->setTitulos({QStringLiteral("Código"), QStringLiteral("Apellido Empleado"),
                             QStringLiteral("Nombre Empleado")});
    KPFAnoProceso->setObjectName(QStringLiteral("KPFAnoProceso"));
    // The variable is a column of the list's statement and the destination a field of the record:
    // the chosen ANO_EJER ends up in ANO_PROC.
    KPFAnoProceso->setVariables({QStringLiteral("ANO_EJER")});
    KPFAnoProceso->setDestino({QStringLiteral("ANO_PROC")});
    // Follows the columns of yearStatement: ANO_EJER, PTU_PORC, PTU_VALR.
    KPFAnoProceso->setTitulos({QStringLiteral("Año del Proceso"),
                               QStringLiteral("Prcentaje a Distribuir"),
                               QStringLiteral("Valor a Distribuir")});
    for (TZPField* button : {KPFEmpleado, KPFAnoProceso}) {
        button->DataSet = source_.DataSet();
        button->DataBaseName = QStringLiteral("DBZuvera");
    }
    // Wrapped in reportErrors because an exception, for example from a failed query, must not
    // travel through Qt's signal delivery. Code that calls the click methods directly does not get
    // this wrapping.
    connect(KPFEmpleado, &QToolButton::clicked, this,
            [this] { reportErrors([this] { KPFEmpleadoClick(); }); });
    connect(KPFAnoProceso, &QToolButton::clicked, this,
            [this] { reportErrors([this] { KPFAnoProcesoClick(); }); });
}

// Each edit as wide as the widest value of its field in its display format: a year, a code of
// ten digits, days, and amounts of a company that counts in millions.
void NmRuvelRecordPanel::sizeEdits() {
    // Samples include separators and decimal points, since these take up width too. A change to a
    // field's display format calls for a change to its sample here.
    const QString year = QStringLiteral("9999");
    const QString days = QStringLiteral("9999");
    const QString amount = QStringLiteral("999,999,999.99");
    const QString factor = QStringLiteral("99,999.99999999"); // eight decimals
    const QString fineAmount = QStringLiteral("99,999,999.99999999");
    fitTo(*DBEdit1, year);
    fitTo(*DBEdit2, QStringLiteral("999999999999"));
    fitTo(*DBEdit4, QString(12, u'X'));
    fitTo(*dbedtSecLiqu, days);
    fitTo(*DBEdtFecPago, QStringLiteral("99/99/9999"));
    fitTo(*DBEdtSAL_ANUA, amount);
    fitTo(*DBEdit6, days);
    fitTo(*DBEdtDIA_NOLA, days);
    fitTo(*DBEdit7, factor);
    fitTo(*DBEdit8, amount);
    fitTo(*DBEdtFAC_SALA, factor);
    // PTU by salaries and the total are sized for eight decimals, PTU by days for two.
    fitTo(*DBEdit10, fineAmount);
    fitTo(*DBEdit11, fineAmount);
    // The lookup buttons as high as the edits they stand by.
    for (TZPField* button : {KPFAnoProceso, KPFEmpleado}) {
        // expandedTo keeps the larger value of each dimension: a hint of 20 by 18, a present width
        // of 24 and an edit 22 high give a button of 24 by 22.
        button->setFixedSize(
            button->sizeHint().expandedTo(QSize(button->width(), DBEdit1->sizeHint().height())));
    }
    // Names are wide.
    for (DBDisplayEdit* names : {DBEdit3, DBEdit13}) {
        // Only a minimum, so the layout remains free to give long names more room.
        names->setMinimumWidth(widthToShow(*names, QString(30, u'x')));
    }
}

void NmRuvelRecordPanel::layOut() {
    QGridLayout* employee = formGrid();
    addRow(*employee, 0, 0, LBL1, {DBEdit1, KPFAnoProceso});
    addRow(*employee, 1, 0, LBL2, {DBEdit2, KPFEmpleado});
    addRow(*employee, 2, 0, LBL4, {DBEdit4});
    addRow(*employee, 3, 0, LBL3, {DBEdit3});
    addRow(*employee, 4, 0, LBL13, {DBEdit13});
    // The empty row after the last one takes the spare height, which keeps the rows together at
    // the top when the block beside it is taller.
    employee->setRowStretch(5, 1);

    QGridLayout* settlement = formGrid();
    // Spans the caption and control columns because the group shows its own caption.
    settlement->addWidget(DbrgTipLiqu, 0, 0, 1, 2);
    addRow(*settlement, 1, 0, lblSecLiqu, {dbedtSecLiqu});
    settlement->addWidget(DbrgEstLiqu, 2, 0, 1, 2);
    addRow(*settlement, 3, 0, lblFecPago, {DBEdtFecPago, KsFecPago});
    settlement->setRowStretch(4, 1);

    // Read row by row, in the order of the record's fields.
    QGridLayout* amounts = formGrid();
    amounts->setHorizontalSpacing(10);
    // Caption and control pairs start at columns 0, 2 and 4. Row 1 leaves the third pair empty, so
    // the factor and PTU by days stand directly above those by salaries, and the total closes the
    // last row.
    addRow(*amounts, 0, 0, LblSalAnua, {DBEdtSAL_ANUA});
    addRow(*amounts, 0, 2, LBL6, {DBEdit6});
    addRow(*amounts, 0, 4, LblDiaNola, {DBEdtDIA_NOLA});
    addRow(*amounts, 1, 0, LBL7, {DBEdit7});
    addRow(*amounts, 1, 2, LBL8, {DBEdit8});
    addRow(*amounts, 2, 0, LblFacSala, {DBEdtFAC_SALA});
    addRow(*amounts, 2, 2, LBL10, {DBEdit10});
    addRow(*amounts, 2, 4, LBL11, {DBEdit11});
    // Column 6 lies past the last pair, in 4 and 5, and takes the spare width.
    amounts->setColumnStretch(6, 1);

    // Stacks a heading over its block. The returned layout has no parent until the caller's
    // addLayout takes it over.
    const auto part = [](QLabel* title, QLayout* body) {
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(title);
        column->addLayout(body);
        return column;
    };
    auto* top = new QHBoxLayout;
    top->setSpacing(32);
    top->addLayout(part(LBL5, employee));
    top->addLayout(part(LBL9, settlement));
    top->addStretch();

    // Constructed on the panel, this becomes its layout and takes ownership of the layouts nested
    // in it.
    auto* page = new QVBoxLayout(this);
    page->setSpacing(10);
    page->addLayout(top);
    page->addLayout(part(LBL12, amounts));
    // A hidden widget takes up no room in a Qt layout, so the button leaves no gap.
    page->addWidget(Button1);
    page->addStretch();
}

} // namespace cnm
