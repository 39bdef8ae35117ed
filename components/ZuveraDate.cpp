#include "components/ZuveraDate.h"

#include "platform/FormatSettings.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>

namespace cnm {
namespace {

constexpr QSize windowSize(220, 228);
constexpr QRect calendarGeometry(8, 31, 204, 158);
constexpr QRect closeButtonGeometry(200, 4, 17, 17);
constexpr QRect acceptButtonGeometry(72, 196, 76, 25);
// The band behind "X" that names the window, which has no caption bar of its own.
constexpr int titleBandHeight = 25;
constexpr int shownCornerSize = 17;

const QColor titleBackground(47, 124, 187);
const QColor trailingDays(192, 192, 192); // silver

// A rounded rectangle as a window region; the corners are ellipses of the given size.
QRegion roundedRegion(const QRect& rect, int ellipseWidth, int ellipseHeight) {
    QPainterPath path;
    path.addRoundedRect(rect, ellipseWidth / 2.0, ellipseHeight / 2.0);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

TZuveraDate::TZuveraDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), calendar_(new QCalendarWidget(this)),
      acceptButton_(new QPushButton(this)), closeButton_(new QToolButton(this)) {
    setObjectName(QStringLiteral("ZuveraDate"));
    setWindowTitle(QStringLiteral("Zuvera Calendario"));
    setFixedSize(windowSize);
    setMask(roundedRegion(rect(), width() / 10, height() / 10));

    setUpCalendar();

    closeButton_->setObjectName(QStringLiteral("SpeedButton1"));
    closeButton_->setText(QStringLiteral("X"));
    QFont closeFont(QStringLiteral("Arial"));
    closeFont.setBold(true);
    closeButton_->setFont(closeFont);
    closeButton_->setAutoRaise(true);
    closeButton_->setFocusPolicy(Qt::NoFocus);
    closeButton_->setGeometry(closeButtonGeometry);
    QPalette closePalette = closeButton_->palette();
    closePalette.setColor(QPalette::ButtonText, Qt::white);
    closeButton_->setPalette(closePalette);
    connect(closeButton_, &QToolButton::clicked, this, &QDialog::reject);

    acceptButton_->setObjectName(QStringLiteral("BtnAceptar"));
    acceptButton_->setText(QStringLiteral("&Aceptar"));
    acceptButton_->setDefault(true);
    acceptButton_->setGeometry(acceptButtonGeometry);
    connect(acceptButton_, &QPushButton::clicked, this, &QDialog::accept);

    setTabOrder(calendar_, acceptButton_);
}

void TZuveraDate::setUpCalendar() {
    calendar_->setObjectName(QStringLiteral("MnthClndrZuvera"));
    calendar_->setGeometry(calendarGeometry);
    calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Day names of three letters do not fit columns of 29 pixels.
    calendar_->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    QFont bold = calendar_->font();
    bold.setBold(true);
    calendar_->setFont(bold);

    // The calendar paints its title in the highlight roles, the month on the base colour and
    // the days of the neighbouring months in the disabled text colour. Around the month: the
    // colours of an edit.
    const QPalette edit = palette();
    QPalette colours = calendar_->palette();
    colours.setColor(QPalette::Window, edit.color(QPalette::Base));
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, edit.color(QPalette::Text));
    colours.setColor(QPalette::Highlight, titleBackground);
    colours.setColor(QPalette::HighlightedText, Qt::white);
    colours.setColor(QPalette::Disabled, QPalette::Text, trailingDays);
    calendar_->setPalette(colours);
    // Week-ends in the text colour like every other day.
    calendar_->setWeekdayTextFormat(Qt::Saturday, QTextCharFormat());
    calendar_->setWeekdayTextFormat(Qt::Sunday, QTextCharFormat());

    // Enter and double click on a day choose it.
    connect(calendar_, &QCalendarWidget::activated, acceptButton_, &QPushButton::click);
}

QString TZuveraDate::GetDate(const QString& initialText) {
    initialText_ = initialText.left(MaxDateTextLength);
    if (exec() != QDialog::Accepted) {
        return UnknownDateText.toString();
    }
    return selectedDateText().left(MaxDateTextLength);
}

QString TZuveraDate::selectedDateText() const {
    return DateToStr(DateTime::fromDate(calendar_->selectedDate()));
}

void TZuveraDate::showEvent(QShowEvent* event) {
    setMask(roundedRegion(rect(), shownCornerSize, shownCornerSize));
    if (QScreen* shownOn = screen()) {
        move(shownOn->availableGeometry().center() - rect().center());
    }
    const std::optional<DateTime> initial = TryStrToDate(initialText_);
    const QDate date = initial ? initial->date() : QDate();
    const bool shown = date >= calendar_->minimumDate() && date <= calendar_->maximumDate();
    calendar_->setSelectedDate(shown ? date : QDate::currentDate());
    // Every show starts in the calendar, whatever had the focus when the window was last closed.
    calendar_->setFocus();
    QDialog::showEvent(event);
}

void TZuveraDate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = shownCornerSize / 2.0;
    QPainterPath window;
    window.addRoundedRect(outline, radius, radius);
    painter.fillPath(window, palette().color(QPalette::Window));

    QPainterPath band;
    band.addRect(QRectF(0, 0, width(), titleBandHeight));
    painter.fillPath(window.intersected(band), titleBackground);
    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(Qt::white);
    painter.drawText(QRect(10, 0, closeButtonGeometry.left() - 10, titleBandHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, windowTitle());

    painter.setPen(QPen(titleBackground, 1));
    painter.drawPath(window);
}

} // namespace cnm
