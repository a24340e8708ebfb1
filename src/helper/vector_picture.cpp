#include "helper/vector_picture.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vyn {

namespace {

bool isHref(QStringView qualifiedName) {
    return qualifiedName == QLatin1String("href") || qualifiedName.endsWith(QLatin1String(":href"));
}

/// A reference that stays inside the picture: an element of it, or bytes carried in the address.
bool staysInside(QStringView value) {
    const QStringView trimmed = value.trimmed();
    return trimmed.startsWith(QLatin1Char('#')) ||
           trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

bool hasOutsideHref(const QXmlStreamAttributes& attributes) {
    for (const QXmlStreamAttribute& attribute : attributes)
        if (isHref(attribute.qualifiedName()) && !staysInside(attribute.value()))
            return true;
    return false;
}

} // namespace

// The pictures' renderer reads names as written, without namespace processing: so do these readers, so
// that "xlink:href" is seen whatever namespace its prefix is bound to.

bool VectorPictures::refersOutside(const QByteArray& svg) {
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && hasOutsideHref(reader.attributes()))
            return true;
    return false;
}

QByteArray VectorPictures::selfContained(const QByteArray& svg) {
    if (!refersOutside(svg))
        return svg;
    // Written anew from what the reader saw: entities come out expanded, and the document type (which
    // could declare them) is left out. A picture element that names an outside file goes whole; any
    // other element only loses the reference.
    QByteArray out;
    QXmlStreamWriter writer(&out);
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    int skipped = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (skipped > 0) {
            if (token == QXmlStreamReader::StartElement)
                ++skipped;
            else if (token == QXmlStreamReader::EndElement)
                --skipped;
            continue;
        }
        switch (token) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            const QStringView name = reader.qualifiedName();
            const QXmlStreamAttributes attributes = reader.attributes();
            if ((name == QLatin1String("image") || name.endsWith(QLatin1String(":image"))) &&
                hasOutsideHref(attributes)) {
                skipped = 1;
                break;
            }
            writer.writeStartElement(name.toString());
            for (const QXmlStreamAttribute& attribute : attributes)
                if (!isHref(attribute.qualifiedName()) || staysInside(attribute.value()))
                    writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        default:
            break;
        }
    }
    // The renderer draws nothing of a picture that is not well formed: neither does this.
    if (reader.hasError())
        return {};
    writer.writeEndDocument();
    return out;
}

} // namespace vyn
