#pragma once

#include <QByteArray>

namespace vyn {

/// Vector pictures as they come from outside.
class VectorPictures {
public:
    /// `svg` with every reference to something outside the picture dropped: a `href` (of any prefix)
    /// that is neither a fragment ("#id") nor a data address. Drawn, the picture then opens no file and
    /// fetches nothing. A picture without such references comes back unchanged; one with them that is
    /// not well formed comes back empty, as the renderer draws nothing of it.
    static QByteArray selfContained(const QByteArray& svg);
    /// Whether `svg` refers to something outside itself (as `selfContained` judges).
    static bool refersOutside(const QByteArray& svg);
};

} // namespace vyn
