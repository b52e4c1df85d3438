#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class MenuButton;
class QLabel;
class QMenu;
class Studio;

// The engine of the draft, a menu that switches it for this draft only with each provider's
// price, and the size the request asks for.
class ProviderRow : public QWidget {
    Q_OBJECT
public:
    explicit ProviderRow(Studio& studio, QWidget* parent = nullptr);

    // The menu as it stands; owned by the caller, since it may stay open past the screen.
    std::unique_ptr<QMenu> menu();
    void refresh();

private:
    void fill(QMenu* menu);

    QPointer<Studio> studio_;
    MenuButton* opener_;
    QLabel* size_;
    QLabel* quality_;
};
