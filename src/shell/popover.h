#pragma once

#include "kit/kit.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

// The window that holds the whole interface: frameless, on top, 376 wide, with the palette of
// the user's appearance. It reports losing the activation and being hidden; deciding what
// follows is the shell's.
class Popover : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = panelWidth;

    explicit Popover(QWidget* parent = nullptr);

    // Replaces the content; the previous one is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    void setContentSize(QSize size);

    // Where a window of `size` opens: centred under the anchor (above it when the anchor sits
    // low on the screen), else under the point of the click, and kept inside `area`.
    static QPoint place(QSize size, const QRect& anchor, QPoint click, const QRect& area);

Q_SIGNALS:
    void deactivated();
    void hidden();

protected:
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_ = nullptr;
};
