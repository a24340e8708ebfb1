#pragma once

#include "widgets/column/column_model.h"

#include <QCoroTask>
#include <QStringList>

namespace vyn {

class StringObservable;

/// Makes any content clickable: lays its children out like a column and runs event strings on a tap, a
/// long press and a double tap. For the addresses of the device's other applications (telephone, map,
/// mail, text message, video and audio calls) a tap also hands its "url" to the URL launcher.
class LinkModel : public ColumnModel {
public:
    explicit LinkModel(WidgetModel* parent, const QString& id = {});
    ~LinkModel() override;

    static Ptr fromXml(WidgetModel* parent, const XmlElement& element);
    void deserialize(const XmlElement& element) override;

    /// The prefixes, letter case as written, of the addresses a tap hands to the URL launcher.
    static const QStringList& launchedSchemes();

    std::optional<QString> url() const;
    std::optional<QString> hint() const;
    void setUrl(const std::optional<QString>& text);
    void setHint(const std::optional<QString>& text);
    void setOnclick(const std::optional<QString>& text);
    void setOnlongpress(const std::optional<QString>& text);
    void setOndoubletap(const std::optional<QString>& text);

    /// Launches the "url" of one of the launched schemes (not waiting for the launcher), then runs
    /// "onclick"; true without one.
    QCoro::Task<bool> onClick();
    QCoro::Task<bool> onLongPress();
    QCoro::Task<bool> onDoubleTap();

private:
    std::shared_ptr<StringObservable> m_url;
    std::shared_ptr<StringObservable> m_hint;
    std::shared_ptr<StringObservable> m_onclick;
    std::shared_ptr<StringObservable> m_onlongpress;
    std::shared_ptr<StringObservable> m_ondoubletap;
};

} // namespace vyn
