#pragma once

#include "controller/route.h"
#include "screens/shell_actions.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <functional>
#include <optional>

class CollectionBoard;
class NoticeBar;
class Press;
class ServiceNotice;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class Studio;
class TextButton;

// The root view of the popover: a 52-pixel header with the wordmark or the way back and the
// route's buttons, the screen of the current route under it, and the notice floating over its
// top edge. Its size follows the route; its colours follow the appearance preference, never
// the system's.
class Panel : public QWidget {
    Q_OBJECT
public:
    // `quit` ends the application.
    explicit Panel(Studio& studio, ShellActions actions = {}, std::function<void()> quit = {},
                   QWidget* parent = nullptr);

    static constexpr int headerHeight = 52;

    // The popover's size for the controller's state: 376 wide, the height by route.
    static QSize size(const Studio& studio);
    using QWidget::size;
    // The title beside the back button.
    static QString pageTitle(const Studio& studio);

    // What floats over the top: the service notice for a classified service failure, the bar
    // for any other problem or notice, or nothing.
    enum class Notice { none, service, bar };
    static Notice notice(const Studio& studio);

    // The screen of the current route.
    QWidget* screen() const { return screen_; }

    // Empties a typed but unsaved API key: the popover hides, the machine sleeps.
    void forgetTypedKey();
    // The desktop's wish for less motion, for the home screen now and whenever it is rebuilt.
    void setReduceMotion(bool reduce);

Q_SIGNALS:
    // The size of size() changed with the controller's state.
    void sizeChanged(QSize size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuild(const std::optional<QList<QString>>& names);
    // The height for the route, with the collection names when it is the board's.
    static int height(const Studio& studio, const std::optional<QList<QString>>& names);
    QWidget* buildHeader(const Route& route);
    QWidget* buildScreen(const Route& route, const std::optional<QList<QString>>& names);
    void placeNotice();

    QPointer<Studio> studio_;
    ShellActions actions_;
    std::function<void()> quit_;
    std::optional<Route> shown_;
    std::optional<bool> dark_;
    QSize size_;
    bool reduceMotion_ = false;

    QVBoxLayout* column_;
    QWidget* header_ = nullptr;
    QWidget* screen_ = nullptr;
    CollectionBoard* board_ = nullptr;
    NoticeBar* notice_;
    ServiceNotice* serviceNotice_;

    // The header's parts that follow the state.
    QList<QWidget*> busyLocked_;
    QLabel* title_ = nullptr;
    QWidget* trash_ = nullptr;
    TextButton* saveOnly_ = nullptr;
};
