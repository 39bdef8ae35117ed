/*
 * Shows the rows of a caller's statement and copies columns of the chosen one back to the caller.
 * CapturarValores stores the call's lists, opens the statement without rows to learn its columns,
 * and runs the dialog. Showing it loads the rows, directly or through the query by example, and
 * fills the column chooser. Accepting calls BitBtnAceptarClick, which collects the values in
 * FValores and writes them to the destination dataset; CapturarValores then hands FValores on. One
 * dialog serves many calls, so each call must reset what the last one left.
 */
#include "components/Captura.h"

#include "components/LovStatement.h"
#include "components/MagnifierGlyph.h"
#include "components/QbeRun.h"
#include "components/TZSDBQbe.h"
#include "components/TZuveraDBgrid.h"
#include "components/ZNavegador.h"
#include "components/ZPField.h"
#include "components/ZsCmbCodigo.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Field.h"
#include "platform/FormatSettings.h"
#include "remote/SDCOMConnection.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace cnm {

// Must point to a dialog before MostrarListaValores is called, which uses it unchecked.
TCaptura* Captura = nullptr;

namespace {

// Lets names from the caller's lists match field names whatever their case or outer blanks: "
// cod_empl " becomes "COD_EMPL".
QString normalised(const QString& name) {
    return name.trimmed().toUpper();
}

// Expects upperName to be normalised already, since only the field's side is normalised here.
// Returns the first match, or null. The cast is needed to reach Fields() from a const dataset;
// nothing is changed through it.
Field* fieldNamed(const DataSet& dataSet, const QString& upperName) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        Field& field = const_cast<DataSet&>(dataSet).Fields()[i];
        if (normalised(field.FieldName()) == upperName)
            return &field;
    }
    return nullptr;
}

// Restores a field's tag however the assignment ends.
class TagRaised {
public:
    // While the object lives, handlers that run during the assignment see the tag 1000 higher: a
    // tag of 5 reads 1005, then 5 again.
    explicit TagRaised(Field& field) : field_(field), tag_(field.Tag()) {
        field.setTag(tag_ + 1000);
    }
    ~TagRaised() { field_.setTag(tag_); }
    TagRaised(const TagRaised&) = delete;
    TagRaised& operator=(const TagRaised&) = delete;

private:
    Field& field_;
    qint64 tag_;
};

} // namespace

// The window flags leave a title bar without a close button, so the user leaves through the
// buttons, the keyboard or a double click. The widgets belong to the dialog as children, while the
// dataset and its source are plain members, a difference the destructor has to respect.
TCaptura::TCaptura(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      cmbCampos_(new TZsCmbCodigo(this)), edtBusqueda_(new QLineEdit(this)),
      edtValor_(new QLineEdit(this)), speedButton1_(new QToolButton(this)),
      zsdbQbe1_(new TZSDBQbe(this)), dbGrid1_(new TZuveraDBgrid(this)),
      zNavegador1_(new TZNavegador(this)),
      bitBtnAceptar_(new QPushButton(QStringLiteral("&Aceptar"), this)),
      bitBtn2_(new QPushButton(QStringLiteral("&Cancelar"), this)),
      bitBtn3_(new QPushButton(QStringLiteral("A&yuda"), this)), lblVersion_(new QLabel(this)) {
    setObjectName(QStringLiteral("Captura"));
    cdsTmp_.setProviderName(QStringLiteral("DtsPTemporal"));
    // Runs on every open, as each new query opens the dataset again and the titles have to be put
    // back on its fields.
    cdsTmp_.AfterOpen = [this](DataSet&) { afterOpen(); };
    datos1_.setDataSet(&cdsTmp_);
    // Keeps Aceptar in step with the data: it can be pressed only while there is a row to take.
    datos1_.OnDataChange = [this](cnm::DataSource&, Field*) {
        bitBtnAceptar_->setEnabled(!cdsTmp_.IsEmpty());
    };

    cmbCampos_->setMaxVisibleItems(15);
    cmbCampos_->setMinimumContentsLength(20);
    speedButton1_->setIcon(magnifierGlyph(20));
    speedButton1_->setFixedSize(28, 28);
    speedButton1_->setToolTip(QStringLiteral("Busqueda por Valor"));
    zsdbQbe1_->setObjectName(QStringLiteral("ZSDBQbe1"));
    zsdbQbe1_->setText(QStringLiteral("&Query     "));
    zsdbQbe1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Lifts the button's size limits so that the layout can fit it to its caption.
    zsdbQbe1_->setMinimumSize(0, 0);
    zsdbQbe1_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    zsdbQbe1_->setFocusPolicy(Qt::StrongFocus);
    zsdbQbe1_->PermiteFiltro = false;
    zsdbQbe1_->Refrescar = true;
    zsdbQbe1_->SQLUpperCase = true;
    zsdbQbe1_->FormClassName = QStringLiteral("TCaptura");
    dbGrid1_->setColorFilaA(Qt::white);
    dbGrid1_->setColorFilaB(palette().color(QPalette::ToolTipBase));
    dbGrid1_->setColorFoco(palette().color(QPalette::Highlight));
    dbGrid1_->setDataSource(&datos1_);
    // The rows are for choosing: a double click accepts one rather than editing it.
    dbGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zNavegador1_->setVisibleButtons(NavigateButton::First | NavigateButton::Prior |
                                    NavigateButton::Next | NavigateButton::Last);
    zNavegador1_->setDataSource(&datos1_);
    bitBtnAceptar_->setDefault(true);
    bitBtnAceptar_->setAutoDefault(true);
    bitBtnAceptar_->setEnabled(false);

    auto* labelCampo = new QLabel(QStringLiteral("Ca&mpo"), this);
    labelCampo->setBuddy(cmbCampos_);
    auto* labelBusqueda = new QLabel(QStringLiteral("&Busqueda Incremental"), this);
    labelBusqueda->setBuddy(edtBusqueda_);
    auto* labelValor = new QLabel(QStringLiteral("Busqueda por &Valor"), this);
    labelValor->setBuddy(edtValor_);
    auto* search = new QGridLayout;
    search->addWidget(labelCampo, 0, 0);
    search->addWidget(labelBusqueda, 0, 1);
    search->addWidget(labelValor, 0, 2);
    search->addWidget(cmbCampos_, 1, 0);
    search->addWidget(edtBusqueda_, 1, 1);
    search->addWidget(edtValor_, 1, 2);
    search->addWidget(speedButton1_, 1, 3);
    search->setColumnStretch(1, 1);
    search->setColumnStretch(2, 1);

    lblVersion_->setObjectName(QStringLiteral("LblVersion"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(zNavegador1_);
    buttons->addWidget(zsdbQbe1_);
    buttons->addStretch();
    buttons->addWidget(lblVersion_);
    buttons->addSpacing(12);
    buttons->addWidget(bitBtnAceptar_);
    buttons->addWidget(bitBtn2_);
    buttons->addWidget(bitBtn3_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(dbGrid1_, 1);
    layout->addLayout(buttons);

    setTabOrder(cmbCampos_, edtBusqueda_);
    setTabOrder(edtBusqueda_, edtValor_);
    setTabOrder(edtValor_, speedButton1_);
    setTabOrder(speedButton1_, dbGrid1_);
    setTabOrder(dbGrid1_, zNavegador1_);
    setTabOrder(zNavegador1_, zsdbQbe1_);
    setTabOrder(zsdbQbe1_, bitBtnAceptar_);
    setTabOrder(bitBtnAceptar_, bitBtn2_);
    setTabOrder(bitBtn2_, bitBtn3_);

    // The values are copied before accept() ends exec(), because CapturarValores reads them as
    // soon as exec() returns.
    connect(bitBtnAceptar_, &QPushButton::clicked, this, [this] {
        BitBtnAceptarClick();
        accept();
    });
    connect(bitBtn2_, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal comes only from a choice by the user, so setting the index in
    // fillColumns does not trigger it.
    connect(cmbCampos_, &QComboBox::activated, this, [this] {
        edtBusqueda_->clear();
        edtValor_->clear();
    });
    // textChanged also fires for setText, which searchByValue uses to start a search.
    connect(edtBusqueda_, &QLineEdit::textChanged, this, &TCaptura::incrementalSearch);
    connect(speedButton1_, &QToolButton::clicked, this, &TCaptura::searchByValue);
    connect(dbGrid1_, &QAbstractItemView::doubleClicked, this, &TCaptura::gridDoubleClicked);
}

TCaptura::~TCaptura() {
    // The grid and the navigator are deleted by the base class after datos1_ and cdsTmp_ are gone,
    // so they must let go of the source here.
    dbGrid1_->setDataSource(nullptr);
    zNavegador1_->setDataSource(nullptr);
}

// Returns false without showing the dialog when the statement cannot be opened. Valores is
// replaced only if at least one value was collected, so after a cancel the caller keeps the
// earlier ones.
bool TCaptura::CapturarValores(SDCOMConnection* Servidor, DataSet* destination,
                               const StringList& SQL, const QString& Titulo,
                               const StringList& Titulos, StringList& Valores,
                               const StringList& Destino, const StringList& Variables) {
    // A flag left from an earlier double click would turn a cancel of this call into an
    // acceptance.
    acceptedByDoubleClick_ = false;
    FVariables.Assign(Variables.Lines());
    FValores.Clear();
    FDestino.Assign(Destino.Lines());
    FDataSet = destination;
    setWindowTitle(Titulo);

    cdsTmp_.setRemoteServer(Servidor);
    cdsTmp_.setCommandText(QString());
    baseStatement_ = SQL.Lines();
    cdsTmp_.setCommandText(baseStatement_.join(QLatin1Char('\n')));
    zsdbQbe1_->setDataSet(&cdsTmp_);
    titles_ = Titulos.Lines();
    // Whether the query by example goes on with " AND " or opens its own WHERE.
    zsdbQbe1_->Tag = lovStatementHasWhere(baseStatement_) ? 1 : 0;
    // This is a reference to the shared settings, so the default format set here stays in force
    // after the dialog closes.
    FormatSettings& formats = formatSettings();
    if (formats.shortDateFormat.trimmed().isEmpty())
        formats.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    zsdbQbe1_->FormatoFecha = formats.shortDateFormat;
    zsdbQbe1_->Refrescar = true;
    zsdbQbe1_->Inicializar(false);
    bitBtnAceptar_->setEnabled(false);
    try {
        // Opened before exec() so that a faulty statement is reported instead of showing an empty
        // dialog.
        openColumnsOnly();
    } catch (const Exception& error) {
        dialogs().ShowMessage(error.message());
        return false;
    }

    dbGrid1_->setEnabled(true);
    // A double click closes the dialog through reject(), so exec() alone would report it as
    // cancelled.
    const bool accepted = exec() == QDialog::Accepted || acceptedByDoubleClick_;
    if (FValores.Count() > 0)
        Valores.Assign(FValores.Lines());
    cdsTmp_.Close();
    return accepted;
}

// Loads the data before the base class handles the event, so the columns are known when the window
// is sized.
void TCaptura::showEvent(QShowEvent* event) {
    zsdbQbe1_->setAutoRaise(false);
    // The version text follows the current date, not the build: in 2024 it reads "Versión 24.0
    // 2024".
    const QDate today = QDate::currentDate();
    lblVersion_->setText(QStringLiteral("Versión ") + today.toString(QStringLiteral("yy")) +
                         QStringLiteral(".0 ") + today.toString(QStringLiteral("yyyy")));
    if (FBoAbrir)
        openRows();
    else
        zsdbQbe1_->click(); // the query by example's dialog, then its query
    // A failed query may leave the dataset closed, so Active() is tested before asking for rows.
    bitBtnAceptar_->setEnabled(cdsTmp_.Active() && !cdsTmp_.IsEmpty());
    fillColumns();
    QDialog::showEvent(event);
    // Fits the columns, within the screen's room.
    if (const QScreen* screen = this->screen()) {
        // Bounding comes last, so on a small screen the available room wins over the 721 by 409
        // minimum. With 1920 by 1040 available, the limit is 1728 by 936.
        const QSize room = screen->availableGeometry().size() * 9 / 10;
        resize(sizeHint().expandedTo(QSize(721, 409)).boundedTo(room));
        move(screen->availableGeometry().center() - rect().center());
    }
    edtBusqueda_->setFocus();
}

// The columns of the statement and no row, for the grid, the column chooser and the query by
// example's fields. The statement itself is kept as the base of every later query.
void TCaptura::openColumnsOnly() {
    runQbeStatement(cdsTmp_, zsdbQbe1_->SQLOrig(), lovStructureOnlyStatement(baseStatement_),
                    nullptr);
}

// Reports a failed query here because it is called from showEvent, and Qt does not support
// exceptions that leave an event handler. The dialog stays open.
void TCaptura::openRows() {
    try {
        zsdbQbe1_->Kquery(QString());
    } catch (const Exception& error) {
        dialogs().ShowMessage(error.message());
    }
}

// Titles are matched to columns by position, so their number must be equal: three titles for four
// columns give the message and no label is set. An empty list is allowed and leaves the fields'
// own labels.
void TCaptura::afterOpen() {
    if (!titles_.isEmpty() && titles_.size() != cdsTmp_.FieldCount()) {
        dialogs().ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else {
        for (int i = 0; i < titles_.size(); ++i)
            cdsTmp_.Fields()[i].setDisplayLabel(titles_[i]);
    }
}

// Keeps codes and items in the same order, so that the selected entry leads back to its field
// name. value(i) yields an empty string past the end of the titles, and the field name is then
// shown instead.
void TCaptura::fillColumns() {
    cmbCampos_->Codigos().Clear();
    cmbCampos_->clear();
    QStringList codes;
    for (int i = 0; i < cdsTmp_.FieldCount(); ++i) {
        const QString name = cdsTmp_.Fields()[i].FieldName();
        codes.append(name);
        const QString title = titles_.value(i);
        cmbCampos_->addItem(title.isEmpty() ? name : title);
    }
    cmbCampos_->setCodigos(codes);
    cmbCampos_->setCurrentIndex(codes.isEmpty() ? -1 : 0);
    edtBusqueda_->clear();
    edtValor_->clear();
}

// Moves to the first row whose chosen column starts with the text. The text is first converted to
// the type of the current row's value; if that value is null it stays a string. On a numeric
// column, typing "12" and then a letter that the conversion refuses brings "12" back.
void TCaptura::incrementalSearch(const QString& text) {
    // Ignores the change signal that setText below raises while the old text is put back.
    if (revertingSearch_)
        return;
    if (text.isEmpty()) {
        lastSearchText_.clear();
        return;
    }
    Field* field = cdsTmp_.FindField(cmbCampos_->selectedCode());
    if (field == nullptr || cdsTmp_.IsEmpty())
        return;
    Variant key(text);
    const quint16 type = field->Value().type();
    try {
        if (!field->IsNull())
            key = key.convertTo(type);
    } catch (const EVariantTypeCastError&) {
        // Refused silently: the text the search last accepted comes back.
        revertingSearch_ = true;
        edtBusqueda_->setText(lastSearchText_);
        revertingSearch_ = false;
        edtValor_->clear();
        return;
    }
    // Recorded before the search, so a text counts as accepted even if no row matches it.
    lastSearchText_ = text;
    cdsTmp_.Locate(field->FieldName(), key,
                   LocateOptions(LocateOption::CaseInsensitive) | LocateOption::PartialKey);
}

// Searches by passing the value through the incremental box, whose change signal does the work.
// The box's present text is saved first, so a value that cannot be converted gives way to it.
void TCaptura::searchByValue() {
    lastSearchText_ = edtBusqueda_->text();
    edtBusqueda_->setText(edtValor_->text());
}

// Pairs line i of the variables with line i of the destinations and copies the current row's
// column into that field. It stops at the first error, and the values and fields already copied
// stay. Without a destination dataset it only collects values.
void TCaptura::BitBtnAceptarClick() {
    FValores.Clear();
    QStringList variables = FVariables.Lines();
    QStringList destinations = FDestino.Lines();
    // Called once after the loop, so names cleaned up before an early stop are kept as well.
    const auto keepNormalised = [&] {
        FVariables.Assign(variables);
        FDestino.Assign(destinations);
    };
    for (int i = 0; i < variables.size(); ++i) {
        const QString line = QString::number(i + 1);
        const QString name = normalised(variables[i]);
        if (name.isEmpty()) {
            dialogs().ShowMessage(QStringLiteral("[Error en VARIABLES][Linea (") + line +
                                  QStringLiteral(") vacia ]"));
            break;
        }
        variables[i] = name;
        Field* source = fieldNamed(cdsTmp_, name);
        if (FDataSet != nullptr && source == nullptr) {
            dialogs().ShowMessage(QStringLiteral("[Error en VARIABLES][no existe variable <") +
                                  name + QStringLiteral("> en Query ]"));
            break;
        }
        if (source == nullptr)
            break;
        // Added before the destination is examined, so the value reaches the caller even when its
        // field cannot be written.
        FValores.Add(source->AsString());
        if (FDataSet == nullptr)
            continue;
        const QString target = normalised(destinations.value(i));
        if (target.isEmpty()) {
            dialogs().ShowMessage(QStringLiteral("[Error en DESTINO][Linea (") + line +
                                  QStringLiteral(") vacia ]"));
            break;
        }
        if (i < destinations.size())
            destinations[i] = target;
        // Fields can be written only while the record is being edited or inserted. In any other
        // state the values are still collected.
        const DataSetState state = FDataSet->State();
        if (state != DataSetState::Edit && state != DataSetState::Insert)
            continue;
        // Gives the button its look-up value from the same row. A look-up field missing from the
        // query is reported, but the copying goes on.
        if (currentButton != nullptr) {
            const QString lookUp = currentButton->LookUpField.trimmed();
            if (lookUp.isEmpty()) {
                currentButton->LookUpValue.clear();
            } else if (Field* found = cdsTmp_.FindField(lookUp)) {
                currentButton->LookUpValue = found->AsString();
            } else {
                dialogs().ShowMessage(QStringLiteral(" Error de parametrización de componente [") +
                                      currentButton->objectName() +
                                      QStringLiteral("] campo LookUpField [") +
                                      currentButton->LookUpField +
                                      QStringLiteral("] no encontrado en query de consulta "));
            }
        }
        try {
            Field& destination = FDataSet->FieldByName(target);
            // The tag is restored as the try block is left, so before a handler shows its message.
            const TagRaised raised(destination);
            destination.setAsString(source->AsString());
        } catch (const Exception& error) {
            dialogs().ShowMessage(error.message());
            break;
        }
    }
    keepNormalised();
}

// Copies the values first, then closes through reject() with the flag set, which CapturarValores
// counts as accepted.
void TCaptura::gridDoubleClicked() {
    if (cdsTmp_.IsEmpty())
        return;
    BitBtnAceptarClick();
    acceptedByDoubleClick_ = true;
    reject();
}

// A Tag of 0 runs the statement at once; any other value starts with the query by example. Both
// members are set before the call because showEvent and the copying read them while the dialog
// runs.
bool MostrarListaValores(TZPField& button) {
    Captura->FBoAbrir = button.Tag == 0;
    Captura->currentButton = &button;
    return Captura->CapturarValores(button.Servidor, button.DataSet, button.SQL(), button.Titulo,
                                    button.Titulos(), button.Valores(), button.Destino(),
                                    button.Variables());
}

} // namespace cnm
