#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace vyn {

/// How a picture fills its box.
enum class ImageFit { cover, fitHeight, fitWidth, fill, contain, scaleDown, none };

/// The part of a picture that is drawn and where it goes in its box: the picture's `source` part is
/// drawn into `destination`, both centred.
struct FittedRects {
    QRectF source;
    QRectF destination;
};

/// One picture to load: where it comes from, what the address holds, and whether it is drawn as a
/// vector picture.
struct ImageRequest {
    enum class Origin { data, blob, file, asset, web };
    Origin origin = Origin::web;
    /// The data address, the file path, the asset key or the web address.
    QString address;
    bool vector = false;

    /// What the cache keeps the picture under.
    QString key() const;
    bool operator==(const ImageRequest&) const = default;
};

/// What an image element shows for an address.
struct ImageChoice {
    enum class Kind {
        /// A picture to load.
        picture,
        /// The almost invisible placeholder dot.
        placeholder,
        /// The grey broken-image icon.
        brokenIcon,
        /// Nothing.
        empty,
    };
    Kind kind = Kind::empty;
    ImageRequest request;
    /// The picture fades in from the placeholder when it arrives.
    bool fade = false;
    /// A failed load falls back to the default address (else it shows nothing).
    bool handlesErrors = false;
    /// The address the picture was chosen for (for the log).
    QString url;
    /// The default address a failure falls back to (none: the broken-image icon).
    std::optional<QString> defaultUrl;

    bool operator==(const ImageChoice&) const = default;
};

/// Chooses what an image element shows and fits pictures into boxes.
class ImageSources {
public:
    /// The fit a name (any case) gives; "cover" for none or an unknown name.
    static ImageFit fitOf(const std::optional<QString>& name);
    /// Where a picture of `picture` size goes in a box of `box` size.
    static FittedRects fit(ImageFit fit, const QSizeF& picture, const QSizeF& box);

    /// What the element shows for `url`: a picture by the address's kind, or, without a usable address,
    /// what `defaultUrl` gives. `fadeAllowed` is false when the element has transitions.
    static ImageChoice choose(const std::optional<QString>& url, bool fadeAllowed,
                              const std::optional<QString>& defaultUrl);
    /// What a failed picture falls back to: the broken-image icon without a default address, nothing for
    /// "none", else the default address's picture (with no default of its own).
    static ImageChoice fallback(const std::optional<QString>& defaultUrl, bool fadeAllowed);
};

} // namespace vyn
