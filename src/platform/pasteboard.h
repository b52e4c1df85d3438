#pragma once

class QMimeData;

// The clipboard that pasting reads.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // The clipboard's current content, owned by the clipboard; null when it holds nothing.
    // Valid until the clipboard changes, so read it at once.
    virtual const QMimeData* content() const = 0;
};

// The desktop's clipboard through QClipboard.
class SystemPasteboard final : public Pasteboard {
public:
    const QMimeData* content() const override;
};
