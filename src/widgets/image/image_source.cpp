/*
 * Decides what an image element shows for an address and works out where a picture lies in its
 * box. choose sorts the parsed address by scheme into a request with its fade and error flags, and
 * turns to fallback when the address is missing or does not parse. fallback may call choose again,
 * but without a further default, so the two stop after one round. No state is kept between calls.
 */
#include "widgets/image/image_source.h"

#include "helper/local_files.h"
#include "helper/log.h"
#include "helper/uri.h"
#include "platform/platform.h"

#include <exception>

namespace vyn {

QString ImageRequest::key() const {
    // The origin and the v or b keep apart entries that share an address, since a vector and a
    // bitmap load give different pictures. A web bitmap gets "4b" and then its address.
    return QString::number(int(origin)) + QLatin1Char(vector ? 'v' : 'b') + address;
}

ImageFit ImageSources::fitOf(const std::optional<QString>& name) {
    const QString word = name.value_or(QString()).toLower();
    if (word == QLatin1String("fitheight") || word == QLatin1String("height"))
        return ImageFit::fitHeight;
    if (word == QLatin1String("fitwidth") || word == QLatin1String("width"))
        return ImageFit::fitWidth;
    if (word == QLatin1String("fill"))
        return ImageFit::fill;
    if (word == QLatin1String("contain"))
        return ImageFit::contain;
    if (word == QLatin1String("scaledown") || word == QLatin1String("scale"))
        return ImageFit::scaleDown;
    if (word == QLatin1String("none"))
        return ImageFit::none;
    return ImageFit::cover;
}

FittedRects ImageSources::fit(ImageFit fit, const QSizeF& in, const QSizeF& out) {
    // An empty side would lead to a division by zero below, so both rectangles come back empty.
    if (in.width() <= 0 || in.height() <= 0 || out.width() <= 0 || out.height() <= 0)
        return {};
    QSizeF source = in;
    QSizeF destination = out;
    // True when the box is wider in proportion than the picture: a 400x300 picture in a 200x100
    // box compares 2 with 1.33. The examples below use these sizes.
    const bool wider = out.width() / out.height() > in.width() / in.height();
    switch (fit) {
    case ImageFit::fill:
        break;
    case ImageFit::contain:
        // The whole picture is drawn and the tighter side decides: the example fills the height of
        // 100 and is 133.3 wide.
        destination = wider ? QSizeF(in.width() * out.height() / in.height(), out.height())
                            : QSizeF(out.width(), in.height() * out.width() / in.width());
        break;
    case ImageFit::cover:
        // The whole box is filled and the picture is cropped: the example draws 400x200 of its
        // 400x300, starting 50 rows down once centred.
        source = wider ? QSizeF(in.width(), in.width() * out.height() / out.width())
                       : QSizeF(in.height() * out.width() / out.height(), in.height());
        break;
    case ImageFit::fitWidth:
        // The full width of the picture is kept: a wider box crops rows as cover does, another
        // leaves space as contain does. fitHeight is the mirror case.
        if (wider)
            source = QSizeF(in.width(), in.width() * out.height() / out.width());
        else
            destination = QSizeF(out.width(), in.height() * out.width() / in.width());
        break;
    case ImageFit::fitHeight:
        if (wider)
            destination = QSizeF(in.width() * out.height() / in.height(), out.height());
        else
            source = QSizeF(in.height() * out.width() / out.height(), in.height());
        break;
    case ImageFit::none:
        // Source and destination get the same size, so nothing is scaled; a picture larger than
        // the box shows its middle.
        source = QSizeF(std::min(in.width(), out.width()), std::min(in.height(), out.height()));
        destination = source;
        break;
    case ImageFit::scaleDown: {
        const double aspect = in.width() / in.height();
        // Starts from the natural size and only shrinks. The width is tested after the height
        // step, on the reduced size: the example becomes 133.3x100, which already fits a width of
        // 200.
        if (destination = in; destination.height() > out.height())
            destination = QSizeF(out.height() * aspect, out.height());
        if (destination.width() > out.width())
            destination = QSizeF(out.width(), out.width() / aspect);
        break;
    }
    }
    const auto centred = [](const QSizeF& size, const QSizeF& within) {
        return QRectF(QPointF((within.width() - size.width()) / 2, (within.height() - size.height()) / 2),
                      size);
    };
    return {centred(source, in), centred(destination, out)};
}

ImageChoice ImageSources::fallback(const std::optional<QString>& defaultUrl, bool fadeAllowed) {
    ImageChoice choice;
    if (!defaultUrl) {
        choice.kind = ImageChoice::Kind::brokenIcon;
        return choice;
    }
    if (defaultUrl->trimmed().toLower() == QLatin1String("none")) {
        choice.kind = ImageChoice::Kind::empty;
        return choice;
    }
    return choose(defaultUrl, fadeAllowed, std::nullopt);
}

ImageChoice ImageSources::choose(const std::optional<QString>& url, bool fadeAllowed,
                                 const std::optional<QString>& defaultUrl) {
    ImageChoice choice;
    // Set before the try, so that the log line in the handler can name the address.
    choice.url = url.value_or(QString());
    choice.defaultUrl = defaultUrl;
    try {
        const std::optional<Url> address = url ? URI::parse(*url) : std::nullopt;
        if (!address)
            return fallback(defaultUrl, fadeAllowed);
        ImageRequest& request = choice.request;
        choice.kind = ImageChoice::Kind::picture;
        const QString scheme = address->scheme();
        // The extension in the address decides, so a vector picture served under another name is
        // requested as a bitmap.
        const bool vector = address->pageExtension() == QLatin1String("svg");
        if (scheme == QLatin1String("data")) {
            if (!address->data() || address->data()->data.isEmpty()) {
                choice.kind = ImageChoice::Kind::placeholder;
                return choice;
            }
            // Requested as a bitmap whatever media type the address states.
            request = {ImageRequest::Origin::data, *url, false};
            choice.fade = true;
            choice.handlesErrors = true;
        } else if (scheme == QLatin1String("blob")) {
            request = {ImageRequest::Origin::blob, *url, false};
        } else if (scheme == QLatin1String("file")) {
            // The text without its scheme is tried as it stands, so file:/tmp/a.png looks for
            // /tmp/a.png; the path from the parsed address is the second try.
            QString path = *url;
            if (const qsizetype at = path.indexOf(QLatin1String("file:")); at >= 0)
                path.remove(at, 5);
            std::optional<QFileInfo> file = Platform::getFile(path);
            if (!file)
                file = Platform::getFile(address->asFilePath());
            if (!file) {
                choice.kind = ImageChoice::Kind::placeholder;
                return choice;
            }
            // A served page shows no local file but those the user handed to its application.
            if (!LocalFiles::mayShow(file->absoluteFilePath())) {
                Log::warning(QStringLiteral("Refused to show a local file in a served page: ") + *url);
                choice.kind = ImageChoice::Kind::placeholder;
                return choice;
            }
            // Keeps the absolute path that was just checked and not the address text, so the load
            // reads that same path.
            request = {ImageRequest::Origin::file, file->absoluteFilePath(), vector};
        } else if (scheme == QLatin1String("assets")) {
            // A key that would reach outside the assets names no asset: the load fails.
            request = {ImageRequest::Origin::asset, URI::assetKey(*address).value_or(QString()), vector};
            // A vector asset that fails to load shows nothing, while a bitmap asset goes on to the
            // default address.
            choice.handlesErrors = !vector;
        } else {
            request = {ImageRequest::Origin::web, address->toString(), vector};
            choice.fade = !vector && fadeAllowed;
            // Fallback goes with fading: a web picture that is a vector, or whose element has
            // transitions, shows nothing when it fails.
            choice.handlesErrors = choice.fade;
        }
        return choice;
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("Error decoding image from ") + choice.url + QStringLiteral(". Error is ") +
                   QString::fromUtf8(e.what()));
        // A fresh choice, since the one above may already be marked as a picture while its request
        // is incomplete.
        ImageChoice placeholder;
        placeholder.kind = ImageChoice::Kind::placeholder;
        return placeholder;
    }
}

} // namespace vyn
