/*
 * Takes an application's address and name, checks them and turns them into a stored application.
 * Once both checks pass, a model is created and its configuration awaited; the outcome decides
 * between adding it to the Store and showing the unreachable message. The busy flag bars a second
 * attempt during that wait. The form may be destroyed meanwhile, so the coroutine looks again
 * before touching it.
 */
#include "launcher/app_form_widget.h"

#include "launcher/store.h"
#include "phrase/phrases.h"
#include "system/system.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace vyn {

namespace {

QLabel* errorLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // A message may carry a server's words or the address typed: shown as written, never as markup.
    label->setTextFormat(Qt::PlainText);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0xd3, 0x2f, 0x2f));
    label->setPalette(p);
    // Hidden until a check fails; a hidden widget takes no room in the layout.
    label->hide();
    return label;
}

void showError(QLabel* label, const std::optional<QString>& message) {
    label->setText(message.value_or(QString()));
    label->setVisible(message.has_value());
}

} // namespace

AppFormWidget::AppFormWidget(QWidget* parent)
    : QWidget(parent)
    , m_address(new QLineEdit(this))
    , m_addressError(errorLabel(this, QStringLiteral("addressError")))
    , m_name(new QLineEdit(this))
    , m_nameError(errorLabel(this, QStringLiteral("nameError")))
    , m_busyLabel(new QLabel(this))
    , m_connect(new QPushButton(Phrases::instance().connect(), this)) {
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(
        QStringLiteral("Application address, like https://apps.example.com/orders"));
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_name->setObjectName(QStringLiteral("nameField"));
    m_name->setPlaceholderText(QStringLiteral("Application Name"));
    m_busyLabel->setObjectName(QStringLiteral("formBusy"));
    m_busyLabel->setText(QStringLiteral("\u23F3"));
    m_busyLabel->hide();
    m_connect->setObjectName(QStringLiteral("connectButton"));
    auto* cancel = new QPushButton(Phrases::instance().cancel(), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_address);
    column->addWidget(m_addressError);
    column->addWidget(m_name);
    column->addWidget(m_nameError);
    auto* row = new QHBoxLayout;
    row->addWidget(m_busyLabel);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(m_connect);
    column->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &AppFormWidget::done);
    connect(m_connect, &QPushButton::clicked, this, &AppFormWidget::connectApp);
    // Return in either field connects, as the button does.
    connect(m_address, &QLineEdit::returnPressed, this, &AppFormWidget::connectApp);
    connect(m_name, &QLineEdit::returnPressed, this, &AppFormWidget::connectApp);
}

// A label counts as visible only while its ancestors are, so a form not on screen answers an empty
// string even after a failed check.
QString AppFormWidget::addressError() const {
    return m_addressError->isVisible() ? m_addressError->text() : QString();
}

QString AppFormWidget::nameError() const {
    return m_nameError->isVisible() ? m_nameError->text() : QString();
}

void AppFormWidget::setBusy(bool busy) {
    m_busy = busy;
    m_busyLabel->setVisible(busy);
}

// Both checks run even when the address fails, so each field shows its own message at once. True
// means m_acceptedUrl holds a value, since validateUrl sets either a message or an accepted
// address.
bool AppFormWidget::validate() {
    m_acceptedUrl.reset();
    const AppFormChecks::UrlCheck url =
        AppFormChecks::validateUrl(m_address->text(), m_unreachable, Store::existing());
    if (url.rewritten)
        m_address->setText(*url.rewritten);
    m_acceptedUrl = url.accepted;
    showError(m_addressError, url.message);

    m_acceptedTitle.reset();
    const std::optional<QString> title = AppFormChecks::validateTitle(m_name->text());
    if (!title)
        m_acceptedTitle = m_name->text();
    showError(m_nameError, title);
    return !url.message && !title;
}

void AppFormWidget::connectApp() {
    if (m_busy)
        return;
    // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
    // while the lambda object is gone once this statement ends.
    [](QPointer<AppFormWidget> self) -> QCoro::Task<> {
        // A new attempt forgets the last failure; otherwise validateUrl would answer the
        // unreachable message without looking at the address.
        self->m_unreachable = false;
        self->setBusy(true);
        if (self->validate()) {
            ApplicationModel::Options options;
            options.title = self->m_acceptedTitle;
            auto app = ApplicationModel::create(System::existing(), *self->m_acceptedUrl, options);
            co_await app->initialized();
            // Cancelling during the wait can delete the form. The model was not yet added to the
            // Store, so it is disposed here.
            if (!self) {
                app->dispose();
                co_return;
            }
            if (!app->config()) {
                app->dispose();
                // With the flag set, this second validate() shows the unreachable message and
                // leaves no accepted address.
                self->m_unreachable = true;
                self->validate();
            } else {
                // Not awaited: the form closes and the tile follows with the Store's next notice.
                Store::instance().add(app);
                self->setBusy(false);
                emit self->done();
                co_return;
            }
        }
        self->setBusy(false);
    }(this);
}

} // namespace vyn
