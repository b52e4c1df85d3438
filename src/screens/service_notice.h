#pragma once

#include "kit/kit.h"
#include "model/service_issue.h"
#include "screens/shell_actions.h"

#include <QPointer>
#include <optional>

class QLabel;
class Studio;
class SymbolView;

// The card that explains a classified failure of an image service, over the top of the
// current screen, with the actions that can clear it: grant the keyring access to a locked
// key, switch the draft to the other remote service, open the service's help page, open the
// settings. It changes nothing itself.
class ServiceNotice : public NoticeCard {
    Q_OBJECT
public:
    ServiceNotice(Studio& studio, ShellActions actions, QWidget* parent = nullptr);

    // Which actions the second row offers for an issue on the controller's current screen.
    struct Offer {
        bool authorize = false;
        std::optional<ImageProvider> switchTo;
        bool help = false;
        bool settings = false;
        bool operator==(const Offer&) const = default;
    };
    static Offer offer(const Studio& studio, const ServiceIssue& issue);

    // Shows the controller's issue and problem.
    void present();

private:
    QPointer<Studio> studio_;
    ShellActions actions_;
    std::optional<ServiceIssue> issue_;
    std::optional<ImageProvider> switchTo_;

    QLabel* text_;
    QWidget* actionsRow_;
    TextButton* authorize_;
    TextButton* switch_;
    TextButton* help_;
    TextButton* settings_;
};
