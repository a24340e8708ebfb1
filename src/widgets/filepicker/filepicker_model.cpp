/*
 * Carries one file pick from request to report. start() lets onstart cancel, launchPicker() opens
 * the dialog and turns the chosen path into a File, and onFile takes it on; with no file
 * ondismissed runs, and an exception ends in onFail. execute() gives page events the same way in.
 * The page may go while the dialog is open, so the coroutines hold the model through
 * shared_from_this and check isDisposed afterwards.
 */
#include "widgets/filepicker/filepicker_model.h"

#include "helper/log.h"
#include "helper/s.h"
#include "helper/xml.h"
#include "observable/observables/string_observable.h"
#include "observable/scope.h"
#include "platform/picker_dialogs.h"
#include "widgets/widget/element_factory.h"
#include "widgets/widget/widget_runtime.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <exception>

namespace vyn {

FilepickerModel::~FilepickerModel() = default;

WidgetModel::Ptr FilepickerModel::fromXml(WidgetModel* parent, const XmlElement& element) {
    return ElementFactory::built<FilepickerModel>(QStringLiteral("filepicker_model"), parent, element);
}

void FilepickerModel::deserialize(const XmlElement& element) {
    FileModel::deserialize(element);
    const pugi::xml_node node = element.node();
    m_allow = Xml::get(node, QStringLiteral("allow"));
    const AttributeSpec event{.lazy = true, .listen = false};
    setAttribute(m_onstart, QStringLiteral("onstart"), Xml::get(node, QStringLiteral("onstart")), event);
    setAttribute(m_ondismissed, QStringLiteral("ondismissed"), Xml::get(node, QStringLiteral("ondismissed")),
                 event);
}

std::optional<QStringList> FilepickerModel::acceptedExtensions(const std::optional<QString>& allow) {
    if (!allow)
        return std::nullopt;
    // ".jpg, .png" gives jpg and png. Dots inside an entry go too, so ".tar.gz" gives "targz", and
    // an empty text gives one empty entry, not an empty list.
    QStringList out;
    for (QString part : allow->split(QLatin1Char(',')))
        out.append(part.remove(QLatin1Char('.')).trimmed());
    return out;
}

std::optional<QStringList> FilepickerModel::accepted() const {
    return acceptedExtensions(m_allow);
}

QCoro::Task<std::shared_ptr<File>> FilepickerModel::launchPicker() {
    const auto self = shared_from_this();
    std::optional<QString> path;
    try {
        QStringList extensions = accepted().value_or(QStringList());
        // Drops the empty entries that "pdf," or an empty allow leaves behind.
        extensions.removeAll(QString());
        path = co_await PickerDialogs::instance().pickFile(extensions);
    } catch (const std::exception& e) {
        Log::debug(QStringLiteral("Error Launching File Picker ") + QString::fromUtf8(e.what()));
        // Null stands alike for a failed dialog, a dismissed one and a path that is no existing
        // file, so start() runs ondismissed for each.
        co_return std::shared_ptr<File>();
    }
    // The page may have gone while its picker was open: nothing is left to hand the file to.
    if (!path || isDisposed())
        co_return std::shared_ptr<File>();
    const QFileInfo info(*path);
    if (path->isEmpty() || !info.isFile()) {
        Log::debug(QStringLiteral("Error Launching File Picker"));
        co_return std::shared_ptr<File>();
    }
    std::shared_ptr<File> file = File::fromPath(*path);
    if (!detectors().empty())
        detectImage(file);
    co_return file;
}

QCoro::Task<bool> FilepickerModel::start(StartArgs args) {
    // One pick at a time: a second press (the second click of a double click, or one while the dialog
    // is open) would open a second dialog after the first.
    if (m_picking)
        co_return false;
    const auto self = shared_from_this();
    m_picking = true;
    // Lowers the flag on every way out, exceptions included. It is declared after self and so
    // destroyed before it, while the model is still held.
    const auto picked = qScopeGuard([this] { m_picking = false; });
    QString failure;
    try {
        bool answer = true;
        if (m_onstart) {
            // The local copy keeps the observable alive during the await, even if the member is
            // replaced meanwhile.
            const std::shared_ptr<Observable> onstart = m_onstart;
            answer = co_await WidgetRuntime::instance().executeEvent(*this, onstart);
            if (!answer)
                co_return false;
        }
        const std::shared_ptr<File> file = co_await launchPicker();
        if (isDisposed())
            co_return false;
        if (!file) {
            if (m_ondismissed) {
                const std::shared_ptr<Observable> ondismissed = m_ondismissed;
                co_return co_await WidgetRuntime::instance().executeEvent(*this, ondismissed);
            }
            co_return answer;
        }
        // The previous file leaves the scope before onFile sees the new one; the other way round,
        // picking the same url twice would remove the file just reported.
        if (m_picked)
            if (const std::shared_ptr<Scope> own = scope())
                own->removeFile(m_picked->url());
        m_picked = file;
        co_await onFile(file);
        co_return answer;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Reached only from the handler above: co_await is not allowed inside a catch block, so the
    // message is carried out in failure.
    const std::optional<Data> none = Data();
    co_return co_await onFail(none, 500, failure);
}

QCoro::Task<Value> FilepickerModel::execute(QString caller, QString function, Value arguments) {
    if (!scope())
        co_return Value();
    const QString name = function.trimmed().toLower();
    if (name == QLatin1String("launch") || name == QLatin1String("start")) {
        const auto self = shared_from_this();
        co_return Value(co_await start(StartArgs{}));
    }
    co_return co_await FileModel::execute(caller, function, arguments);
}

} // namespace vyn
