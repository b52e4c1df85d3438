#pragma once

#include "model/preferences.h"
#include "screens/shell_actions.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ActionLabel;
class ElidedLabel;
class Hint;
class LinkButton;
class PopupRow;
class Press;
class QLabel;
class QLineEdit;
class QTimeEdit;
class QVBoxLayout;
class Segmented;
class Studio;
class Switch;
class SymbolView;
class TextButton;

// The settings: a scrolling column of the profile, daily-change, provider and budget sections
// and the footer, over a fixed bottom area with the button that switches the daily change, the
// cost approval that must be confirmed before an AI mode starts, or the hint of a planned
// creation. Every control writes through Studio, on the user's action only, and only a value
// that differs from the stored one.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    // `quit` ends the application.
    SettingsView(Studio& studio, ShellActions actions, std::function<void()> quit,
                 QWidget* parent = nullptr);

    // The text of the approval box for the stored preferences.
    static QString approval(const Studio& studio);
    // The main button's title at `now`.
    static QString mainTitle(const Studio& studio, const QDateTime& now);
    // "Bilder auswählen", "1 Bild ausgewählt", "3 Bilder ausgewählt".
    static QString sourceCount(qsizetype count);
    // The estimate line of the budget section.
    static QString estimate(const Studio& studio);

    // Empties the typed key: the screen hides, the popover hides, the machine sleeps.
    void forgetKey();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    QDateTime now() const;

    // ---- frame ----
    void buildBottom(QVBoxLayout* outer);
    QWidget* buildFooter();
    void refreshBottom();
    void pressMain();
    void activate();
    void setConfirm(bool on);

    // ---- profile and budget ----
    void buildProfile(QVBoxLayout* column);
    void buildBudget(QVBoxLayout* column);
    void refreshProfile();
    void refreshBudget();
    void chooseAppearance(bool dark);

    // ---- daily change ----
    void buildDaily(QVBoxLayout* column);
    void refreshDaily();
    void timeEdited();

    // ---- provider and key ----
    void buildProvider(QVBoxLayout* column);
    void refreshProvider();
    void chooseProvider(ImageProvider provider);
    QCoro::Task<void> storeSecret();
    QCoro::Task<void> authorize();
    QCoro::Task<void> removeKey();
    void setReplacing(bool on);
    void openLink(const QUrl& page);

    QPointer<Studio> studio_;
    ShellActions actions_;
    std::function<void()> quit_;
    bool confirm_ = false;
    bool replacing_ = false;
    // The screen's own key operation is running.
    bool keyPending_ = false;
    // The provider the key field was typed for; another one gets a fresh field.
    std::optional<ImageProvider> keyFor_;
    // The mode last shown: a change of it closes the approval box.
    std::optional<Rotation> shownMode_;
    // The stored minute the time field was last set to.
    std::optional<qint64> shownMinute_;
    bool refreshing_ = false;

    // frame
    QWidget* profileSection_ = nullptr;
    QWidget* dailySection_ = nullptr;
    QWidget* budgetSection_ = nullptr;
    QWidget* footer_ = nullptr;
    Hint* planHint_ = nullptr;
    QWidget* approvalBox_ = nullptr;
    Hint* approvalText_ = nullptr;
    Press* activate_ = nullptr;
    QLabel* activateText_ = nullptr;
    Press* main_ = nullptr;
    ActionLabel* mainLabel_ = nullptr;

    // profile
    QLabel* profileName_ = nullptr;
    LinkButton* profileButton_ = nullptr;
    Segmented* appearance_ = nullptr;

    // daily change
    QTimeEdit* time_ = nullptr;
    QWidget* pauseBox_ = nullptr;
    QLabel* pauseText_ = nullptr;
    LinkButton* resume_ = nullptr;
    Segmented* mode_ = nullptr;
    QWidget* sourceRow_ = nullptr;
    LinkButton* sources_ = nullptr;
    QLabel* sourceSize_ = nullptr;
    Hint* modeHint_ = nullptr;
    QWidget* collectionRow_ = nullptr;
    Press* collections_ = nullptr;
    ElidedLabel* filterTitle_ = nullptr;
    TextButton* limit_ = nullptr;
    QLabel* playing_ = nullptr;
    Hint* rotationHint_ = nullptr;
    Switch* batch_ = nullptr;
    Hint* batchHint_ = nullptr;
    Switch* instant_ = nullptr;
    Switch* screens_ = nullptr;
    Switch* login_ = nullptr;
    LinkButton* loginApproval_ = nullptr;

    // provider
    QWidget* providerSection_ = nullptr;
    LinkButton* keyPage_ = nullptr;
    Segmented* provider_ = nullptr;
    Hint* localSetup_ = nullptr;
    Hint* localSize_ = nullptr;
    QWidget* storedRow_ = nullptr;
    LinkButton* authorize_ = nullptr;
    LinkButton* replace_ = nullptr;
    Press* remove_ = nullptr;
    QWidget* entryRow_ = nullptr;
    QLineEdit* key_ = nullptr;
    QWidget* cancelReplace_ = nullptr;
    Press* save_ = nullptr;
    LinkButton* backToDraft_ = nullptr;
    Hint* openAIHint_ = nullptr;
    PopupRow* googleModel_ = nullptr;
    PopupRow* openAIModel_ = nullptr;
    PopupRow* definition_ = nullptr;
    PopupRow* quality_ = nullptr;
    QWidget* analysisBox_ = nullptr;
    Switch* autoAnalysis_ = nullptr;
    Hint* analysisHint_ = nullptr;
    LinkButton* price_ = nullptr;

    // budget
    QLabel* spent_ = nullptr;
    Hint* estimate_ = nullptr;
    PopupRow* monthlyCap_ = nullptr;
};
