#include "components/ZsFecha.h"

#include "components/CalendarGlyph.h"
#include "components/ZuveraDate.h"
#include "platform/FormatSettings.h"
#include "platform/ui/ReportErrors.h"


namespace cnm {
namespace {

constexpr int buttonSide = 28;
constexpr int glyphSide = 20;

// A read-only or calculated field, or one of a read-only dataset, is never edited.
bool isWritable(const Field& field) {
    return !field.ReadOnly() && !field.isCalculated() && field.DataSet().CanModify();
}

} // namespace

TZsFecha::TZsFecha(QWidget* parent) : QToolButton(parent) {
    setIcon(calendarGlyph());
    setIconSize(QSize(glyphSide, glyphSide));
    setAutoRaise(true);
    setFixedSize(buttonSide, buttonSide);
    // Connected first, so that it runs before anything else connected to clicked.
    connect(this, &QToolButton::clicked, this, [this] { reportErrors([this] { Click(); }); });
}

void TZsFecha::Click() {
    FormatSettings& format = formatSettings();
    if (format.shortDateFormat.trimmed().isEmpty()) {
        format.shortDateFormat = QStringLiteral("dd/MM/yyyy");
    }
    { // the window is gone before the date is written
        TZuveraDate calendar(window());
        FFecha = calendar.GetDate(startingText());
    }
    if (FFecha != UnknownDateText) {
        writeToField(FFecha);
    }
    if (OnClick) {
        OnClick(*this);
    }
}

QString TZsFecha::startingText() const {
    const Field* field = boundField();
    const QString text = DataSource() ? (field ? field->DisplayText() : QString()) : FFecha;
    if (text.isEmpty() || text == UnknownDateText) {
        return DateToStr(DateTime::today());
    }
    return text;
}

void TZsFecha::writeToField(const QString& text) {
    // Looked up again: the calendar was open, and the dataset may have closed or gone.
    Field* field = boundField();
    if (!field || !isWritable(*field)) {
        return;
    }
    if (DataSource()->AutoEdit()) {
        FDataLink.Edit(); // from browsing only
    } else if (DataSource()->State() != DataSetState::Insert) {
        return;
    }
    field->setText(text);
}

Field* TZsFecha::boundField() const {
    return FDataLink.Active() ? &FDataLink.DataSet()->FieldByName(FDatField) : nullptr;
}

} // namespace cnm
