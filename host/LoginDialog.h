#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace cnm {

// What the login dialog collects.
struct LoginFields {
    QString user;
    QString password;
    QString server; // "host:port" of the network server; empty for the one inside the host
};

// The host's login: user, password and application server. Aceptar hands the fields to the
// attempt; when it is refused, the refusal's message is shown in the dialog, which stays open
// with the user and the server kept and the password emptied.
class LoginDialog : public QDialog {
public:
    // The refusal's message, or nothing once the login went through.
    using Attempt = std::function<std::optional<QString>(const LoginFields&)>;

    explicit LoginDialog(QWidget* parent = nullptr);

    void setFields(const LoginFields& fields);
    // The user and the server without surrounding blanks; the password as typed.
    LoginFields fields() const;
    void setVersionText(const QString& text);
    void setAttempt(Attempt attempt);

    void accept() override;

private:
    void showRefusal(const QString& message);

    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* server_;
    QLabel* refusal_;
    QLabel* version_;
    QPushButton* accept_;
    QPushButton* cancel_;
    Attempt attempt_;
};

} // namespace cnm
