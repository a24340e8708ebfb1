#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vyn {

/// The connect form: the application's address and name, checked when Connect is pressed. A good
/// address whose "config.xml" cannot be read keeps the form open with "Site unreachable or is missing
/// config.xml"; otherwise the application is added to the Store and the form is done.
class AppFormWidget final : public QWidget {
    Q_OBJECT
public:
    explicit AppFormWidget(QWidget* parent = nullptr);

    QLineEdit* addressField() const { return m_address; }
    QLineEdit* nameField() const { return m_name; }
    QString addressError() const;
    QString nameError() const;
    bool isBusy() const { return m_busy; }

    /// What Connect does.
    void connectApp();

signals:
    /// The form is finished: cancelled, or an application was added.
    void done();

private:
    bool validate();
    void setBusy(bool busy);

    QLineEdit* m_address;
    QLabel* m_addressError;
    QLineEdit* m_name;
    QLabel* m_nameError;
    QLabel* m_busyLabel;
    QPushButton* m_connect;
    std::optional<QString> m_acceptedUrl;
    std::optional<QString> m_acceptedTitle;
    bool m_unreachable = false;
    bool m_busy = false;
};

} // namespace vyn
