/*
 * Builds the login form and keeps it open until a login goes through or the user cancels. Aceptar
 * leads to accept(), which hands the fields to the attempt callback and waits for its answer. A
 * refusal goes to showRefusal(); no refusal empties the password and closes the dialog through
 * QDialog::accept(). The callback has to be set before the dialog is used, since without one
 * accept() closes at once as if the login had succeeded.
 */
#include "host/LoginDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace cnm {
namespace {

// Room for a "host:port" address such as "nomina.example.com:50061".
constexpr int editWidthInCharacters = 28;

// The module's messages break lines with a lone CR, which a label does not show as a break.
QString withLineBreaks(QString message) {
    // The pairs go first: "a\r\nb" becomes "a\nb", whereas replacing the lone CRs first would turn
    // it into two breaks.
    return message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

QLineEdit* edit(const QString& name, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(name);
    // Sized by the font, not in fixed pixels: at an average width of 8 pixels this gives 28 * 8 =
    // 224.
    line->setMinimumWidth(line->fontMetrics().averageCharWidth() * editWidthInCharacters);
    return line;
}

} // namespace

LoginDialog::LoginDialog(QWidget* parent)
    : QDialog(parent), user_(edit(QStringLiteral("user"), this)),
      password_(edit(QStringLiteral("password"), this)),
      server_(edit(QStringLiteral("server"), this)), refusal_(new QLabel(this)),
      version_(new QLabel(this)), accept_(new QPushButton(QStringLiteral("&Aceptar"), this)),
      cancel_(new QPushButton(QStringLiteral("&Cancelar"), this)) {
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(QStringLiteral("Iniciar Sesión"));
    password_->setEchoMode(QLineEdit::Password);
    server_->setPlaceholderText(QStringLiteral("este equipo"));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The ampersands set the Alt keys; the password takes "o", as Cancelar uses "C".
    const std::pair<const char16_t*, QLineEdit*> rows[] = {
        {u"&Usuario", user_}, {u"C&ontraseña", password_}, {u"&Servidor", server_}};
    for (const auto& [caption, field] : rows) {
        auto* label = new QLabel(QString::fromUtf16(caption), this);
        // addRow() sets no buddy for a label passed as a widget, and without one the caption's Alt
        // key would not move to the field.
        label->setBuddy(field);
        form->addRow(label, field);
    }

    // The server's text is shown as it is, never read as rich text.
    refusal_->setObjectName(QStringLiteral("refusal"));
    refusal_->setTextFormat(Qt::PlainText);
    refusal_->setWordWrap(true);
    refusal_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette red = refusal_->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    refusal_->setPalette(red);
    refusal_->hide();

    version_->setObjectName(QStringLiteral("version"));
    version_->setTextFormat(Qt::PlainText);
    QPalette muted = version_->palette();
    muted.setColor(QPalette::WindowText, muted.color(QPalette::PlaceholderText));
    version_->setPalette(muted);

    accept_->setDefault(true);
    accept_->setAutoDefault(true);
    connect(accept_, &QPushButton::clicked, this, &LoginDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &LoginDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(version_);
    buttons->addStretch();
    buttons->addWidget(accept_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(refusal_);
    layout->addLayout(buttons);
    // The dialog follows its contents' size, growing when the refusal appears and shrinking when
    // it is hidden; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(user_, password_);
    setTabOrder(password_, server_);
    setTabOrder(server_, accept_);
    setTabOrder(accept_, cancel_);
}

void LoginDialog::setFields(const LoginFields& fields) {
    user_->setText(fields.user);
    password_->setText(fields.password);
    server_->setText(fields.server);
    // The cursor goes where typing is still needed.
    (fields.user.isEmpty() ? user_ : password_)->setFocus();
}

LoginFields LoginDialog::fields() const {
    return {user_->text().trimmed(), password_->text(), server_->text().trimmed()};
}

void LoginDialog::setVersionText(const QString& text) {
    version_->setText(text);
}

void LoginDialog::setAttempt(Attempt attempt) {
    attempt_ = std::move(attempt);
}

void LoginDialog::accept() {
    std::optional<QString> refusal;
    if (attempt_) {
        // Nothing to press twice while the module starts.
        setEnabled(false);
        // The attempt must report failure through its result: an exception passing through here
        // would leave the wait cursor on and the dialog disabled.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        refusal = attempt_(fields());
        QApplication::restoreOverrideCursor();
        // Enabled again before showRefusal(), because a disabled field cannot take the focus.
        setEnabled(true);
    }
    // Presence decides, not the text: an empty message still counts as a refusal.
    if (refusal) {
        showRefusal(*refusal);
        return;
    }
    // The module keeps its own copy of the password; the dialog keeps none.
    password_->clear();
    refusal_->hide();
    QDialog::accept();
}

void LoginDialog::showRefusal(const QString& message) {
    refusal_->setText(withLineBreaks(message));
    refusal_->show();
    password_->clear();
    password_->setFocus();
}

} // namespace cnm
