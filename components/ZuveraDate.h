#pragma once

#include <QDialog>
#include <QString>
#include <QStringView>

class QCalendarWidget;
class QPushButton;
class QToolButton;

namespace cnm {

// What GetDate gives back when the user closed the calendar without choosing.
inline constexpr QStringView UnknownDateText = u"Unknown";

// The borderless, round-cornered calendar window of the date picker, centred on the screen.
// Double click or Enter on the calendar and "&Aceptar" choose the date; "X" and Escape cancel.
class TZuveraDate : public QDialog {
public:
    static constexpr int MaxDateTextLength = 255;

    explicit TZuveraDate(QWidget* parent = nullptr);

    // Shows the calendar modally, opened on the date of `initialText` (today when it is not a
    // date in the short date format), and returns the chosen date in the short date format, or
    // UnknownDateText when cancelled.
    QString GetDate(const QString& initialText);

    QCalendarWidget& MnthClndrZuvera() const { return *calendar_; }
    QPushButton& BtnAceptar() const { return *acceptButton_; }
    QToolButton& SpeedButton1() const { return *closeButton_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setUpCalendar();
    QString selectedDateText() const;

    QCalendarWidget* calendar_;
    QPushButton* acceptButton_;
    QToolButton* closeButton_;
    QString initialText_;
};

} // namespace cnm
