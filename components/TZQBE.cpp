/*
 * Lets the user type a condition per field, choose an order, reuse saved queries and set extra
 * filters, then turns the rows into one condition text. Execute copies the caller's entries and
 * filters in, fills the widgets and runs the dialog; accept reads the widgets back and builds
 * consulta_, and Execute copies the results out only after that. Grid row i always stands for
 * entries_[i], and status box i for row i of qbeStatusRows(), so neither may be reordered alone.
 * Programmatic changes to the history list block its signals, since a change of its current row
 * loads a query.
 */
#include "components/TZQBE.h"

#include "components/QbeGrid.h"
#include "components/QbeQueryFile.h"
#include "components/ZsCmbCodigo.h"
#include "components/ZsFecha.h"
#include "components/ZuveraDate.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/FormatSettings.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace cnm {
namespace {

using namespace Qt::StringLiterals;

// These endings are the only record of an entry's direction: they are written into the list text,
// read back from it, and passed on with it to qbeCondition.
constexpr auto ascendingEnding = " - ASC"_L1;
constexpr auto descendingEnding = " - DESC"_L1;

// The grid's columns.
enum Column { Description, Expression, Type, Reference };
// The filter grids' columns.
enum FilterColumn { FilterLabel, FilterValue, FilterColumnName };

// The form and name are what the list shows; the code is the text written into the cell.
struct OperatorEntry {
    QString form;
    QString name;
    QString code;
};

// The position in this list links a shown item to its code, so both are filled from it in one
// loop.
const QList<OperatorEntry>& operatorEntries() {
    static const QList<OperatorEntry> entries{
        {u"x=y"_s, u"Igual"_s, u"="_s},
        {u"x<>y"_s, u"No Igual"_s, u"<>"_s},
        {u"x >y"_s, u"Mayor que"_s, u">"_s},
        {u"x>= y"_s, u"Mayor o Igual que"_s, u">= "_s},
        {u"x< y"_s, u"Menor que"_s, u"< "_s},
        {u"x<= y"_s, u"Menor o Igual que"_s, u"<= "_s},
        {u"IS NULL"_s, u"Nulo"_s, u"IS NULL"_s},
        {u"IS NOT NULL"_s, u"No Nulo"_s, u"IS NOT NULL"_s},
        {u"x IN (a,b,c ... )"_s, u"Incluido en"_s, u"IN ( ) "_s},
        {u"x between a and b"_s, u"Entre"_s, u"between    and"_s},
        {u"x not between a and b"_s, u"No este entre"_s, u"not between   and"_s},
        {u"x=y or x=z"_s, u"o"_s, u" or "_s},
        {u"expr()"_s, u"Expresion"_s, u"EXPR( )"_s},
        {u"x=y AND x=z"_s, u"y"_s, u" and "_s},
    };
    return entries;
}

// An order entry without its direction.
QString orderField(const QString& entry) {
    // Only an ending is cut, so the same text in the middle of a field reference stays.
    if (entry.endsWith(descendingEnding))
        return entry.chopped(descendingEnding.size());
    if (entry.endsWith(ascendingEnding))
        return entry.chopped(ascendingEnding.size());
    return entry;
}

// The date separator of a date format: its first character that is not a letter.
QChar separatorOf(const QString& format) {
    // "yyyy-mm-dd" gives "-" and "dd/mm/yyyy" gives "/". A format that is empty or all letters
    // falls through to the application's own separator.
    for (const QChar c : format)
        if (!c.isLetter())
            return c;
    return formatSettings().dateSeparator;
}

QPushButton* button(const QString& caption, QWidget* parent) {
    auto* pushButton = new QPushButton(caption, parent);
    // In a QDialog a push button is auto-default and would take Enter when focused. Turning that
    // off leaves Enter to the accept button, which is therefore made without this helper.
    pushButton->setAutoDefault(false);
    return pushButton;
}

} // namespace

QString TZQBE::typicalExpression() {
    return u"between '2024-01-01' and '2024-12-31'"_s;
}

TZQBE::TZQBE(QWidget* parent)
    : QDialog(parent), pages_(new QTabWidget(this)),
      grid_(new QbeGrid({u"DESCRIPCION"_s, u"EXPRESION QBE"_s, u"TIPO"_s, u"CAMPO"_s}, {Expression},
                        this)),
      operators_(new TZsCmbCodigo(this)), dateButton_(new TZsFecha(this)),
      orderList_(new QListWidget(this)), ascending_(new QRadioButton(u"Asc"_s, this)),
      descending_(new QRadioButton(u"Desc"_s, this)), orderButton_(button(u"&Ordenar"_s, this)),
      history_(new QListWidget(this)), newQueryButton_(button(u"&Nueva Consulta"_s, this)),
      deleteQueryButton_(button(u"&Borrar Consulta"_s, this)),
      previousQueryButton_(button(u"Ant&erior Consulta"_s, this)),
      nextQueryButton_(button(u"&Siguiente Consulta"_s, this)),
      contractSwitch_(new QCheckBox(u"Realizar &Filtros"_s, this)),
      contractGrid_(
          new QbeGrid({u"DESCRIPCION"_s, u"EXPRESION QBE"_s, u"CAMPO"_s}, {FilterValue}, this)),
      employeeSwitch_(new QCheckBox(u"Realizar &Filtros"_s, this)),
      employeeGrid_(
          new QbeGrid({u"DESCRIPCION"_s, u"EXPRESION QBE"_s, u"CAMPO"_s}, {FilterValue}, this)),
      clearButton_(button(u"&Limpiar"_s, this)),
      acceptButton_(new QPushButton(u"&Aceptar"_s, this)),
      cancelButton_(button(u"Cancela&r"_s, this)) {
    setObjectName(u"ZQBE"_s);
    setWindowTitle(u"ZUVERA QBE - Query by Example Ver 25.0.1.51"_s);
    setSizeGripEnabled(true);

    grid_->setObjectName(u"StringGrid1"_s);
    grid_->setColumnSamples({{}, typicalExpression(), {}, {}}, Expression);
    for (auto* filterGrid : {contractGrid_, employeeGrid_})
        filterGrid->setColumnSamples({{}, typicalExpression(), {}}, FilterValue);
    contractGrid_->setObjectName(u"SGAdicContr"_s);
    employeeGrid_->setObjectName(u"SGAdicEmple"_s);
    contractSwitch_->setObjectName(u"CBAdicContr"_s);
    employeeSwitch_->setObjectName(u"CBAdicEmple"_s);

    operators_->setObjectName(u"KsCmbCodigo1"_s);
    QStringList codes;
    for (const OperatorEntry& entry : operatorEntries()) {
        operators_->addItem(entry.form + u"    "_s + entry.name);
        codes.append(entry.code);
    }
    operators_->setCodigos(codes);
    // Nothing is chosen at first, so the list does not suggest an operator that no cell holds.
    operators_->setCurrentIndex(-1);
    operators_->setMaxVisibleItems(static_cast<int>(codes.size()));
    operators_->setToolTip(u"Operador"_s);
    dateButton_->setObjectName(u"KsFchQBE"_s);
    dateButton_->setToolTip(u"Fecha"_s);
    dateButton_->setFocusPolicy(Qt::StrongFocus);
    orderList_->setObjectName(u"ListBoxO"_s);
    ascending_->setChecked(true);
    history_->setObjectName(u"LstVwConsulta"_s);
    // The boxes are appended in the order of qbeStatusRows(); statusBox, fillFilters and accept
    // find a box by that index alone.
    for (const QbeStatusRow& status : qbeStatusRows()) {
        auto* box = new QCheckBox(status.label, this);
        box->setObjectName(u"CBIndActi"_s + status.letter);
        statusBoxes_.append(box);
    }
    acceptButton_->setDefault(true);

    layOut();

    // activated comes only from the user's choice, and comes again when the same operator is
    // picked twice, which a change of index would not report.
    connect(operators_, &QComboBox::activated, this, &TZQBE::writeOperator);
    dateButton_->OnClick = [this](TZsFecha&) { writeChosenDate(); };
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &TZQBE::cellDoubleClicked);
    // The date pattern is a hint, shown muted until something is typed over it.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Setting the foreground raises itemChanged once more; the second pass sets an equal
        // brush, which Qt ignores, and so the chain ends.
        if (item->column() == Expression)
            item->setForeground(isDatePattern(item->text())
                                    ? palette().brush(QPalette::PlaceholderText)
                                    : QBrush());
    });
    // An operator can be replaced only while the user stays on the cell it was written to.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { operatorRow_ = -1; });
    connect(orderButton_, &QPushButton::clicked, this, &TZQBE::addOrderEntry);
    // The two buttons exclude each other, so watching one of them catches a change in either
    // direction.
    connect(ascending_, &QRadioButton::toggled, this, &TZQBE::rewriteOrderDirection);
    // Selecting an entry makes the buttons show its direction. If that toggles them,
    // rewriteOrderDirection runs on the same entry and writes the direction it already has.
    connect(orderList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            (orderList_->item(row)->text().endsWith(descendingEnding) ? descending_ : ascending_)
                ->setChecked(true);
    });
    connect(clearButton_, &QPushButton::clicked, this, &TZQBE::clearQuery);
    connect(history_, &QListWidget::currentRowChanged, this, &TZQBE::loadQuery);
    connect(newQueryButton_, &QPushButton::clicked, this, &TZQBE::saveNewQuery);
    connect(deleteQueryButton_, &QPushButton::clicked, this, &TZQBE::deleteQuery);
    connect(previousQueryButton_, &QPushButton::clicked, this, [this] { moveInHistory(-1); });
    connect(nextQueryButton_, &QPushButton::clicked, this, [this] { moveInHistory(1); });
    connect(acceptButton_, &QPushButton::clicked, this, &TZQBE::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &TZQBE::reject);

    // Delete takes the selected entry off the order list.
    orderList_->installEventFilter(this);
}

QCheckBox& TZQBE::statusBox(QChar letter) const {
    const QList<QbeStatusRow>& rows = qbeStatusRows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].letter == letter)
            return *statusBoxes_[i];
    throw Exception(u"No status box for the letter "_s + letter);
}

// The page has no parent until addTab takes it over, unlike the optional pages, which may stay
// outside the tabs.
QWidget* TZQBE::generalPage() {
    auto* page = new QWidget;
    page->setObjectName(u"TSGeneral"_s);

    auto* operatorLabel = new QLabel(u"O&perador"_s, page);
    operatorLabel->setBuddy(operators_);
    auto* helpers = new QHBoxLayout;
    helpers->addWidget(operatorLabel);
    helpers->addWidget(operators_, 1);
    helpers->addSpacing(8);
    helpers->addWidget(new QLabel(u"Fecha"_s, page));
    helpers->addWidget(dateButton_);
    helpers->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(grid_, 1);
    left->addLayout(helpers);

    auto* order = new QGroupBox(u"Orden"_s, page);
    auto* directions = new QHBoxLayout;
    directions->addWidget(ascending_);
    directions->addWidget(descending_);
    directions->addStretch();
    directions->addWidget(orderButton_);
    auto* orderLayout = new QVBoxLayout(order);
    orderLayout->addWidget(orderList_, 1);
    orderLayout->addLayout(directions);

    auto* saved = new QGroupBox(u"Consultas guardadas"_s, page);
    auto* savedButtons = new QGridLayout;
    savedButtons->addWidget(newQueryButton_, 0, 0);
    savedButtons->addWidget(deleteQueryButton_, 0, 1);
    savedButtons->addWidget(previousQueryButton_, 1, 0);
    savedButtons->addWidget(nextQueryButton_, 1, 1);
    auto* savedLayout = new QVBoxLayout(saved);
    savedLayout->addWidget(history_, 1);
    savedLayout->addLayout(savedButtons);

    // The rows take the room; the order and the saved queries keep a narrow column.
    auto* right = new QWidget(page);
    right->setFixedWidth(300);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(order, 1);
    rightLayout->addWidget(saved, 1);

    auto* layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addWidget(right);
    return page;
}

QWidget* TZQBE::filterPage(QCheckBox* filterSwitch, QbeGrid* grid) {
    // Owned by the dialog, and shown only once it is one of the dialog's pages.
    auto* page = new QWidget(this);
    page->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(filterSwitch);
    layout->addWidget(grid, 1);
    return page;
}

QWidget* TZQBE::statusPage() {
    auto* page = new QWidget(this);
    page->hide();
    page->setObjectName(u"TSConsulta"_s);
    auto* box = new QGroupBox(u"Indicador"_s, page);
    box->setObjectName(u"GBIndi"_s);
    auto* boxLayout = new QVBoxLayout(box);
    for (QCheckBox* status : statusBoxes_)
        boxLayout->addWidget(status);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(box, 0, Qt::AlignTop);
    layout->addStretch();
    return page;
}

// Needs the status boxes to exist already, because they are placed on their page and joined to the
// tab order here. The tab order comes last, since Qt can link two widgets only when they are in
// the same window.
void TZQBE::layOut() {
    pages_->addTab(generalPage(), u"&General"_s);
    contractPage_ = filterPage(contractSwitch_, contractGrid_);
    contractPage_->setObjectName(u"TSContratos"_s);
    employeePage_ = filterPage(employeeSwitch_, employeeGrid_);
    employeePage_->setObjectName(u"TbsEmpleado"_s);
    statusPage_ = statusPage();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clearButton_);
    buttons->addStretch();
    buttons->addWidget(acceptButton_);
    buttons->addWidget(cancelButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);

    // Reading order: the rows, their helpers, the order, the saved queries, the dialog's buttons.
    setTabOrder(pages_, grid_);
    setTabOrder(grid_, operators_);
    setTabOrder(operators_, dateButton_);
    setTabOrder(dateButton_, orderList_);
    setTabOrder(orderList_, ascending_);
    setTabOrder(ascending_, descending_);
    setTabOrder(descending_, orderButton_);
    setTabOrder(orderButton_, history_);
    setTabOrder(history_, newQueryButton_);
    setTabOrder(newQueryButton_, deleteQueryButton_);
    setTabOrder(deleteQueryButton_, previousQueryButton_);
    setTabOrder(previousQueryButton_, nextQueryButton_);
    setTabOrder(nextQueryButton_, contractSwitch_);
    setTabOrder(contractSwitch_, contractGrid_);
    setTabOrder(contractGrid_, employeeSwitch_);
    setTabOrder(employeeSwitch_, employeeGrid_);
    QWidget* previous = employeeGrid_;
    for (QCheckBox* status : statusBoxes_) {
        setTabOrder(previous, status);
        previous = status;
    }
    setTabOrder(previous, clearButton_);
    setTabOrder(clearButton_, acceptButton_);
    setTabOrder(acceptButton_, cancelButton_);
}

// The caller's entries and filters are both input and output, and a cancelled dialog leaves them
// as they were. The condition is emptied at the start, so that a cancelled run does not leave the
// text of an earlier one.
bool TZQBE::Execute(const QbeDialogSetup& setup, QList<QbeFieldEntry>& entries,
                    QbeAdditionalFilters& filters) {
    setup_ = setup;
    entries_ = entries;
    filters_ = filters;
    consulta_.clear();
    // A count of 1 means that only the general page is there, so a second run of the same dialog
    // does not add the optional pages twice.
    if (setup_.permiteFiltro && pages_->count() == 1) {
        pages_->addTab(contractPage_, u"Con&tratos"_s);
        pages_->addTab(employeePage_, u"Bio&data"_s);
        pages_->addTab(statusPage_, u"&Consultas"_s);
    }
    fillGrid();
    fillFilters();
    fillHistory();
    if (const QScreen* screen = this->screen())
        fitInto(screen->availableGeometry());
    grid_->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    entries = entries_;
    filters = filters_;
    return true;
}

void TZQBE::fitInto(const QRect& room) {
    // The limit of the screen is applied last and wins over the minimum: in a room 1000 pixels
    // high the dialog is at most 950 high. The move below uses the new size, so it must follow the
    // resize.
    resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(room.size() * 19 / 20));
    move(room.center() - rect().center());
}

void TZQBE::fillGrid() {
    QList<QStringList> rows;
    for (const QbeFieldEntry& entry : entries_)
        rows.append({entry.label, QString(), QString(entry.type), entry.reference});
    // The expressions go in as a second step because setExpressionAt reads the type cell of the
    // row to decide whether to show the date pattern.
    grid_->setRows(rows);
    for (int row = 0; row < entries_.size(); ++row)
        setExpressionAt(row, entries_[row].expression);
    // The order is not part of the entries, so each run starts without one.
    setOrderEntries({});
}

void TZQBE::fillFilters() {
    // The rows come from the fixed list, so a value for a column outside it is not shown. If a
    // column occurs twice among the values, the last one counts.
    const auto fill = [](QbeGrid& grid, const QList<QbeFilterRow>& rows,
                         const QList<QbeColumnFilter>& values) {
        QList<QStringList> cells;
        for (const QbeFilterRow& row : rows) {
            QString value;
            for (const QbeColumnFilter& filter : values)
                if (filter.column == row.column)
                    value = filter.value;
            cells.append({row.label, value, row.column});
        }
        grid.setRows(cells);
    };
    fill(*contractGrid_, qbeContractFilterRows(), filters_.values.contract);
    fill(*employeeGrid_, qbeEmployeeFilterRows(), filters_.values.employee);
    contractSwitch_->setChecked(filters_.contractsOn);
    employeeSwitch_->setChecked(filters_.employeesOn);
    const QList<QbeStatusRow>& statuses = qbeStatusRows();
    for (qsizetype i = 0; i < statuses.size(); ++i)
        statusBoxes_[i]->setChecked(filters_.values.statusLetters.contains(statuses[i].letter));
}

// Takes everything but the expression from entries_, which keeps labels, types and references out
// of reach of edits in the grid.
QList<QbeFieldEntry> TZQBE::gridEntries() const {
    QList<QbeFieldEntry> entries = entries_;
    for (int row = 0; row < entries.size(); ++row)
        entries[row].expression = expressionAt(row);
    return entries;
}

// Rows left blank, or holding only spaces, give no filter; the column name comes from the grid's
// last column.
QList<QbeColumnFilter> TZQBE::filterValues(const QbeGrid& grid) const {
    QList<QbeColumnFilter> values;
    for (int row = 0; row < grid.rowCount(); ++row) {
        const QString value = grid.text(row, FilterValue).trimmed();
        if (!value.isEmpty())
            values.append({grid.text(row, FilterColumnName), value});
    }
    return values;
}

QStringList TZQBE::orderEntries() const {
    QStringList entries;
    for (int row = 0; row < orderList_->count(); ++row)
        entries.append(orderList_->item(row)->text());
    return entries;
}

void TZQBE::setOrderEntries(const QStringList& entries) {
    orderList_->clear();
    orderList_->addItems(entries);
}

// Open cell editors are closed first, as their text is not in the grid until then. All results
// must be stored before QDialog::accept, which ends the exec call Execute is waiting in.
void TZQBE::accept() {
    for (QbeGrid* grid : {grid_, contractGrid_, employeeGrid_})
        grid->finishEditing();
    entries_ = gridEntries();

    // A filter switched on over an empty page filters nothing: it goes off.
    filters_.values.contract = filterValues(*contractGrid_);
    // The values are stored even when the switch is off, so a caller that passes them back gets
    // them shown again on the next run.
    filters_.values.employee = filterValues(*employeeGrid_);
    filters_.contractsOn = contractSwitch_->isChecked() && !filters_.values.contract.isEmpty();
    filters_.employeesOn = employeeSwitch_->isChecked() && !filters_.values.employee.isEmpty();
    filters_.values.statusLetters.clear();
    // Without permission for extra filters the letters stay empty and both switches are forced
    // off, whatever the boxes hold.
    if (setup_.permiteFiltro) {
        const QList<QbeStatusRow>& statuses = qbeStatusRows();
        for (qsizetype i = 0; i < statuses.size(); ++i)
            if (statusBoxes_[i]->isChecked())
                filters_.values.statusLetters += statuses[i].letter;
    } else {
        filters_.contractsOn = filters_.employeesOn = false;
    }

    const QbeConditionOptions options{setup_.prefix, setup_.openingWhere, setup_.dateFormat,
                                      separatorOf(setup_.dateFormat)};
    consulta_ = qbeCondition(entries_, orderEntries(), options);
    QDialog::accept();
}

int TZQBE::currentRow() const {
    return grid_->currentRow();
}

// With the format "dd/mm/yyyy" a cell holding " DD/MM/YYYY " is still the hint, while "01/02/2024"
// is a value. An empty format matches nothing, or every blank cell would count as a hint.
bool TZQBE::isDatePattern(const QString& text) const {
    return !setup_.dateFormat.isEmpty() &&
           text.trimmed().compare(setup_.dateFormat, Qt::CaseInsensitive) == 0;
}

// The hint reads as empty, so it never reaches the condition or a saved query. Read expressions
// through this method, not straight from the grid.
QString TZQBE::expressionAt(int row) const {
    const QString text = grid_->text(row, Expression);
    return isDatePattern(text) ? QString() : text;
}

void TZQBE::setExpressionAt(int row, const QString& expression) {
    // An empty date row shows the pattern to type; typing over it replaces it.
    const bool dateRow = grid_->text(row, Type) == u"D"_s;
    grid_->setText(row, Expression,
                   dateRow && expression.isEmpty() ? setup_.dateFormat : expression);
}

// Appends the operator to the current cell, or swaps it for the one just written. Choosing "=" and
// then ">" on an empty cell leaves ">"; if "5" was typed in between, the cell no longer ends with
// "=" and becomes "=5>".
void TZQBE::writeOperator(int index) {
    const int row = currentRow();
    const QString code = operators_->Codigos().Lines().value(index);
    if (row < 0 || code.isEmpty())
        return;
    // The editor must close before the cell is read, or its text would be missed here and could
    // later overwrite the operator.
    grid_->finishEditing();
    QString expression = expressionAt(row);
    if (row == operatorRow_ && expression.endsWith(operatorWritten_))
        expression.chop(operatorWritten_.size());
    setExpressionAt(row, expression + code);
    operatorRow_ = row;
    operatorWritten_ = code;
}

// An empty cell gets the bare date, while a cell with text gets a space and the date as qbeQuoted
// writes it. The second form allows a range to be built by choosing an operator and then a date.
void TZQBE::writeChosenDate() {
    const int row = currentRow();
    if (row < 0 || dateButton_->Fecha() == UnknownDateText)
        return;
    const auto chosen = TryStrToDate(dateButton_->Fecha());
    if (!chosen)
        return;
    const QString format =
        setup_.dateFormat.isEmpty() ? formatSettings().shortDateFormat : setup_.dateFormat;
    const QString date = FormatDateTime(format, *chosen);
    const QString expression = expressionAt(row).trimmed();
    setExpressionAt(row, expression.isEmpty() ? date : expression + u' ' + qbeQuoted(date));
    // The cell now ends with a date, so the next operator is added and not swapped for the last
    // one.
    operatorRow_ = -1;
}

// On the expression this appends the row's own field reference; on the type cell of a date row it
// stands for a click on the date button.
void TZQBE::cellDoubleClicked(int row, int column) {
    if (column == Expression) {
        setExpressionAt(row, expressionAt(row) + grid_->text(row, Reference));
    } else if (column == Type && grid_->text(row, Type) == u"D"_s) {
        dateButton_->click();
    }
}

// A field can be in the order only once, whatever its direction. If "F - DESC" is listed and F is
// added again, that entry is selected instead, and the buttons turn to its direction.
void TZQBE::addOrderEntry() {
    const int row = currentRow();
    if (row < 0)
        return;
    const QString field = grid_->text(row, Reference);
    for (int i = 0; i < orderList_->count(); ++i) {
        if (orderField(orderList_->item(i)->text()) == field) {
            orderList_->setCurrentRow(i);
            return;
        }
    }
    orderList_->addItem(field + (descending_->isChecked() ? descendingEnding : ascendingEnding));
    // Nothing selected, so that choosing the direction of the next entry rewrites no other.
    orderList_->setCurrentRow(-1);
}

// Does nothing without a selected entry; the buttons then only set the direction for the next one
// added.
void TZQBE::rewriteOrderDirection() {
    QListWidgetItem* item = orderList_->currentItem();
    if (item == nullptr)
        return;
    item->setText(orderField(item->text()) +
                  (descending_->isChecked() ? descendingEnding : ascendingEnding));
}

// Clears the expressions and the order only: the filter pages, the status boxes and the saved
// queries stay. Date rows get their pattern back.
void TZQBE::clearQuery() {
    grid_->finishEditing();
    for (int row = 0; row < grid_->rowCount(); ++row)
        setExpressionAt(row, QString());
    setOrderEntries({});
    operatorRow_ = -1;
}

bool TZQBE::eventFilter(QObject* watched, QEvent* event) {
    if (watched == orderList_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // With no current row takeItem returns null, and deleting null does nothing.
        delete orderList_->takeItem(orderList_->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TZQBE::fillHistory() {
    // Filling the list could otherwise move its current row and load a saved query over the
    // expressions the caller passed in.
    const QSignalBlocker quiet(history_);
    history_->clear();
    history_->addItems(qbeQueryNames(setup_.queryFolder));
    history_->setCurrentRow(-1);
}

void TZQBE::loadQuery(int historyRow) {
    // The row is -1 when the selection is cleared, which must leave the grid as it is.
    if (historyRow < 0)
        return;
    grid_->finishEditing();
    const QString name = history_->item(historyRow)->text();
    // The query is read into a copy and shown in the grid; entries_ itself changes only in accept,
    // so cancelling discards a loaded query.
    QList<QbeFieldEntry> entries = entries_;
    QStringList order;
    readQbeQuery(qbeQueryFileName(setup_.queryFolder, name), entries, order);
    for (int row = 0; row < entries.size(); ++row)
        setExpressionAt(row, entries[row].expression);
    setOrderEntries(order);
    operatorRow_ = -1;
}

void TZQBE::saveNewQuery() {
    grid_->finishEditing();
    QStringList names;
    for (int row = 0; row < history_->count(); ++row)
        names.append(history_->item(row)->text());
    // The folder is read again because it may hold queries added since the list was filled, and
    // the new name has to differ from those too.
    names += qbeQueryNames(setup_.queryFolder);
    const QString name = nextQbeQueryName(names);
    try {
        writeQbeQuery(qbeQueryFileName(setup_.queryFolder, name), gridEntries(), orderEntries());
    } catch (const Exception& error) {
        dialogs().ShowMessage(error.message());
        return;
    }
    // The new query is already what the grid shows, so selecting it must not load it again. When
    // writing fails, the return above leaves the list unchanged.
    const QSignalBlocker quiet(history_);
    history_->addItem(name);
    history_->setCurrentRow(history_->count() - 1);
}

void TZQBE::deleteQuery() {
    const int row = history_->currentRow();
    if (row < 0)
        return;
    const QString fileName = qbeQueryFileName(setup_.queryFolder, history_->item(row)->text());
    // A file that is already gone counts as deleted and its entry is removed; the entry stays only
    // while the file still exists.
    if (!QFile::remove(fileName) && QFile::exists(fileName))
        return;
    // Taking an item out makes a neighbour current, which without the blocker would load that
    // query over the grid.
    const QSignalBlocker quiet(history_);
    delete history_->takeItem(row);
    history_->setCurrentRow(-1);
}

// With three queries and none selected, a step of 1 goes to row 0 and a step of -1 to row 2. At
// either end the selection stays, without wrapping round. The change of row itself triggers
// loadQuery.
void TZQBE::moveInHistory(int step) {
    if (history_->count() == 0)
        return;
    const int row = history_->currentRow() < 0 ? (step > 0 ? 0 : history_->count() - 1)
                                               : history_->currentRow() + step;
    if (row >= 0 && row < history_->count())
        history_->setCurrentRow(row);
}

} // namespace cnm
