#include "datasources/datasource/data_source_elements.h"
#include "datasources/transform/transform_elements.h"
#include "helper/input_limits.h"
#include "helper/log.h"
#include "helper/xml.h"
#include "template/template.h"
#include "widgets/framework/framework_elements.h"
#include "widgets/framework/framework_model.h"
#include "widgets/text/text_elements.h"
#include "widgets/widget/non_visual_elements.h"
#include "widgets/widget/xml_element.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <memory>

// Builds the models of a page from arbitrary markup, as a page does with its template, then disposes of
// them: nothing may crash, overflow the stack, hang or leak (leaks show as the models of one input
// kept alive past its disposal). Markup passes the gates a fetched template passes: the size and
// depth limits. Nothing is started, so no input reaches the network or the disk.
namespace {

class Silent final : public vyn::ILogSink {
public:
    void record(const QString&, const QString&, const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    vyn::Log::setSink(std::make_shared<Silent>());
    vyn::registerNonVisualElements();
    vyn::registerFrameworkElements();
    vyn::registerTextElements();
    vyn::registerDataSourceElements();
    vyn::registerTransformElements();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vyn;
    if (qint64(size) > InputLimits::templateBytes())
        return 0;
    const XmlDocument document =
        Xml::tryParse(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document || Xml::nestsDeeperThan(*document, Template::kMaxDepth))
        return 0;
    const XmlElement root = XmlElement::rootOf(document);
    if (root.isNull())
        return 0;
    {
        const auto page = std::make_shared<FrameworkModel>(nullptr);
        page->deserialize(root);
        page->dispose();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
