#pragma once

#include "datasources/file/file_model.h"

namespace vyn {

/// The element FILEPICKER: a data source that, when started, asks the system's file dialog for one
/// file (of the `allow`ed extensions when given), files it in the scope and reports it as one row.
/// `onstart` may cancel the pick; `ondismissed` runs when no file was chosen. Picked images also go to
/// the detector sources inside the element.
class FilepickerModel final : public FileModel {
public:
    using FileModel::FileModel;
    ~FilepickerModel() override;

    /// The model of `element`, or null after logging the failure under "filepicker_model".
    static WidgetModel::Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The extensions `allow` names, without dots and blanks (none without `allow`).
    std::optional<QStringList> accepted() const;
    static std::optional<QStringList> acceptedExtensions(const std::optional<QString>& allow);
    /// The file chosen last, or null.
    const std::shared_ptr<File>& picked() const { return m_picked; }

    using FileModel::start;
    /// Picks a file; while a pick is under way another start does nothing and answers false.
    QCoro::Task<bool> start(StartArgs args) override;
    QCoro::Task<Value> execute(QString caller, QString function, Value arguments) override;

    /// Asks the system's dialog for one file; the record of the chosen file, or null when the dialog
    /// was dismissed or failed. A picked image starts the detectors without waiting for them.
    QCoro::Task<std::shared_ptr<File>> launchPicker();

private:
    std::optional<QString> m_allow;
    std::shared_ptr<StringObservable> m_onstart;
    std::shared_ptr<StringObservable> m_ondismissed;
    std::shared_ptr<File> m_picked;
    /// A pick is under way (its `onstart`, its dialog or the report of its file).
    bool m_picking = false;
};

} // namespace vyn
