#include "controller/studio.h"

#include <QFileInfo>
#include <QSet>

bool Studio::mixIsValid(const ArtInput& input) const {
    if (!input.mixPool || !input.guide || !input.guide->picture())
        return false;
    const QList<Picture> mixed = input.mixPictures();
    if (mixed.size() < 2 || mixed.size() > 3)
        return false;
    QSet<QString> ids;
    QSet<QString> names;
    for (const Picture& held : mixed) {
        ids.insert(held.id);
        names.insert(held.file);
    }
    if (ids.size() != mixed.size() || names.size() != mixed.size())
        return false;
    // Each picture must still be the one the draft was made from: a picture moved to another
    // collection, given another file or refused since then invalidates the mix.
    for (const Picture& held : mixed) {
        const std::optional<Picture> stored = state.picture(held.id);
        if (!input.mixPool->contains(held.id) || !stored || stored->disliked == true ||
            stored->file != held.file || stored->group != held.group ||
            !QFileInfo::exists(files.url(*stored)))
            return false;
    }
    return true;
}
