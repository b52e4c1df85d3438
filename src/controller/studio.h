#pragma once

#include "controller/menu_action.h"
#include "controller/route.h"
#include "controller/task_handle.h"
#include "model/art_input.h"
#include "model/clipboard_image.h"
#include "model/collection_state.h"
#include "model/files.h"
#include "model/image_credentials.h"
#include "model/key_session.h"
#include "model/service_issue.h"
#include "model/thumbnails.h"
#include "platform/platform.h"
#include "services/http_transport.h"

#include <QCoroTask>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// The controller of one open data profile. It owns the persisted state and every edit buffer
// of the screens, performs every change and emits changed() after each one. Lives on the GUI
// thread; asynchronous operations resume there.
//
// Screens read the public members and may assign the published ones directly (text fields
// bind to renameDraft and customGroup); such a writer emits changed() itself.
class Studio : public QObject {
    Q_OBJECT

    // First, so that the hooks below can refer to its members.
    Platform platform_;

public:
    // Every member of the bundle must be set (Platform::system() in production).
    explicit Studio(Files files, Platform platform, QObject* parent = nullptr);
    ~Studio() override;

    // ---- published state --------------------------------------------------------------
    CollectionState state;
    TextSet pendingSources;
    QList<QString> selectedExamples;
    std::optional<QString> undoID;
    QString renameDraft;
    QString busy;
    QString problem;
    QString message;
    std::optional<Direction> planned;
    ArtInput artInput;
    QString customGroup;
    std::optional<QString> groupingPicture;
    std::optional<QString> groupingDraft;
    std::optional<ImageProvider> oneTimeProvider;
    std::optional<ServiceIssue> serviceIssue;
    bool makingVariation = false;
    std::optional<QString> desktopID;
    std::optional<QString> previewID;
    bool showsPictureInfo = false;
    bool login = false;
    bool needsLoginApproval = false;
    bool online = true;

    const Route& route() const { return route_; }
    // Where going back leads, oldest first. Going back is show(path().last()), or home.
    const QList<Route>& path() const { return path_; }
    // The store could not be read at start-up; decided once, never cleared.
    bool readOnly() const { return readOnly_; }

    // ---- other state ----------------------------------------------------------------
    const Files files;
    Thumbnails thumbs;
    // The in-memory API key of this profile.
    KeySession* const keySession;
    TextSet selectionAtOpening;
    QHash<QString, QDateTime> delayedUntil;
    QList<QString> shuffleHistory;
    QDateTime batchCheckAfter;

    // ---- callbacks installed by the shell; skipped while unset -----------------------
    std::function<void()> chooseFile;
    std::function<void()> chooseFolder;
    std::function<void()> badge;
    std::function<void(const QString& file)> enlarge;
    std::function<void()> switchProfile;

    // ---- replaceable hooks, set by code only ------------------------------------------
    // Receives the wallpaper file instead of the desktop; may throw.
    std::function<void(const QString& file)> overrideDesktop;
    // Makes the image of a creation instead of the service.
    std::function<QCoro::Task<QByteArray>(const Direction&)> mockGenerate;
    // The first screen's width over height.
    std::optional<double> mockAspect;
    // Sends paid requests and batch orders instead of the transport.
    std::function<QCoro::Task<HttpReply>(const HttpRequest&)> mockTransport;
    // The clipboard that pasting reads; the bundle's own member.
    std::shared_ptr<Pasteboard>& pasteboard = platform_.pasteboard;
    // The key operations of this profile; the bundle's own member.
    std::shared_ptr<ImageCredentials>& credentials = platform_.credentials;

    // How long a notice stays: without and with an undo.
    std::chrono::milliseconds noticeDuration{3000};
    std::chrono::milliseconds undoNoticeDuration{7000};

    // ---- saving ---------------------------------------------------------------------
    // Writes the state; on failure reports it and returns false. Puts nothing back.
    bool save();
    // The same, but a failure first runs `rollback`, so that the report's changed() already
    // finds the state as it was.
    bool save(const std::function<void()>& rollback);
    // Settles a booked cost entry with the measured amount and saves.
    void reconcile(const std::optional<QUuid>& id, std::optional<qint64> amount);

    // ---- reporting ------------------------------------------------------------------
    void report(const std::exception_ptr& error);
    // Awaits an operation whose failure is reported. True only when it succeeded and the
    // controller is still there.
    QCoro::Task<bool> succeeded(QCoro::Task<void> operation);
    template <typename E> void report(const E& error) { report(std::make_exception_ptr(error)); }
    void notice(const QString& text, const std::optional<QString>& undo = std::nullopt);
    void clearIssue();
    QString errorText() const;
    // The user's wording of any thrown value; never a path, header or body.
    static QString describe(const std::exception_ptr& error);
    // Whether a notice timer is pending.
    bool noticePending() const { return transient_.isActive(); }
    // How long the pending notice still stays.
    std::chrono::milliseconds noticeRemaining() const {
        return transient_.remainingTimeAsDuration();
    }

    // ---- navigation -----------------------------------------------------------------
    // Takes its own copy: going back passes an element of path(), which this shortens.
    void show(Route target);
    void goBack() { show(path_.isEmpty() ? Route(Route::Case::home) : path_.last()); }

    // ---- rotation check -------------------------------------------------------------
    // Throws a NoteError with the instruction when the daily mode lacks what it needs.
    void validate() const;
    std::optional<QString> rotationHint() const;

    // ---- collection filter (the parts start-up needs) --------------------------------
    void expireFilter(const QDateTime& now);
    void syncFilter();

    // ---- wallpaper --------------------------------------------------------------------
    // Puts the picture on the desktop (all screens or the first) and records it as set;
    // with updatePreview it also becomes the shown picture. Throws; nothing changes then.
    // The file is read and decoded off the GUI thread and the desktop is awaited.
    QCoro::Task<void> desktop(Picture picture, bool updatePreview);
    // Matches desktopID against the file the first screen shows.
    void refreshDesktop(const std::optional<QUrl>& shown);
    // Asks the desktop what the first screen shows, then refreshDesktop().
    QCoro::Task<void> readDesktop();
    // Sets the shown picture as wallpaper now.
    QCoro::Task<void> setNow();

    // ---- player -----------------------------------------------------------------------
    // The picture the home screen shows.
    Picture current() const;
    // Shows the previous (-1) or next (+1) picture of the selection.
    void step(int offset);
    // Shows a random picture of the selection, none twice before all were shown.
    void shuffle();
    void handlePictureKey(MenuAction action, bool repeating);
    struct PictureInfo {
        QString group;
        qsizetype position = 0; // from 1
        qsizetype total = 0;
        bool operator==(const PictureInfo&) const = default;
    };
    std::optional<PictureInfo> pictureInfo() const;
    // The shown picture has just been set as wallpaper.
    bool didSetCurrent() const;

    // ---- slideshow and wallpaper roll -----------------------------------------------------
    void toggleSlideshow();
    void advanceSlideshow();
    void stopSlideshow();
    bool slideshowRunning() const { return slideshow_.isActive(); }
    // Makes the picture the shown one and returns to the home screen.
    void preview(const Picture& picture);
    // Puts the next picture of the selection on the desktop, passing over the one there now.
    QCoro::Task<void> rollWallpaper();
    static constexpr std::chrono::milliseconds slideshowInterval{5000};

    // Every change of busy goes through this so that the status icon follows.
    void setBusy(const QString& text);

    // The on-device classification of a local suggestion, while it runs.
    std::optional<TaskHandle> visionTask;

    const Platform& platform() const { return platform_; }

    // ---- creation: paid requests, creating, providers and keys ----
    // Sends a request that may cost money: refuses while the model waits out a rate limit,
    // books the estimate on disk before sending, settles it from the reply. Returns the image
    // bytes of a generation, the body of an analysis.
    QCoro::Task<QByteArray> paidRequest(HttpRequest request, Preferences prefs, bool analysis,
                                        int extraReferences, QDateTime at);
    // Throws the rate-limit wait still pending for the request's model.
    void checkDelay(const Preferences& prefs, bool analysis, const QDateTime& at) const;
    // Books an estimate and saves; none below one unit. Throws when the limit or the save refuse.
    std::optional<QUuid> reserve(qint64 amount, const QString& model, const QDateTime& at);
    // What the ledger holds for the month of `at`.
    qint64 spent(const QDateTime& at) const;
    bool allowed(qint64 amount, const QDateTime& at) const;
    // The first screen's width over height; what every estimate and requested size use.
    double aspect() const;

    // Makes one picture and stores it at the front of the collection, saved. On the daily road
    // (`scheduled`) the keyring is read without ever asking the user.
    QCoro::Task<Picture> create(Direction direction, ArtInput input, Preferences settings,
                                bool scheduled, QDateTime now);
    // Stores created image bytes as a new picture at the front of the collection and saves.
    QCoro::Task<Picture> addCreated(QByteArray bytes, Direction direction, ArtInput input,
                                    QString model, bool scheduled);
    // Turns the draft of the creation screen into a picture; reports its own failures and
    // brings the draft back when the creation fails.
    QCoro::Task<void> renderNow();
    // Whether a mix draft can still be sent as it stands.
    bool mixIsValid(const ArtInput& input) const;

    void selectProvider(ImageProvider provider);
    void changeDraftProvider(ImageProvider provider);
    // Leads from the creation screen to the settings where the draft's key is entered.
    void openProviderSetup();
    // Reads the stored key once with the keyring allowed to ask, so later creations find it.
    QCoro::Task<void> authorizeKey(ImageProvider provider);
    // Checks and stores a key for the selected provider; true once it is stored and saved.
    QCoro::Task<bool> secret(QString key);
    QCoro::Task<void> removeSecret();

    // ---- daily-change settings, keep and dislike, login item ----
    void enable(bool on, const QDateTime& now);
    // Sets one preference and settles what depends on it: the draft's extra references, a pause
    // of an AI change, the rotation check and today's mark. Returns whether the save succeeded.
    template <typename T, typename V>
    bool configure(T Preferences::*field, V value, bool pause = false) {
        state.preferences.*field = T(std::move(value));
        return settleConfigured(pause);
    }
    // The same for a preference written through its setter (the Google model also keeps the
    // older fields in step).
    template <typename A, typename V>
    bool configure(void (Preferences::*setter)(A), V value, bool pause = false) {
        (state.preferences.*setter)(std::move(value));
        return settleConfigured(pause);
    }
    void toggleRotation(const Picture& picture);
    void dislike(const Picture& picture);
    // Holds the picture on the desktop for 1, 3 or 7 days, setting it first when it isn't there.
    QCoro::Task<void> keep(Picture picture, int days, QDateTime now);
    void resume(const QDateTime& now);
    void refreshLogin();
    void loginChanged(bool on);

    // ---- collections and the collection filter ----
    QList<QString> categoryNames() const;
    QString filterTitle() const;
    QString canonicalGroup(const QString& name) const;
    void chooseCategories(const std::optional<Picture>& picture);
    void pickCollection(const std::optional<QString>& name);
    void limitSelection(bool on, const QDateTime& now);
    void commitCategories();

    // ---- AI source pictures and renaming ----
    void chooseSources();
    void acceptSources();
    void beginRename(const RenameItem& item);
    void finishRename();

    // The stored preferences as the current draft uses them: its own provider, and Google's
    // newest model for a mix.
    Preferences renderPrefs() const;

    // ---- pictures in and out: folder import, single pictures, trash -------------------
    // Copies the supported pictures of one folder level into the collection, skipping content
    // that the collection or the in-app trash already holds. Reports its outcome itself.
    QCoro::Task<void> importFolder(QUrl folder);
    // Opens a picture file as the guide of a new creation draft; reports its failure itself.
    QCoro::Task<void> prepareFile(QUrl file);
    // Pastes the clipboard's picture as a new draft. False when the key is not used: while
    // busy, on another screen, or with nothing to paste while a text field is edited.
    bool pasteImage(bool editing);
    // Loads a clipboard picture off the GUI thread; dropped when the screen changed meanwhile.
    QCoro::Task<void> preparePaste(ClipboardImage::Source source, Route shown);
    // Opens the creation screen with a new draft around the guide JPEG.
    void beginPaste(const QByteArray& bytes, const std::optional<QString>& title);
    // Keeps the draft's picture itself in the collection; writes it off the GUI thread.
    QCoro::Task<void> saveOriginal();
    // Fills an empty collection with the built-in examples.
    void useExamples();
    // Moves a picture into the in-app trash; the notice offers the undo.
    void removePicture(const QString& id);
    // Puts a picture from the in-app trash back at its place; `undo` when the notice asks.
    void restorePicture(const QString& id, bool undo);
    // Discards a trash entry and moves its file into the desktop's trash.
    // The desktop is asked which pictures it shows, so this is awaited.
    QCoro::Task<void> moveToMacTrash(QString id);

    // ---- daily check and batch pre-order ----
    // The daily decision, started by the shell at every tick, wake and network change: makes
    // today's change once it is due and reports every failure itself. A check that starts while
    // another holds the busy lock returns at once.
    QCoro::Task<void> checkDaily(QDateTime now);
    // The creation form of the daily scene of a source picture. A picture without a profile of
    // its own or of its style gets a local one, read from its file off the GUI thread.
    QCoro::Task<ArtInput> dailyInput(Picture source);
    // The plan of the daily scene of a source picture.
    static Direction dailyDirection(const Picture& source);
    // The half-price Google order for the next daily change: places one per day, polls it,
    // collects its picture and shows it at the change time of its day. Reports its failures.
    QCoro::Task<void> checkBatch(QDateTime now);
    // The settings' line on the pending order; none without one.
    std::optional<QString> batchMessage() const;
    static constexpr qint64 batchFirstPoll = 120; // seconds after placing
    static constexpr qint64 batchPollInterval = 300;

    // ---- drafts: mixes, extra references, picture analysis, local suggestions ----
    // Opens a mix draft of two or three pictures: of one collection, of all pictures, or of the
    // selected collections. Reports when fewer than two pictures can take part.
    void prepareMix(const std::optional<QString>& group, bool all);
    // Mixes other pictures of the same pool.
    void remix();
    // The pictures the draft may take as extra references: its collection's first.
    QList<Picture> referenceOptions() const;
    // Where those pictures lie in `state.pictures`, in the same order: a long library is not
    // copied to learn it.
    QList<qsizetype> referenceOrder() const;
    void chooseReferences();
    void toggleReference(const QString& id);
    void confirmReferences();
    // Turns the draft's guide into a profile through the service; `automatic` reads the key
    // without letting the keyring ask. Reports its own failures.
    QCoro::Task<void> analyze(bool automatic);
    void useProfile(const Bildprofil& profile, bool changeGroup);
    // Queues an analysis of the new draft when the user wants them made automatically.
    void considerAutomaticProfile();
    // Gives the draft a note on what to keep, a collection and a scene idea without any paid
    // request: from a stored profile, a topic named in the plan, or the picture's labels, which
    // are looked for in the background. Callers await it before they show the draft.
    QCoro::Task<void> suggestLocal(QByteArray bytes, Direction plan,
                                   std::optional<Picture> picture);
    // Opens a draft of a new scene in the manner of a stored picture; reports an unreadable file.
    QCoro::Task<void> prepareVariation(Picture picture);
    void changeScene();
    void useTitleHint(const QString& title);
    void changeArtworkGroup(const QString& name);

Q_SIGNALS:
    void changed();

private:
    void callBadge() const;
    std::optional<Picture> neighbor(int offset, const std::optional<QString>& skipping) const;
    void endDraft();

    Route route_;
    QList<Route> path_;
    bool readOnly_ = false;
    QTimer transient_;
    // Single-shot, started again after each step, so the time a step takes adds to the interval.
    QTimer slideshow_;

    // ---- daily-change settings ----
    bool settleConfigured(bool pause);
    // Marks today as run when its change is due now, so a change of settings never changes
    // the wallpaper at once.
    void markDueDay(const QDateTime& now);

    // ---- pictures in and out ----
    // Shows the progress text without redrawing the status icon.
    void setProgress(const QString& text);
    // The one low-priority thread that imports a folder's files and stores a kept original: one
    // after the other on the same thread, so that the memory one file used serves the next.
    QThreadPool importLane_;
    // How many files past the one whose outcome comes next the import lane may have taken on.
    static constexpr int importAhead = 3;
    // The low-priority threads on which the stored copies of imported files are checked while
    // the import lane reads, hashes and writes the next: one for each file in hand.
    QThreadPool checkLane_;
    // Names of picture files written in the background that no saved store names yet. Should
    // the controller go first (the application quits), they are removed with it.
    struct UnrecordedFiles {
        void add(const QString& name);
        void forget(const QList<Picture>& recorded);
        QStringList take();

    private:
        QMutex lock_;
        QStringList names_;
    };
    std::shared_ptr<UnrecordedFiles> unrecorded_ = std::make_shared<UnrecordedFiles>();

    // ---- daily check and batch pre-order ----
    // Sends a request through the transport hook, else the platform's transport, and settles
    // `charge` to 0 whenever the service cannot have charged for it: a refusal by status, or a
    // failure before anything reached it. Every other outcome leaves the booking to the caller.
    QCoro::Task<HttpReply> transmit(HttpRequest request, std::optional<QUuid> charge);
    // Puts a created picture for a stored file at the front of the collection, unsaved.
    Picture placeCreated(const QString& file, const Direction& direction, const ArtInput& input,
                         const QString& model, bool scheduled);
    // Puts the day's picture on the desktop when the change sets it directly, and says so
    // unless `quiet`; a failure to set it is reported.
    QCoro::Task<void> presentDay(Picture day, bool quiet);
    // The stored Google key, from the cache or the keyring without ever asking the user.
    QCoro::Task<QString> silentGoogleKey();
    QCoro::Task<void> placeBatch(QDateTime now, QString target);
    QCoro::Task<void> pollBatch(BatchOrder order, Picture source, QDateTime now, QString today);
    QCoro::Task<void> showBatchPicture(QString id, QString today);
    // Marks the order of that name failed, if it is still the pending one, and saves.
    void failBatch(const QString& name);

    // ---- drafts ----
    // The colour hint of a draft's guide, kept so that a typed title need not decode it again.
    std::optional<std::pair<QUuid, QString>> draftHint_;
    void suggestWith(const QString& hint, const QByteArray& bytes, const Direction& plan,
                     const std::optional<Picture>& picture);
    QCoro::Task<void> classifyDraft(QByteArray bytes, Direction plan, QString hint, QUuid token,
                                    TaskHandle handle);
    void startAutomaticProfile(QUuid token, ImageProvider provider);
};

// Holds the busy lock for one operation: taken at construction, released on every exit.
class BusyGuard {
public:
    BusyGuard(Studio& studio, const QString& text);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    QPointer<Studio> studio_;
};
