/*
 * Keeps a row of tool buttons in step with the dataset behind a data link and turns presses into
 * dataset calls. The link's notifications and setDataSource lead to updateButtons, which works out
 * afresh which buttons are enabled. A press goes to BtnClick, which checks the button once more
 * and hands over to run inside reportErrors. The table buttonTexts and the array buttons_ share
 * one numbering, so a position found in one is valid in the other. Visibility is separate: rights
 * hide buttons, the dataset's state disables them.
 */
#include "components/ZNavegador.h"

#include "components/NavigatorGlyphs.h"
#include "platform/ClientDataSet.h"
#include "platform/DataSource.h"
#include "platform/Dialogs.h"
#include "platform/ui/ReportErrors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace cnm {
namespace {

// One row of the table; both texts are UTF-8 and are read with fromUtf8, which keeps the accent of
// "Último".
struct ButtonText {
    NavigateButton button;
    const char* name;
    const char* hint;
};

// The suite's names and hints, in button order.
constexpr std::array<ButtonText, TZNavegador::buttonCount> buttonTexts = {{
    {NavigateButton::First, "PRIMERO", "Primer Registro"},
    {NavigateButton::Prior, "ANTERIOR", "Anterior"},
    {NavigateButton::Next, "PROXIMO", "Siguiente"},
    {NavigateButton::Last, "ULTIMO", "Último Registro"},
    {NavigateButton::Insert, "INSERTAR", "Insertar"},
    {NavigateButton::Delete, "BORRAR", "Borrar"},
    {NavigateButton::Edit, "EDITAR", "Editar"},
    {NavigateButton::Post, "APLICAR", "Aplicar"},
    {NavigateButton::Cancel, "CANCELAR", "Cancelar"},
    {NavigateButton::Refresh, "REFRESCAR", "Refrescar"},
    {NavigateButton::ApplyUpdates, "APLICAR CAMBIOS", "Aplicar Cambios"},
    {NavigateButton::CancelUpdates, "CANCELAR CAMBIOS", "Cancelar Cambios"},
}};

const QString deleteQuestion = QStringLiteral("¿Borrar registro?");

// The twelve low bits, 0x001 to 0x800; a further button would need a wider mask.
constexpr NavigateButtons allButtons = NavigateButtons::fromInt(0xFFF);
constexpr NavigateButtons movingButtons =
    NavigateButton::First | NavigateButton::Prior | NavigateButton::Next | NavigateButton::Last;
constexpr NavigateButtons changingButtons = NavigateButton::Post | NavigateButton::Cancel |
                                            NavigateButton::ApplyUpdates |
                                            NavigateButton::CancelUpdates;

// The flags are bits, not indexes, so the row is searched for: Edit is 0x040 but stands at
// position 6. A value without a row gives 0, which keeps the result usable as an index.
int positionOf(NavigateButton button) {
    for (int position = 0; position < TZNavegador::buttonCount; ++position) {
        if (buttonTexts[position].button == button) {
            return position;
        }
    }
    return 0;
}

// A client dataset that reads its rows from a provider, and so can read them again.
ClientDataSet* providerDataSet(DataSet& dataSet) {
    // The null result also drives updateButtons, which then disables Refresh and ApplyUpdates; run
    // counts on that when it dereferences the pointer.
    auto* client = dynamic_cast<ClientDataSet*>(&dataSet);
    return client && !client->ProviderName().isEmpty() && client->RemoteServer() ? client : nullptr;
}

// Reads the rows again and comes back to the record that was current, found by its key
// (by its position when the dataset has no key).
void refresh(ClientDataSet& dataSet) {
    // Refresh stays enabled while changes are pending, so the log is checked here, ahead of Close.
    if (dataSet.ChangeCount() > 0) {
        DatabaseError(QStringLiteral("Must apply updates before refreshing data"), &dataSet);
    }
    QStringList keyNames;
    QList<Variant> keyValues;
    // Names and values are gathered before Close, while the current record can still be read.
    for (const Field& field : dataSet.Fields()) {
        if (!field.isCalculated() && field.ProviderFlags().testFlag(ProviderFlag::InKey)) {
            keyNames.append(field.FieldName());
            keyValues.append(field.Value());
        }
    }
    const int position = dataSet.RecNo();
    dataSet.Close();
    dataSet.Open();
    if (keyNames.isEmpty()) {
        dataSet.setRecNo(position);
    } else if (!dataSet.IsEmpty()) {
        // A single key is passed as a plain value; two keys A and B go as "A;B" with a list of two
        // values in the same order.
        dataSet.Locate(keyNames.join(u';'),
                       keyValues.size() == 1 ? keyValues.first() : Variant(keyValues));
    }
}

} // namespace

// Tells the navigator of every change of the dataset's state and position.
class TZNavegador::Link : public DataLink {
public:
    explicit Link(TZNavegador& navigator) : navigator_(navigator) {}

protected:
    void ActiveChanged() override { navigator_.updateButtons(); }
    void DataSetChanged() override { navigator_.updateButtons(); }
    void EditingChanged() override { navigator_.updateButtons(); }

private:
    // Outlived by the navigator, which owns the link through link_.
    TZNavegador& navigator_;
};

TZNavegador::TZNavegador(QWidget* parent)
    : QWidget(parent), link_(std::make_unique<Link>(*this)), visibleButtons_(allButtons) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int position = 0; position < buttonCount; ++position) {
        const ButtonText& text = buttonTexts[position];
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromUtf8(text.name));
        button->setIcon(navigatorGlyph(text.button));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(QString::fromUtf8(text.hint));
        button->setStatusTip(QString::fromUtf8(text.hint));
        button->setAccessibleName(QString::fromUtf8(text.hint));
        // Tab reaches the buttons, but a mouse click does not take the focus from the control
        // being edited.
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        connect(button, &QToolButton::clicked, this,
                [this, which = text.button] { BtnClick(which); });
        layout->addWidget(button);
        buttons_[position] = button;
    }
    // No data source is attached yet, so every button starts disabled.
    updateButtons();
}

// Defined here because unique_ptr needs the complete Link type to destroy it.
TZNavegador::~TZNavegador() = default;

cnm::DataSource* TZNavegador::DataSource() const {
    return link_->DataSource();
}

void TZNavegador::setDataSource(cnm::DataSource* dataSource) {
    link_->setDataSource(dataSource);
    updateButtons();
}

void TZNavegador::setVisibleButtons(NavigateButtons buttons) {
    visibleButtons_ = buttons;
    for (int position = 0; position < buttonCount; ++position) {
        buttons_[position]->setVisible(buttons.testFlag(buttonTexts[position].button));
    }
}

NavigateButtons TZNavegador::buttonsDeniedBy(UserRights granted) {
    NavigateButtons hidden;
    if (!granted.testFlag(UserRight::Query)) {
        // Without querying there is no record to move to or edit.
        hidden |= movingButtons | NavigateButton::Edit;
        // Editing needs a record to be found first, so the right falls with Query. With Edit alone
        // granted, nothing is left after this line, and all buttons but Refresh end up denied.
        granted &= ~UserRights(UserRight::Edit);
    }
    if (!granted.testFlag(UserRight::Edit)) {
        hidden |= NavigateButton::Edit;
    }
    if (!granted.testFlag(UserRight::Insert)) {
        hidden |= NavigateButton::Insert;
    }
    if (!granted.testFlag(UserRight::Delete)) {
        hidden |= NavigateButton::Delete;
    }
    // Any one of the three rights keeps these buttons, since an insertion or deletion also has to
    // be posted or applied.
    if (!(granted & (UserRight::Edit | UserRight::Insert | UserRight::Delete))) {
        hidden |= changingButtons;
    }
    return hidden;
}

// Only narrows the present set: a later call with more rights brings no button back, which takes
// setVisibleButtons.
void TZNavegador::hideButtonsDeniedBy(UserRights granted) {
    setVisibleButtons(visibleButtons_ & ~buttonsDeniedBy(granted));
}

QStringList TZNavegador::Hints() const {
    QStringList hints;
    for (const ButtonText& text : buttonTexts) {
        hints.append(QString::fromUtf8(text.hint));
    }
    return hints;
}

QString TZNavegador::buttonName(NavigateButton button) {
    return QString::fromUtf8(buttonTexts[positionOf(button)].name);
}

QToolButton* TZNavegador::button(NavigateButton which) const {
    return buttons_[positionOf(which)];
}

void TZNavegador::BtnClick(NavigateButton which) {
    const QToolButton* pressed = button(which);
    cnm::DataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
    // isHidden, unlike isVisible, ignores whether the window itself is on screen, so a direct call
    // works before the form is shown.
    if (!dataSet || pressed->isHidden() || !pressed->isEnabled()) {
        return;
    }
    reportErrors([&] { run(which, *dataSet); });
    // Applying or cancelling the change log tells the data source nothing.
    updateButtons();
}

void TZNavegador::run(NavigateButton which, cnm::DataSet& dataSet) {
    switch (which) {
    case NavigateButton::First:
        dataSet.First();
        break;
    case NavigateButton::Prior:
        dataSet.Prior();
        break;
    case NavigateButton::Next:
        dataSet.Next();
        break;
    case NavigateButton::Last:
        dataSet.Last();
        break;
    case NavigateButton::Insert:
        dataSet.Insert();
        break;
    case NavigateButton::Delete:
        // With confirmDelete_ off the dialog is not opened at all.
        if (!confirmDelete_ || dialogs().Confirm(deleteQuestion)) {
            dataSet.Delete();
        }
        break;
    case NavigateButton::Edit:
        dataSet.Edit();
        break;
    case NavigateButton::Post:
        dataSet.Post();
        break;
    case NavigateButton::Cancel:
        dataSet.Cancel();
        break;
    case NavigateButton::Refresh:
        // Not null here, because BtnClick lets through enabled buttons only.
        refresh(*providerDataSet(dataSet));
        break;
    case NavigateButton::ApplyUpdates:
        providerDataSet(dataSet)->ApplyUpdates(-1);
        break;
    case NavigateButton::CancelUpdates:
        dataSet.CancelUpdates();
        break;
    }
}

// Starts from an empty set, so without an active dataset all twelve are disabled. An empty,
// modifiable dataset in Browse gets Insert but neither Delete nor Edit; pending changes without a
// provider enable CancelUpdates but not ApplyUpdates.
void TZNavegador::updateButtons() {
    cnm::DataSet* dataSet = link_->Active() ? link_->DataSet() : nullptr;
    NavigateButtons enabled;
    if (dataSet) {
        const DataSetState state = dataSet->State();
        const bool browsing = state == DataSetState::Browse;
        const bool editing = state == DataSetState::Edit || state == DataSetState::Insert;
        const bool canModify = dataSet->CanModify();
        const bool pending = dataSet->ChangeCount() > 0;
        const bool fromProvider = providerDataSet(*dataSet) != nullptr;
        // The moving buttons depend on position alone and stay usable during an edit.
        enabled.setFlag(NavigateButton::First, !dataSet->Bof());
        enabled.setFlag(NavigateButton::Prior, !dataSet->Bof());
        enabled.setFlag(NavigateButton::Next, !dataSet->Eof());
        enabled.setFlag(NavigateButton::Last, !dataSet->Eof());
        enabled.setFlag(NavigateButton::Insert, canModify && browsing);
        enabled.setFlag(NavigateButton::Delete, canModify && browsing && !dataSet->IsEmpty());
        enabled.setFlag(NavigateButton::Edit, canModify && browsing && !dataSet->IsEmpty());
        enabled.setFlag(NavigateButton::Post, editing);
        enabled.setFlag(NavigateButton::Cancel, editing);
        enabled.setFlag(NavigateButton::Refresh, browsing && fromProvider);
        enabled.setFlag(NavigateButton::ApplyUpdates, pending && fromProvider);
        enabled.setFlag(NavigateButton::CancelUpdates, pending);
    }
    for (int position = 0; position < buttonCount; ++position) {
        buttons_[position]->setEnabled(enabled.testFlag(buttonTexts[position].button));
    }
}

bool TZNavegador::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            moveFocus(key == Qt::Key_Right ? 1 : -1);
            // Swallows the key, so Qt's own arrow handling does not move the focus a second time.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TZNavegador::moveFocus(int step) {
    int position = 0;
    while (position < buttonCount && !buttons_[position]->hasFocus()) {
        ++position;
    }
    // Stops after eleven steps, short of the starting button; if no other is usable, the focus
    // stays.
    for (int tried = 1; tried < buttonCount; ++tried) {
        // Adding 144 keeps the sum positive before the remainder: from 0 a step left gives 143 %
        // 12 = 11, and from 11 a step right gives 156 % 12 = 0.
        QToolButton* candidate =
            buttons_[(position + step * tried + buttonCount * buttonCount) % buttonCount];
        if (candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace cnm
