#pragma once

#include "model/art_input.h"
#include "model/image_provider.h"
#include "model/preferences.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class Studio;
class QVBoxLayout;

// The creation screen: a draft of a pasted, opened or stored picture, or a mix of stored
// pictures, with everything needed to send it to the chosen engine. It edits the draft's form
// in Studio directly and calls Studio for every other change.
class Confirm : public QWidget {
    Q_OBJECT
public:
    explicit Confirm(Studio& studio, QWidget* parent = nullptr);
    ~Confirm() override;

    enum class Layout { empty, draft, mix };
    static Layout layout(const Studio& studio);
    Layout shownLayout() const { return layout_; }

    // ---- what the screen shows, from the controller's state ----
    // Whether the draft's preferences hold a key for the provider; the local server needs none.
    static bool keyPresent(const Preferences& prefs, ImageProvider provider);
    // The estimate of the draft's picture in cost units.
    static qint64 price(const Studio& studio);
    // What the provider receives when the picture is created.
    static QString sendHint(const Studio& studio);
    // The line above the buttons of the draft layout.
    static QString hintLine(const Studio& studio, const QDateTime& now);
    // The subject field's text and what typing into it writes.
    static QString sceneText(const ArtInput& input);
    static void writeSceneText(ArtInput& input, const QString& text);
    // The collections a new picture may go to, in code point order.
    static QStringList collectionNames(const Studio& studio);

    // ---- view state ----
    bool confirmAnalysis() const { return confirmAnalysis_; }
    void setConfirmAnalysis(bool open);
    bool creatingGroup() const;

    // Starts a creation of the draft; returns at once.
    void create();
    // Closes the confirmation and starts the analysis; returns at once.
    void startAnalysis();

private:
    void refresh();
    void rebuild(Layout layout);
    QCoro::Task<void> awaitCreation();
    QCoro::Task<void> awaitAnalysis();

    QPointer<Studio> studio_;
    Layout layout_ = Layout::empty;
    QVBoxLayout* column_;
    QWidget* page_ = nullptr;
    bool confirmAnalysis_ = false;
    std::optional<ImageProvider> shownProvider_;

    class Parts;
    Parts* parts_ = nullptr;
};
