#pragma once

#include "collection_state.h"

#include <QString>

// Scene ideas made from an idea text. The id depends only on the lower-cased text, so two texts
// that differ in letter case name the same idea.
namespace SceneIdeas {
// "idea." + the first 20 characters of the Base64 SHA-256 of the lower-cased UTF-8 text.
QString id(const QString& text);
// An idea whose title and detail are the text.
SceneIdea make(const QString& text);
} // namespace SceneIdeas
