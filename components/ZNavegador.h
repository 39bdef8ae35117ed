#pragma once

#include <QFlags>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QToolButton;

namespace cnm {

class DataSource;
class DataSet;

// The navigator's buttons, in the order they are shown.
enum class NavigateButton : quint16 {
    First = 0x001,
    Prior = 0x002,
    Next = 0x004,
    Last = 0x008,
    Insert = 0x010,
    Delete = 0x020,
    Edit = 0x040,
    Post = 0x080,
    Cancel = 0x100,
    Refresh = 0x200,
    ApplyUpdates = 0x400,
    CancelUpdates = 0x800,
};
Q_DECLARE_FLAGS(NavigateButtons, NavigateButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(NavigateButtons)

// What the user may do with the records of a form.
enum class UserRight : quint8 { Edit = 0x1, Insert = 0x2, Delete = 0x4, Query = 0x8 };
Q_DECLARE_FLAGS(UserRights, UserRight)
Q_DECLARE_OPERATORS_FOR_FLAGS(UserRights)

// The suite's record navigator: twelve buttons over the dataset of a data source, each with
// its glyph and the suite's hint as tool tip. A button is enabled only when its command makes
// sense in the dataset's state; everything is disabled without an open dataset. Errors of a
// command are shown through the dialogs.
class TZNavegador : public QWidget {
public:
    static constexpr int buttonCount = 12;

    explicit TZNavegador(QWidget* parent = nullptr);
    ~TZNavegador() override;

    cnm::DataSource* DataSource() const;
    void setDataSource(cnm::DataSource* dataSource);

    NavigateButtons VisibleButtons() const { return visibleButtons_; }
    void setVisibleButtons(NavigateButtons buttons);
    // The buttons of what the user may not do: edit, insert and delete by their rights;
    // without the query right the moving buttons and the edit button; and the post, cancel and
    // change-log buttons when nothing may be changed at all.
    static NavigateButtons buttonsDeniedBy(UserRights granted);
    // Hides the buttons buttonsDeniedBy names.
    void hideButtonsDeniedBy(UserRights granted);

    // Whether delete asks first (yes by default).
    bool ConfirmDelete() const { return confirmDelete_; }
    void setConfirmDelete(bool confirm) { confirmDelete_ = confirm; }

    // The suite's hints of the buttons, in button order; a form cannot replace them.
    QStringList Hints() const;
    // The suite's name of a button ("PRIMERO" …).
    static QString buttonName(NavigateButton button);
    QToolButton* button(NavigateButton which) const;

    // Runs a button's command as a press does, when the button is shown and enabled.
    void BtnClick(NavigateButton which);

protected:
    // Left and Right move the focus round the buttons.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Link;

    void run(NavigateButton which, cnm::DataSet& dataSet);
    void updateButtons();
    void moveFocus(int step);

    std::unique_ptr<Link> link_;
    std::array<QToolButton*, buttonCount> buttons_{};
    NavigateButtons visibleButtons_;
    bool confirmDelete_ = true;
};

} // namespace cnm
